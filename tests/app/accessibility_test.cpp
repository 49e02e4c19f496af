// The unchanged program as a screen-reader user meets it: read over AT-SPI
// on a private session bus, operated with real key presses (xdotool), against
// the simulated board.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "accessibility_session.h"
#include "expected_window.h"
#include "temporary_folder.h"

namespace {

std::string roleName(AtspiRole role) {
    return Accessible::taken(atspi_role_get_name(role));
}

// CTest runs each test in a process of its own, and so on a bus of its own:
// libatspi reaches one accessibility bus per process.
class AccessibilityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new PrivateSessionBus;
        atspiReady = atspi_init() == 0;
    }

    static void TearDownTestSuite() {
        atspi_exit();
        // Every process the bus started (launcher, accessibility bus, registry) ends with it.
        EXPECT_TRUE(bus->end()) << "processes of the private bus were left running";
        delete bus;
        bus = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(atspiReady) << "libatspi did not reach the accessibility bus";
        folder_ = std::make_unique<TemporaryFolder>("pegelblick-a11y");
        ASSERT_FALSE(folder_->path().empty());
        board = std::make_unique<BoardFile>(folder_->path() + "/board");
        program = std::make_unique<ProgramProcess>(board->path());
        ASSERT_GT(program->pid(), 0);
        ASSERT_TRUE(pumpUntil([&] { return bool(window = frameOf(applicationOf(program->pid()))); }))
            << "the program's window never showed up on the accessibility bus; applications: " << applicationsShown();
        statusBar = window.findRole(ATSPI_ROLE_STATUS_BAR);
        ASSERT_TRUE(statusBar) << "no status bar among the window's accessible objects";
    }

    void TearDown() override {
        program.reset();
        board.reset();
        folder_.reset();
    }

    static Accessible frameOf(const Accessible& application) {
        if (!application) return Accessible();
        return application.findRole(ATSPI_ROLE_FRAME, "Pegelblick");
    }

    Accessible button(const std::string& label) const { return window.findRole(ATSPI_ROLE_PUSH_BUTTON, label); }

    // The object that has the keyboard focus, if any.
    Accessible focused() const {
        return window.find([](const Accessible& a) { return a.has(ATSPI_STATE_FOCUSED); });
    }

    // A real key press, sent to the main window, or to the program's other
    // window (whose title with its en dash only _NET_WM_NAME holds, which
    // xdotool does not search), given the X server's input focus first.
    void key(const std::string& keys, bool toOtherWindow = false) {
        const std::string id = outputOf({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pegelblick$"});
        ASSERT_FALSE(id.empty()) << "no window titled Pegelblick on the display";
        std::string first = id.substr(0, id.find('\n'));
        if (toOtherWindow) {
            std::istringstream ids(
                outputOf({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program->pid())}));
            std::string other;
            while (std::getline(ids, other) && other == first) {
            }
            ASSERT_FALSE(other.empty()) << "no other window of the program";
            first = other;
        }
        outputOf({"xdotool", "windowfocus", "--sync", first});
        ASSERT_EQ(outputOf({"xdotool", "key", "--clearmodifiers", keys}), "") << keys;
        pumpEvents(300);
    }

    void clickStart() {
        Accessible start = button("Start");
        ASSERT_TRUE(start);
        AtspiAction* action = atspi_accessible_get_action_iface(start.object);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(atspi_action_do_action(action, 0, nullptr));
        g_object_unref(action);
        ASSERT_TRUE(pumpUntil([&] { return button("Stop").has(ATSPI_STATE_ENABLED); }));
    }

    std::string valueText(const Accessible& box) const {
        AtspiText* text = atspi_accessible_get_text_iface(box.object);
        if (!text) return "(no text interface)";
        const std::string shown = Accessible::taken(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
        return shown;
    }

    static inline PrivateSessionBus* bus = nullptr;
    static inline bool atspiReady = false;
    std::unique_ptr<TemporaryFolder> folder_;
    std::unique_ptr<BoardFile> board;
    std::unique_ptr<ProgramProcess> program;
    Accessible window, statusBar;
};

TEST_F(AccessibilityTest, TheStatusBarTellsTheBoardsPresenceAndAnnouncesEachChange) {
    EXPECT_EQ(roleName(statusBar.role()), "status bar");
    ASSERT_TRUE(pumpUntil([&] { return statusBar.name() == FOUND; })) << "named '" << statusBar.name() << "'";

    EventRecorder names("object:property-change:accessible-name");
    ASSERT_TRUE(names.registered());
    // What the first tick told may still be on its way.
    pumpEvents(500);
    names.events.clear();
    const auto statusBarTold = [&] { return names.toldBy(ATSPI_ROLE_STATUS_BAR); };
    using Told = std::vector<std::string>;

    board->unplug();
    ASSERT_TRUE(pumpUntil([&] { return !statusBarTold().empty(); })) << "no announcement of the unplugged board";
    EXPECT_EQ(statusBarTold(), Told{NOT_FOUND});
    EXPECT_EQ(statusBar.name(), NOT_FOUND);
    board->plugIn(512);
    ASSERT_TRUE(pumpUntil([&] { return statusBarTold().size() > 1; })) << "no announcement of the replugged board";
    EXPECT_EQ(statusBar.name(), FOUND);

    // Ten ticks a second show the same text again; each change is told once.
    pumpEvents(1000);
    EXPECT_EQ(statusBarTold(), (Told{NOT_FOUND, FOUND}));
}

TEST_F(AccessibilityTest, TheValueBoxIsNamedAndStaysQuietWhileWhatItShowsStaysTheSame) {
    Accessible box = window.findRole(ATSPI_ROLE_TEXT);
    ASSERT_TRUE(box);
    EXPECT_EQ(box.name(), "Messwert");

    EventRecorder changes("object:text-changed");
    ASSERT_TRUE(changes.registered());
    const auto boxChanges = [&] {
        return std::count_if(changes.events.begin(), changes.events.end(),
                             [](const EventRecorder::Event& e) { return e.sourceRole == ATSPI_ROLE_TEXT; });
    };

    struct Case {
        const char* name;
        std::function<void()> show;
        std::string shown;
    };
    const Case cases[] = {
        {"a reading", [&] { board->plugIn(512); }, "      1.802V"},
        {"another reading", [&] { board->plugIn(1023); }, "      3.600V"},
        {"the board missing", [&] { board->unplug(); }, NOT_FOUND_MESSAGE},
    };
    clickStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = boxChanges();
        c.show();
        ASSERT_TRUE(pumpUntil([&] { return valueText(box) == c.shown; })) << "shows '" << valueText(box) << "'";
        // The change itself is told...
        ASSERT_TRUE(pumpUntil([&] { return boxChanges() > before; })) << "the box's change was not announced";
        // ...and then nothing for ten ticks that show the same again.
        pumpEvents(300);
        const auto settled = boxChanges();
        pumpEvents(1000);
        EXPECT_EQ(boxChanges(), settled) << "text changes announced while the box showed the same";
    }
}

