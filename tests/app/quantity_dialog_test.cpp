// "Messgröße…" driven by keys alone, as a user without a mouse does: a name,
// a unit, a point taken from the board's present reading and one typed, OK.
// The window shows the quantity at once and keeps it for the next start; a
// recording whose columns no longer fit ends, untouched.
#include "quantity_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "quantity_setting.h"
#include "temporary_folder.h"
#include "window_fixture.h"

namespace {

// Keys typed into whatever window has the focus, one step a timer's tick
// apart, while a modal dialog runs its own event loop. A step that returns
// false is tried again at the next tick. A dialog still open well after the
// last step is cancelled, so that a key that went astray fails the test
// instead of leaving it waiting.
class KeyScript : public wxTimer {
public:
    explicit KeyScript(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) { Start(150); }
    void Notify() override {
        if (m_next < m_steps.size()) {
            if (m_steps[m_next]()) ++m_next;
            return;
        }
        // Escape closes a message box the dialog put up, then the dialog.
        if (++m_ticksAfter > 40) wxUIActionSimulator().Char(WXK_ESCAPE);
    }
    bool done() const { return m_next == m_steps.size(); }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    int m_ticksAfter = 0;
};

class QuantityDialogTest : public WindowTest {
protected:
    void SetUp() override {
        // The configuration this process keeps its quantity in: the test's own.
        wxSetEnv("XDG_CONFIG_HOME", wxString::FromUTF8(folder.path() + "/config"));
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        wxUnsetEnv("XDG_CONFIG_HOME");
    }

    static QuantityDialog* openDialog() {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<QuantityDialog*>(window)) return dialog;
        return nullptr;
    }

    static std::function<bool()> type(const std::string& text) {
        return [text] { return wxUIActionSimulator().Text(text.c_str()); };
    }
    static std::function<bool()> key(int code, int modifiers = wxMOD_NONE) {
        return [code, modifiers] { return wxUIActionSimulator().Char(code, modifiers); };
    }

    TemporaryFolder folder{"quantity-dialog"};
};

TEST_F(QuantityDialogTest, KeysAloneSetAQuantityThatIsShownAtOnceAndKeptForTheNextStart) {
    start();
    sample(512);  // 1.802 V
    // Keys go to the window under the pointer where no window manager hands out the focus.
    const auto pointAtDialog = [] {
        QuantityDialog* dialog = openDialog();
        if (!dialog || !dialog->IsShownOnScreen()) return false;
        wxUIActionSimulator().MouseMove(dialog->GetScreenRect().GetPosition() + dialog->GetSize() / 2);
        return true;
    };
    const auto tab = key(WXK_TAB);
    // Name, unit, decimals, the table, volts, value, "Aktuellen Wert übernehmen", "Punkt setzen", ...
    KeyScript script({pointAtDialog, type("Pegel"), tab, type("cm"), tab, tab, tab, tab, tab,
                      // The present reading's volts into the point (the value gets the focus), the point set.
                      key(WXK_SPACE), type("0"), tab, tab, key(WXK_SPACE),
                      // A second point typed whole: the volts field has the focus again.
                      type("3.6"), tab, type("100"), tab, tab, key(WXK_SPACE), key(WXK_RETURN)});
    wxCommandEvent open(wxEVT_MENU, ID_QUANTITY);
    wxQueueEvent(frame, open.Clone());
    ASSERT_TRUE(waitUntil([&] { return script.done() && !openDialog(); }, 30000)) << "the dialog stayed open";
    ASSERT_TRUE(frame->quantity().has_value()) << "the dialog gave no quantity: a key went astray";

    const Quantity expected{"Pegel", "cm", defaultDecimals({{1.802, 0}, {3.6, 100}}), {{1.802, 0}, {3.6, 100}}};
    EXPECT_EQ(*frame->quantity(), expected);
    ASSERT_NE(frame->m_quantityRadio, nullptr);
    EXPECT_EQ(frame->m_quantityRadio->GetLabel(), "Pegel");
    EXPECT_FALSE(frame->m_quantityRadio->IsEnabled()) << "enabled while sampling";
    stop();
    EXPECT_TRUE(frame->m_quantityRadio->IsEnabled());
    // In the radio group: choosing it unchooses volts.
    frame->m_quantityRadio->SetValue(true);
    EXPECT_FALSE(frame->m_voltRadio->GetValue());
    start();
    sample(1023);
    EXPECT_EQ(valueText(), "      100.0 cm");

    std::string fault;
    const QuantitySetting kept = loadQuantitySetting(windowConfig(), fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(kept.quantity, frame->quantity()) << "not kept for the next start";
    EXPECT_TRUE(kept.automaticDecimals);
}

// A recording whose header no longer fits the quantity ends as recordings
// end, its file as it was; removing the quantity takes its button away.
TEST_F(QuantityDialogTest, ANewQuantityEndsARecordingOfOtherColumnsAndNoneTakesTheButtonAway) {
    const std::string path = folder.path() + "/messung.csv";
    RecordingFile file;
    ASSERT_EQ(file.open(path, recordingHeader(std::nullopt)), "");
    frame->BeginRecording(std::move(file));
    start();
    sample(512);
    sample(512);
    std::ifstream before(path, std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(before)), {});

    frame->ApplyQuantity(Quantity{"Pegel", "cm", 1, {{0, 0}, {3.6, 100}}});
    sample(512);
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), recorded) << "written after the change";
    EXPECT_EQ(frame->GetTitle(), "Pegelblick") << "the title still names a recording";
    ASSERT_NE(frame->m_quantityRadio, nullptr);

    stop();
    frame->m_quantityRadio->SetValue(true);
    frame->ApplyQuantity(std::nullopt);
    EXPECT_EQ(frame->m_quantityRadio, nullptr);
    EXPECT_TRUE(frame->m_voltRadio->GetValue()) << "the shown unit went with the button";
}

}  // namespace
