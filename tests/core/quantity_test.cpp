// The quantity's arithmetic and texts, and its switches and file, without a display.
#include "quantity.h"

#include <gtest/gtest.h>

#include <fstream>

#include "german_locale.h"
#include "quantity_settings.h"
#include "temporary_folder.h"

namespace {

// The two segments differ in slope, 40 per volt up to 1.5 V and (120 - 40) / 1.6 = 50 per volt
// after it. Using the wrong segment therefore shows up as a wrong value.
const std::vector<CalibrationPoint> LEVEL = {{0.5, 0}, {1.5, 40}, {3.1, 120}};
// A thermistor divider: the value falls as the voltage rises.
const std::vector<CalibrationPoint> FALLING = {{0.4, 80}, {2.8, -20}};

// Covers the points themselves, both segments and both sides beyond the ends, where the value goes
// on along the nearest segment instead of stopping at the last point.
TEST(Quantity, IsInterpolatedBetweenPointsAndExtendedBeyondThem) {
    struct Case {
        const char* name;
        const std::vector<CalibrationPoint>& points;
        double volts, value;
    };
    // Inside the second segment 2.3 V gives 40 + 0.8 * 50 = 80. Beyond the ends, 0 V gives 0 - 0.5
    // * 40 = -20 and 3.6 V gives 120 + 0.5 * 50 = 145. The falling one loses 100 over 2.4 V, so
    // 0.4 V below its first point adds 100 / 6.
    const Case cases[] = {
        {"first point", LEVEL, 0.5, 0},
        {"inner point", LEVEL, 1.5, 40},
        {"last point", LEVEL, 3.1, 120},
        {"first segment", LEVEL, 1.0, 20},
        {"second segment", LEVEL, 2.3, 80},
        {"below the first point: first segment extended", LEVEL, 0.0, -20},
        {"above the last point: last segment extended", LEVEL, 3.6, 145},
        {"falling, inside", FALLING, 1.6, 30},
        {"falling, below", FALLING, 0.0, 80 + 100.0 / 6},
        {"falling, above", FALLING, 3.6, -20 - 100.0 / 3},
    };
    // The small tolerance is needed because volts such as 2.3 have no exact binary form.
    for (const Case& c : cases) EXPECT_NEAR(quantityValue(c.points, c.volts), c.value, 1e-9) << c.name;
    // Raw 1023 is 3.6 V exactly.
    EXPECT_NEAR(quantityOfRaw(Quantity{"Pegel", "cm", 1, LEVEL}, 1023), 145, 1e-9);
}

// The default is the fewest decimals whose last digit is no larger than one raw step. A step of
// 0.176 needs one decimal, since 0.1 fits into it and 1 does not; 0.0035 needs three.
TEST(Quantity, DefaultDecimalsShowOneRawStepAtTheSteepestSegment) {
    struct Case {
        const char* name;
        std::vector<CalibrationPoint> points;
        int decimals;
    };
    // One raw step is 3.6 / 1023 V = 0.00352 V.
    const Case cases[] = {
        {"volts to volts: a step of 0.0035", {{0, 0}, {3.6, 3.6}}, 3},
        {"50 per volt in the steeper segment: 0.176", LEVEL, 1},
        {"falling, 41.7 per volt: 0.147", FALLING, 1},
        {"1023 steps over 0..1023: exactly 1", {{0, 0}, {3.6, 1023}}, 0},
        {"a step of 10", {{0, 0}, {3.6, 10230}}, 0},
        {"a step of exactly 0.1", {{0, 0}, {3.6, 102.3}}, 1},
        {"a flat calibration: the most", {{0, 5}, {1, 5}}, QUANTITY_DECIMALS_MOST},
        {"a tiny step: the most", {{0, 0}, {3.6, 1e-6}}, QUANTITY_DECIMALS_MOST},
    };
    // The exact steps of 1 and 0.1 guard the boundary: a rounding error in the division must not
    // add a decimal. A flat calibration has a step of 0, which no number of decimals can show, so
    // it ends at the upper bound.
    for (const Case& c : cases) EXPECT_EQ(defaultDecimals(c.points), c.decimals) << c.name;
}

TEST(Quantity, NumbersRoundHalvesAwayFromZeroWithADecimalPointInAnyLocale) {
    ScopedGermanLocale german;
    // Without this check the test would pass on a machine that lacks the locale and prove nothing
    // about the decimal comma.
    ASSERT_TRUE(german.switched()) << "the German locale is missing (tools/install-deps --test)";
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Values such as 42.125, 0.5 and 2.5 are exact in binary, so they are true halves; rounding to
    // even would give 42.12, 0 and 2. A negative value that rounds to zero loses its minus sign,
    // as -0.001 does, while -0.005 is a half and goes to -0.01.
    const Case cases[] = {
        {42.7, 2, "42.70"},
        {42.125, 2, "42.13"},
        {-42.125, 2, "-42.13"},
        {0.5, 0, "1"},
        {2.5, 0, "3"},
        {-0.001, 2, "0.00"},
        {-0.005, 2, "-0.01"},
        {1234567.5, 0, "1234568"},
        {7, 0, "7"},
        {0.1234565, 6, "0.123457"},
        // Large enough that a tolerance for the hair must not grow past half a digit.
        {500488.7585533, 6, "500488.758553"},
        {-987654321.4, 0, "-987654321"},
    };
    for (const Case& c : cases) EXPECT_EQ(quantityNumber(c.value, c.decimals), c.text) << c.value;
    // A half way value as the interpolation gives it: 20 + 0.25 * 0.5 at 2 decimals, a hair off in binary.
    const Quantity q{"Pegel", "cm", 2, {{0, 20}, {1, 20.25}}};
    EXPECT_EQ(quantityNumber(quantityValue(q.points, 0.5), 2), "20.13");
}

// The same number appears in three forms: with its unit for the box, without it for the column,
// and as an empty text when there was no good reading.
TEST(Quantity, TextsOfTheValueBoxAndTheColumn) {
    const Quantity withUnit{"Füllstand", "cm", 2, LEVEL};
    const Quantity without{"Zählwert", "", 0, LEVEL};
    EXPECT_EQ(quantityText(withUnit, 42.7), "      42.70 cm");
    // The six spaces in front stay the same however short the number is. Without a unit nothing
    // follows it, not even a space.
    EXPECT_EQ(quantityText(without, 42.7), "      43");
    EXPECT_EQ(quantityColumnName(withUnit), "Füllstand [cm]");
    EXPECT_EQ(quantityColumnName(without), "Zählwert");
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(quantityNumberOfReading(withUnit, Reading{now, ReadingState::ok, 1023}), "145.00");
    // Raw 0 would convert to -20.00 with this calibration, so the state has to decide before the
    // raw number is used.
    EXPECT_EQ(quantityNumberOfReading(withUnit, Reading{now, ReadingState::readError, 0}), "");
    EXPECT_EQ(quantityNumberOfReading(withUnit, Reading{now, ReadingState::noBoard, 0}), "");
}

struct SwitchCase {
    const char* name;
    // The cases fill this by position: name, unit, calibration, decimals, file, then the list of
    // switches given more than once. An empty pair of braces in one of the first five places means
    // not given, which differs from an empty string.
    QuantitySwitches switches;
    std::string fault;  // empty: accepted
};

TEST(QuantitySwitches, GoodOnesGiveTheQuantityAndEachBadOneItsLine) {
    // One character over the limit of 32, the shortest name that must be refused.
    const std::string longName(33, 'x');
    // The limit counts characters, not bytes: 31 letters and one "ü" take 33 bytes and pass. A
    // decimal comma cannot be told from the comma between points, so "0:0,1,5:1" falls into "0:0",
    // "1" and "5:1", and the fault names the "1", which has no colon.
    const SwitchCase cases[] = {
        {"none", {}, ""},
        {"name and calibration", {"Pegel", {}, "0.5:0,1.5:40,3.1:120", {}, {}, {}}, ""},
        {"a 32-character UTF-8 name", {std::string(31, 'x') + "ü", {}, "0:0,1:1", {}, {}, {}}, ""},
        {"one point", {"Pegel", {}, "0.5:0", {}, {}, {}}, "--calibration: at least two points are needed"},
        {"volts not increasing",
         {"Pegel", {}, "0.5:0,0.5:1", {}, {}, {}},
         "--calibration: the volts must increase from point to point (0.5 after 0.5)"},
        {"volts falling",
         {"Pegel", {}, "2:0,1:1", {}, {}, {}},
         "--calibration: the volts must increase from point to point (1 after 2)"},
        {"not finite",
         {"Pegel", {}, "0:0,1:inf", {}, {}, {}},
         "--calibration: not a finite number with a decimal point: \"1:inf\""},
        {"a decimal comma", {"Pegel", {}, "0:0,1,5:1", {}, {}, {}}, "--calibration: a point is VOLTS:VALUE, not \"1\""},
        {"empty name", {"", {}, "0:0,1:1", {}, {}, {}}, "--quantity: empty"},
        {"too long a name", {longName, {}, "0:0,1:1", {}, {}, {}}, "--quantity: longer than 32 characters"},
        {"a control character", {"Pe\tgel", {}, "0:0,1:1", {}, {}, {}}, "--quantity: contains a control character"},
        {"not UTF-8", {"P\xFCgel", {}, "0:0,1:1", {}, {}, {}}, "--quantity: not valid UTF-8"},
        {"too long a unit",
         {"Pegel", std::string(17, 'm'), "0:0,1:1", {}, {}, {}},
         "--unit: longer than 16 characters"},
        {"decimals out of range",
         {"Pegel", {}, "0:0,1:1", "7", {}, {}},
         "--decimals: a whole number from 0 to 6, not \"7\""},
        {"decimals not a number",
         {"Pegel", {}, "0:0,1:1", "2.0", {}, {}},
         "--decimals: a whole number from 0 to 6, not \"2.0\""},
        {"given twice", {"Pegel", {}, "0:0,1:1", {}, {}, {"quantity"}}, "--quantity: given more than once"},
        {"quantity alone", {"Pegel", {}, {}, {}, {}, {}}, "--quantity needs --calibration"},
        {"calibration alone", {{}, {}, "0:0,1:1", {}, {}, {}}, "--calibration needs --quantity"},
        {"unit alone", {{}, "cm", {}, {}, {}, {}}, "--unit needs --quantity"},
        {"decimals alone", {{}, {}, {}, "2", {}, {}}, "--decimals needs --quantity"},
    };
    for (const SwitchCase& c : cases) {
        std::optional<Quantity> quantity;
        EXPECT_EQ(quantityFrom(c.switches, quantity), c.fault) << c.name;
        // Accepted does not always mean that there is a quantity: with no switches at all there is
        // no fault and no quantity either.
        EXPECT_EQ(quantity.has_value(), c.fault.empty() && c.switches.name.has_value()) << c.name;
    }
    std::optional<Quantity> quantity;
    ASSERT_EQ(quantityFrom({"Pegel", "cm", "0.5:0,1.5:40,3.1:120", {}, {}, {}}, quantity), "");
    EXPECT_EQ(*quantity, (Quantity{"Pegel", "cm", 1, LEVEL})) << "decimals by default";
    // A leading plus sign and an exponent are accepted, -4e1 being -40. Decimals that are given
    // replace the computed default, and a unit left out becomes an empty text.
    ASSERT_EQ(quantityFrom({"Pegel", {}, "+0.5:0,1.5:-4e1", "4", {}, {}}, quantity), "");
    EXPECT_EQ(*quantity, (Quantity{"Pegel", "", 4, {{0.5, 0}, {1.5, -40}}}));
}

class QuantityFileTest : public ::testing::Test {
protected:
    // Writes always to the same path, so each call replaces the file before it, and a path
    // returned earlier then leads to the new content.
    std::string write(const std::string& text) {
        const std::string path = folder_.path() + "/tank.quantity";
        // Binary mode keeps the line ends as given, which the mix of CR LF and LF depends on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    TemporaryFolder folder_{"quantity-file"};
};

TEST_F(QuantityFileTest, AGoodFileGivesTheQuantityAndSwitchesBesideItWin) {
    // Mixes what an editor may leave in a file: a byte order mark, both kinds of line end, spaces
    // around the equals sign, an empty line and an indented comment.
    const std::string path = write(
        "\xEF\xBB\xBF# Tank 2, measured 2026-12-01\r\n"
        "name = Füllstand\r\n"
        "unit=cm\n"
        "\n"
        "   # the sensor's ends\n"
        "point=0.5:0\n"
        "point=1.5:40\n"
        "point=3.1:120\n");
    std::optional<Quantity> quantity;
    ASSERT_EQ(quantityFrom({{}, {}, {}, {}, path, {}}, quantity), "");
    EXPECT_EQ(*quantity, (Quantity{"Füllstand", "cm", 1, LEVEL}));
    // The points of the switch replace those of the file as a whole. Merging them would leave five
    // points here instead of two.
    ASSERT_EQ(quantityFrom({"Pegel", "mm", "0:0,1:1000", "0", path, {}}, quantity), "");
    EXPECT_EQ(*quantity, (Quantity{"Pegel", "mm", 0, {{0, 0}, {1, 1000}}}));
    // What the dialog saves reads back the same.
    const Quantity odd{"Füllstand", "", 3, {{0.1, -0.3}, {1e-3 + 2, 1.0 / 3}}};
    ASSERT_EQ(quantityFrom({{}, {}, {}, {}, write(quantityFileText(odd)), {}}, quantity), "");
    // 1.0 / 3 has no finite decimal form, so the saved text must carry enough digits to give an
    // equal number when read.
    EXPECT_EQ(*quantity, odd);
    // The limits a file kept stay when the dialog saves it again.
    AlarmFileSettings limits;
    // The lower limit and the delay stay unset on purpose: they must come back as not given, since
    // a lower limit of 0 would be a real limit.
    limits.above = 40.5;
    limits.hysteresis = 0.25;
    limits.fault = 10;
    AlarmFileSettings readBack;
    ASSERT_EQ(quantityFrom({{}, {}, {}, {}, write(quantityFileText(odd, limits)), {}}, quantity, &readBack), "");
    EXPECT_EQ(*quantity, odd);
    EXPECT_EQ(readBack.above, limits.above);
    EXPECT_EQ(readBack.below, std::nullopt);
    EXPECT_EQ(readBack.hysteresis, limits.hysteresis);
    EXPECT_EQ(readBack.delay, std::nullopt);
    EXPECT_EQ(readBack.fault, limits.fault);
}

TEST_F(QuantityFileTest, EachFaultIsReportedWithTheFileAndTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string fault;  // after "FILE"
    };
    // A fault found in one line carries that line's number. What shows only at the end, such as a
    // missing name or too few points, carries the path alone. A file has one point to a line, so
    // the comma in "0,5:1" separates nothing and the whole text is quoted.
    const Case cases[] = {
        {"unknown key", "name=P\ncolour=red\n", ":2: unknown setting \"colour\""},
        {"no equals sign", "name=P\npoint 0:0\n", ":2: a line is KEY=VALUE or a # comment"},
        {"name twice", "name=P\nname=Q\n", ":2: name: given more than once"},
        {"empty name", "name=\n", ":1: name: empty"},
        {"decimals out of range", "decimals=9\n", ":1: decimals: a whole number from 0 to 6, not \"9\""},
        {"a point with a comma", "point=0,5:1\n", ":1: point: not a finite number with a decimal point: \"0,5:1\""},
        {"a point not increasing", "point=1:0\npoint=0.5:1\n",
         ":2: point: the volts must increase from point to point (0.5 after 1)"},
        {"not UTF-8", "name=P\xFCgel\n", ":1: not valid UTF-8"},
        {"one point", "name=P\npoint=0:0\n", ": point: at least two points are needed"},
        {"no name", "point=0:0\npoint=1:1\n", ": no name= and no --quantity"},
        {"no points", "name=P\n", ": no point= and no --calibration"},
        {"nothing at all", "# empty\n", ": names no quantity (name=) and has no points (point=)"},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.text);
        std::optional<Quantity> quantity;
        EXPECT_EQ(quantityFrom({{}, {}, {}, {}, path, {}}, quantity), path + c.fault) << c.name;
        // A file that is refused must not leave a partly filled quantity behind, even when its
        // name had already been read.
        EXPECT_FALSE(quantity) << c.name;
    }
    std::optional<Quantity> quantity;
    // The folder exists and the file does not, so the failure comes from opening the file itself.
    const std::string missing = write("") + ".missing";
    EXPECT_EQ(quantityFrom({{}, {}, {}, {}, missing, {}}, quantity), missing + ": cannot be read");
    // 70000 bytes are more than 64 * 1024 = 65536. The content is one long comment with no bad
    // line in it, so the size is what gets reported.
    const std::string large = write(std::string(70000, '#'));
    EXPECT_EQ(quantityFrom({{}, {}, {}, {}, large, {}}, quantity),
              large + ": larger than a quantity file can be (64 KiB)");
}

}  // namespace