// A quantity is a third radio button named after it, in the same group: a
// screen reader finds it by its name, chooses it by its action, and then
// reads the reading in the quantity in the value box. Like the other two it
// cannot be changed while sampling runs, and stays chosen after Stop.
TEST_F(AccessibilityTest, AQuantityIsAThirdRadioButtonAndTheValueBoxReadsIt) {
    program = std::make_unique<ProgramProcess>(board->path(), std::vector<std::string>{},
                                               std::vector<std::string>{"--quantity=F\xC3\xBCllstand", "--unit=cm",
                                                                        "--calibration=0:0,3.6:100", "--decimals=2"});
    ASSERT_TRUE(pumpUntil([&] { return bool(window = frameOf(applicationOf(program->pid()))); }));
    const auto radio = [&](const std::string& name) { return window.findRole(ATSPI_ROLE_RADIO_BUTTON, name); };
    Accessible quantity = radio("F\xC3\xBCllstand");
    ASSERT_TRUE(quantity) << "no radio button named after the quantity";
    for (const char* other : {"Spannung", "10Bit-Wert"}) EXPECT_TRUE(radio(other)) << "no radio button " << other;

    AtspiAction* choose = atspi_accessible_get_action_iface(quantity.object);
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(atspi_action_do_action(choose, 0, nullptr));
    g_object_unref(choose);
    ASSERT_TRUE(pumpUntil([&] { return quantity.has(ATSPI_STATE_CHECKED); })) << "the quantity was not chosen";
    EXPECT_FALSE(radio("Spannung").has(ATSPI_STATE_CHECKED)) << "not in the group of the other two";

    clickStart();
    Accessible box = window.findRole(ATSPI_ROLE_TEXT);
    ASSERT_TRUE(box);
    EXPECT_EQ(box.name(), "Messwert");
    EXPECT_TRUE(pumpUntil([&] { return valueText(box) == "      50.05 cm"; })) << "shows '" << valueText(box) << "'";
    for (const char* name : {"Spannung", "10Bit-Wert", "F\xC3\xBCllstand"})
        EXPECT_FALSE(radio(name).has(ATSPI_STATE_ENABLED)) << name << " can be changed while sampling";

    Accessible stop = button("Stop");
    AtspiAction* press = atspi_accessible_get_action_iface(stop.object);
    ASSERT_NE(press, nullptr);
    EXPECT_TRUE(atspi_action_do_action(press, 0, nullptr));
    g_object_unref(press);
    ASSERT_TRUE(pumpUntil([&] { return button("Start").has(ATSPI_STATE_ENABLED); })) << "sampling did not stop";
    EXPECT_TRUE(pumpUntil([&] { return quantity.has(ATSPI_STATE_ENABLED); }));
    EXPECT_TRUE(quantity.has(ATSPI_STATE_CHECKED)) << "the choice was not kept";
    EXPECT_EQ(valueText(box), "      50.05 cm") << "the last reading stays";
}

