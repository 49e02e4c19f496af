// The alarm's texts in the window, without a display: the notification's
// summary and body for each kind of change, and the status bar's addition.
#include "alarm_notice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "status_line.h"

namespace {

using namespace std::chrono_literals;

// Leaves value, limit, worst and the two durations at their defaults; each case then sets what its
// own change carries.
AlarmEvent change(AlarmState from, AlarmState to) {
    AlarmEvent event;
    event.previous = from;
    event.state = to;
    return event;
}

// The summary is asked for with the new state alone, so all three returns to normal share one. The
// body gets the whole event, because its wording for a return also depends on the previous state.
TEST(AlarmNoticeTest, EachChangeHasItsSummaryAndABodyWithValueAndLimit) {
    const AlarmUnit cm{2, "cm"};
    struct Case {
        const char* what;
        AlarmEvent event;
        AlarmUnit unit;
        std::string summary, body;
    };
    AlarmEvent high = change(AlarmState::normal, AlarmState::high);
    high.value = 42.7;
    high.limit = 40;
    AlarmEvent low = change(AlarmState::fault, AlarmState::low);
    low.value = -1.2;
    low.limit = 5;
    AlarmEvent fault = change(AlarmState::high, AlarmState::fault);
    fault.withoutReading = 10500ms;
    AlarmEvent fromHigh = change(AlarmState::high, AlarmState::normal);
    fromHigh.value = 39;
    fromHigh.limit = 40;
    fromHigh.worst = 44.1;
    // 192.9 s is 3 min 12.9 s and is expected as "3 min 12 s": the fraction is cut off, where
    // rounding would give 13.
    fromHigh.held = 192900ms;
    // The copy keeps value, limit and duration, so the change from "Höchstwert" to "Tiefstwert"
    // can only come from the previous state.
    AlarmEvent fromLow = fromHigh;
    fromLow.previous = AlarmState::low;
    fromLow.worst = 1.2;
    AlarmEvent fromFault = change(AlarmState::fault, AlarmState::normal);
    // After a fault the body gives the reading that came back, not a worst value.
    fromFault.value = 1.802;
    fromFault.held = 12s;
    // Some literals are split after an escape because a hex escape takes in each hex digit that
    // follows: the b of "berschritten" would become part of \xBC. A default unit means volts with
    // three decimals; an empty one leaves no trailing blank.
    const Case cases[] = {
        {"high", high, cm,
         "Grenzwert \xC3\xBC"
         "berschritten",
         "42.70 cm \xC3\xBC"
         "ber 40.00 cm"},
        {"low, in volts", low, AlarmUnit{}, "Grenzwert unterschritten", "-1.200 V unter 5.000 V"},
        {"low without a unit", low, AlarmUnit{1, ""}, "Grenzwert unterschritten", "-1.2 unter 5.0"},
        {"fault", fault, cm, "Messung gest\xC3\xB6rt", "seit 10 s kein Messwert"},
        {"back from high", fromHigh, cm, "Wieder im Bereich",
         "nach 3 min 12 s, H\xC3\xB6"
         "chstwert 44.10 cm"},
        {"back from low", fromLow, cm, "Wieder im Bereich", "nach 3 min 12 s, Tiefstwert 1.20 cm"},
        {"back from a fault", fromFault, AlarmUnit{}, "Wieder im Bereich", "nach 12 s wieder gemessen: 1.802 V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(alarmSummary(c.event.state), c.summary);
        EXPECT_EQ(alarmNoticeBody(c.event, c.unit), c.body);
    }
}

TEST(AlarmNoticeTest, TheStatusBarAddsTheAlarmOnlyWhileOneHolds) {
    EXPECT_EQ(alarmStatusSuffix(AlarmState::normal), "");
    EXPECT_EQ(alarmStatusSuffix(AlarmState::high),
              "  \xE2\x80\x93  Alarm: Grenzwert \xC3\xBC"
              "berschritten");
    EXPECT_EQ(alarmStatusSuffix(AlarmState::low), "  \xE2\x80\x93  Alarm: Grenzwert unterschritten");
    EXPECT_EQ(alarmStatusSuffix(AlarmState::fault), "  \xE2\x80\x93  Alarm: Messung gest\xC3\xB6rt");
}

// Where the status and its alarm need two lines, the alarm takes the second
// whole; a text without a dash, or whose parts do not fit, breaks as before.
TEST(AlarmNoticeTest, TheAlarmTakesTheStatusBarsSecondLineWhole) {
    // Counts the characters of the wxString, not UTF-8 bytes, so the dash and the umlaut are 7
    // pixels each.
    const auto width = [](const wxString& text) { return int(text.length()) * 7; };  // 7 pixels a character
    const wxString found = "Olimexino-Board gefunden !";
    const wxString high = found + wxString::FromUTF8(alarmStatusSuffix(AlarmState::high));
    // The whole text has 61 characters, too many for 40; split after the dash it gives 29 and 30,
    // which both fit. The outer parentheses keep the macro from taking the comma in the braces as
    // its own.
    EXPECT_EQ(statusLines(high, 7 * 40, width), (std::vector<wxString>{found + wxString::FromUTF8("  \xE2\x80\x93"),
                                                                       wxString::FromUTF8("Alarm: Grenzwert \xC3\xBC"
                                                                                          "berschritten")}));
    EXPECT_EQ(statusLines(high, 7 * 80, width), std::vector<wxString>{high}) << "on one line where it fits";
    // An empty list means that two lines are not enough: 61 characters cannot go into two lines of
    // 26.
    EXPECT_EQ(statusLines(high, 7 * 26, width), std::vector<wxString>{}) << "the alarm's line does not fit";
    EXPECT_EQ(statusLines(found, 7 * 20, width), (std::vector<wxString>{"Olimexino-Board", "gefunden !"}));
}

}  // namespace
