/*
 * Checks the two texts a level can be shown as, volts and raw number, with a decimal-comma locale
 * active. The fixture first proves that the locale really changes printf output, since the
 * comparisons would otherwise pass without testing the separator. Levels come from levelOfRaw and
 * go into voltText or rawText, and the last test checks levelOfRaw alone, without the fixture.
 */
#include "value_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "german_locale.h"

namespace {

// The German locale writes a decimal comma; the value box must not.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.switched()) << "the German locale is missing (tools/install-deps --test)";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5") << "the locale does not switch the decimal separator";
    }

private:
    ScopedGermanLocale locale_;
};

struct TextCase {
    int raw;
    const char* volts;
    const char* rawText;
};

using ValueTextTest = GermanLocale;

TEST_F(ValueTextTest, ReadingsInBothUnits) {
    // The prefix has a fixed length, six spaces for volts and eight for raw, whatever the number's
    // width. 512 / 1023 * 3.6 is 1.8018, shown as 1.802.
    const TextCase cases[] = {
        {0, "      0.000V", "        0"},           {1, "      0.004V", "        1"},
        {512, "      1.802V", "        512"},       {1023, "      3.600V", "        1023"},
        {65535, "      230.622V", "        65535"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(voltText(levelOfRaw(c.raw)), c.volts) << c.raw;
        EXPECT_EQ(rawText(levelOfRaw(c.raw)), c.rawText) << c.raw;
    }
}

TEST_F(ValueTextTest, EveryTenBitValueShowsItselfInRawMode) {
    for (int raw = 0; raw <= 1023; ++raw) ASSERT_EQ(rawText(levelOfRaw(raw)), "        " + std::to_string(raw));
}

TEST_F(ValueTextTest, VoltsFollowTheSingleLevelTimesThreePointSix) {
    // Against the C formatter, which rounds the same way but would use the locale's separator.
    std::setlocale(LC_NUMERIC, "C");
    for (int raw = 0; raw <= 1023; ++raw) {
        const float level = levelOfRaw(raw);
        char expected[32];
        // Both factors are single-precision values widened before multiplying, so 3.6f keeps its
        // float error here.
        std::snprintf(expected, sizeof expected, "      %0.3fV", double(level) * double(3.6f));
        ASSERT_EQ(voltText(level), expected) << raw;
    }
}

TEST(LevelTest, IsTheRawValueOverFullScaleInSinglePrecision) {
    EXPECT_EQ(levelOfRaw(0), 0.0f);
    EXPECT_EQ(levelOfRaw(1023), 1.0f);
    EXPECT_EQ(levelOfRaw(512), 512.0f / 1023.0f);
    EXPECT_GT(levelOfRaw(65535), 64.0f) << "not clamped";
}

}  // namespace