// With limits, the status bar's name carries the alarm while it holds, and a
// screen reader hears of the trip and of the clear, each once.
TEST_F(AccessibilityTest, TheStatusBarAnnouncesAnAlarmAndItsClear) {
    program = std::make_unique<ProgramProcess>(board->path(), std::vector<std::string>{},
                                               std::vector<std::string>{"--alarm-above=2"});
    ASSERT_TRUE(pumpUntil([&] { return bool(window = frameOf(applicationOf(program->pid()))); }));
    statusBar = window.findRole(ATSPI_ROLE_STATUS_BAR);
    ASSERT_TRUE(statusBar);
    clickStart();
    ASSERT_TRUE(pumpUntil([&] { return statusBar.name() == FOUND; })) << "named '" << statusBar.name() << "'";
    EventRecorder names("object:property-change:accessible-name");
    ASSERT_TRUE(names.registered());
    pumpEvents(500);
    names.events.clear();
    const auto statusBarTold = [&] { return names.toldBy(ATSPI_ROLE_STATUS_BAR); };

    // 700 is 2.463 V.
    board->plugIn(700);
    ASSERT_TRUE(pumpUntil([&] { return !statusBarTold().empty(); })) << "no announcement of the alarm";
    EXPECT_EQ(statusBar.name(), FOUND + ALARM_HIGH);
    board->plugIn(512);
    ASSERT_TRUE(pumpUntil([&] { return statusBarTold().size() > 1; })) << "no announcement of the clear";
    EXPECT_EQ(statusBar.name(), FOUND);
    pumpEvents(1000);
    EXPECT_EQ(statusBarTold(), (std::vector<std::string>{FOUND + ALARM_HIGH, FOUND}));
}

TEST_F(AccessibilityTest, TheKeyboardReachesStartAndStopAndTheFocusFollowsThePress) {
    const auto focusedName = [&] {
        Accessible f = focused();
        return f ? roleName(f.role()) + " " + f.name() : std::string("nothing");
    };
    // The focus starts on the first radio button; Tab moves on to Start.
    ASSERT_TRUE(pumpUntil([&] { return bool(focused()); })) << "no object has the focus";
    key("Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusedName() == "push button Start"; })) << focusedName();

    key("space");
    EXPECT_TRUE(pumpUntil([&] { return focusedName() == "push button Stop"; })) << focusedName();
    EXPECT_TRUE(button("Stop").has(ATSPI_STATE_ENABLED)) << "sampling did not start";
    EXPECT_FALSE(button("Start").has(ATSPI_STATE_ENABLED));

    key("space");
    EXPECT_TRUE(pumpUntil([&] { return focusedName() == "push button Start"; })) << focusedName();
    EXPECT_TRUE(button("Start").has(ATSPI_STATE_ENABLED)) << "sampling did not stop";

    key("Return");
    EXPECT_TRUE(pumpUntil([&] { return focusedName() == "push button Stop"; })) << focusedName();
}

TEST_F(AccessibilityTest, CtrlWAndCtrlQCloseTheProgramAsTheCloseButtonDoes) {
    for (const char* keys : {"ctrl+w", "ctrl+q"}) {
        SCOPED_TRACE(keys);
        if (std::string(keys) == "ctrl+q") {
            // A fresh program for the second shortcut, with sampling on this time.
            program = std::make_unique<ProgramProcess>(board->path());
            ASSERT_TRUE(pumpUntil([&] { return bool(window = frameOf(applicationOf(program->pid()))); }));
            clickStart();
        }
        key(keys);
        EXPECT_EQ(program->exitStatus(), 0);
    }
}

// The toolkit's own dialogs speak the user's language: the save dialog that
// "Aufzeichnen…" opens (from the keyboard) has German buttons under a German
// locale and English ones under the C locale, both the toolkit's and GTK's
// own. The program's own texts stay as they are in either, and the reading
// keeps its decimal point.
TEST_F(AccessibilityTest, TheSaveDialogsButtonsFollowTheUsersLanguage) {
    struct Case {
        const char* locale;
        std::string cancel, save, create;
    };
    const Case cases[] = {{"de_DE.UTF-8", "Abbrechen", "Speichern", "Anlegen"},
                          {"C.UTF-8", "Cancel", "Save", "Create"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        program = std::make_unique<ProgramProcess>(
            board->path(), std::vector<std::string>{std::string("LC_ALL=") + c.locale, "LANGUAGE="});
        Accessible application;
        ASSERT_TRUE(pumpUntil([&] {
            application = applicationOf(program->pid());
            return bool(window = frameOf(application));
        }));
        statusBar = window.findRole(ATSPI_ROLE_STATUS_BAR);
        ASSERT_TRUE(pumpUntil([&] { return statusBar.name() == FOUND; })) << "named '" << statusBar.name() << "'";
        // The menu from the keyboard, down to its first item "Aufzeichnen…"
        // and chosen; the open menu has the keyboard.
        key("shift+F10");
        pumpEvents(500);
        ASSERT_EQ(outputOf({"xdotool", "key", "Down", "Return"}), "");
        const auto dialogButton = [&](const std::string& label) {
            return application.find([&](const Accessible& a) {
                return a.role() == ATSPI_ROLE_PUSH_BUTTON && a.name() == label && a.has(ATSPI_STATE_SHOWING);
            });
        };
        EXPECT_TRUE(pumpUntil([&] { return bool(dialogButton(c.cancel)); }, 10000)) << "no button " << c.cancel;
        EXPECT_TRUE(dialogButton(c.save)) << "no button " << c.save;
        // GTK's own, in its (hidden) new-folder popover.
        EXPECT_TRUE(application.findRole(ATSPI_ROLE_PUSH_BUTTON, c.create)) << "GTK's own button is not " << c.create;
        EXPECT_TRUE(button("Start")) << "the program's own label changed";
        ASSERT_EQ(outputOf({"xdotool", "key", "Escape"}), "");
        EXPECT_TRUE(pumpUntil([&] { return !dialogButton(c.cancel); }, 10000)) << "the dialog stayed open";
        clickStart();
        Accessible box = window.findRole(ATSPI_ROLE_TEXT);
        EXPECT_TRUE(pumpUntil([&] { return valueText(box) == "      1.802V"; })) << "shows '" << valueText(box) << "'";
        program.reset();
    }
}

TEST_F(AccessibilityTest, OtherKeysLeaveTheWindowOpen) {
    for (const char* keys : {"Escape", "w", "q", "ctrl+shift+w", "alt+q"}) key(keys);
    pumpEvents(500);
    EXPECT_EQ(program->exitStatus(0), -1) << "the program ended";
    EXPECT_TRUE(button("Start").has(ATSPI_STATE_ENABLED));
}

// The history window's statistics are labels a screen reader reads, brought
// up to date as readings come in; "Live" is a toggle it can press, checked
// while the view follows; the plot and the progress bar have names.
TEST_F(AccessibilityTest, TheHistoryWindowsStatisticsAndLiveAreReadable) {
    clickStart();
    key("ctrl+h");
    Accessible history;
    ASSERT_TRUE(pumpUntil([&] {
        return bool(history = applicationOf(program->pid()).findRole(ATSPI_ROLE_FRAME, HISTORY_TITLE));
    })) << "no history window on the accessibility bus";
    const auto label = [&](const std::string& start) {
        return history.find(
            [&](const Accessible& a) { return a.role() == ATSPI_ROLE_LABEL && a.name().rfind(start, 0) == 0; });
    };
    // The board gives 512 throughout.
    for (const char* text : {"Minimum: 1.802 V um ", "Maximum: 1.802 V um ", "Mittelwert: 1.802 V", "Messwerte: "})
        EXPECT_TRUE(pumpUntil([&] { return bool(label(text)); }, 10000)) << "no label " << text;
    // A loaded machine may delay a tick while the board is there; the count
    // the label gives before the unplugging is what it must grow from.
    Accessible missingBefore = label("Fehlende Takte: ");
    ASSERT_TRUE(missingBefore) << "no label Fehlende Takte";
    const std::string before = missingBefore.name();

    board->unplug();
    EXPECT_TRUE(pumpUntil(
        [&] {
            Accessible missing = label("Fehlende Takte: ");
            return missing && missing.name() != before;
        },
        10000))
        << "the unplugged board's ticks were never counted";

    Accessible live = history.findRole(ATSPI_ROLE_TOGGLE_BUTTON, "Live");
    ASSERT_TRUE(live) << "no toggle button Live";
    EXPECT_TRUE(live.has(ATSPI_STATE_ENABLED));
    EXPECT_TRUE(live.has(ATSPI_STATE_FOCUSABLE));
    EXPECT_TRUE(live.has(ATSPI_STATE_CHECKED)) << "the view follows from the start";
    EXPECT_TRUE(history.find([](const Accessible& a) { return a.name() == "Verlaufsdiagramm"; }))
        << "the plot has no name";
    EXPECT_TRUE(history.find([](const Accessible& a) { return a.name() == "Fortschritt"; }))
        << "the progress bar has no name";

    // Tab reaches every control of the window, from the plot on.
    std::set<std::string> reached;
    for (int press = 0; press < 8; ++press) {
        key("Tab", true);
        pumpUntil([&] { return bool(history.find([](const Accessible& a) { return a.has(ATSPI_STATE_FOCUSED); })); },
                  2000);
        if (Accessible f = history.find([](const Accessible& a) { return a.has(ATSPI_STATE_FOCUSED); }))
            reached.insert(f.name());
    }
    for (const char* control : {"Live", "Y anpassen",
                                "\xC3\x96"
                                "ffnen\xE2\x80\xA6",
                                "Exportieren\xE2\x80\xA6"})
        EXPECT_EQ(reached.count(control), 1u) << "Tab never reached " << control;
}

}  // namespace
