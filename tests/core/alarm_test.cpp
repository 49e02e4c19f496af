// The alarm state judged tick by tick, its lines, and its switches and
// quantity file lines, without a display.
#include "alarm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "alarm_settings.h"
#include "alarm_text.h"
#include "german_locale.h"
#include "quantity_settings.h"
#include "temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The judge test compares ticks with this exactly, which works because the same constant stands on
// both sides and no arithmetic touches it. No real value in a table may equal it; the lowest one
// used is -1000.
constexpr double NONE = -1e300;  // a tick without a value: the read failed

// One call of the judge. The ticks of a case stand in rising time, since delays, the fault time
// and the time a state was held are all differences between these moments.
struct Tick {
    int at;  // ms after the first tick
    double value;
};

// "200: normal->high value 40.5 limit 40 held 200": an event as the table
// writes it, times in ms after the first tick.
std::string described(const AlarmEvent& event, std::chrono::system_clock::time_point start) {
    const auto ms = [](milliseconds d) { return std::to_string(d.count()); };
    // The cast is needed because the system clock may tick finer than a millisecond, and such a
    // difference does not turn into milliseconds by itself.
    std::string text = ms(std::chrono::duration_cast<milliseconds>(event.time - start)) + ": " +
                       alarmStateName(event.previous) + "->" + alarmStateName(event.state);
    // Value, limit and worst are written only when the event has them. An expected text that lacks
    // one of them therefore also checks that the judge left it empty, as with the value when a
    // fault begins.
    if (event.value) text += " value " + shortNumberText(*event.value);
    if (event.limit) text += " limit " + shortNumberText(*event.limit);
    if (event.worst) text += " worst " + shortNumberText(*event.worst);
    // Written for a change into fault only, so what the field holds in other events is not checked
    // by the table.
    if (event.state == AlarmState::fault) text += " without reading " + ms(event.withoutReading);
    return text + " held " + ms(event.held);
}

// The hysteresis has no default because every caller must say how far back inside a value has to
// come. Without a delay a single reading is enough to change the state, and an empty fault time
// means that failed reads never raise an alarm.
AlarmLimits limits(std::optional<double> above, std::optional<double> below, double hysteresis,
                   milliseconds delay = 0ms, std::optional<milliseconds> fault = std::nullopt) {
    AlarmLimits result;
    result.above = above;
    result.below = below;
    result.hysteresis = hysteresis;
    result.delay = delay;
    result.fault = fault;
    return result;
}

// Upper limit 40, lower 5, hysteresis 2: high clears at 38, low at 7.
const AlarmLimits TANK = limits(40, 5, 2);

// Each case plays a list of ticks into a judge and compares the complete list of events. A missing
// event fails the case, and so does one too many, such as an alarm at exactly 40 with an upper
// limit of 40.
TEST(AlarmJudge, DecidesTheStateFromEachReadingAndGivesAnEventAtEveryChange) {
    struct Case {
        const char* name;
        // The limits differ by case: TANK reacts at once, while the cases with 300 ms or 200 ms
        // need a condition to hold that long before the state changes.
        AlarmLimits limits;
        std::vector<Tick> ticks;
        // In these texts "held" is how long the state being left had lasted, and "worst" is the
        // extreme value of the alarm being left. In the fast swing the change from high to low
        // thus names 45, and the change back to high names 2.
        std::vector<std::string> events;
    };
    // Two cases need arithmetic. With failed reads during a 300 ms delay, 0 to 100 gives 100 ms
    // and 400 to 600 gives 200 ms; the gap from 100 to 400 does not count, so high comes at 600.
    // The time without a reading runs from the last good one, not from the first failure: with the
    // last at 100 and a fault time of 1000 ms, the tick at 1000 is only 900 ms on, and the fault
    // comes at 1100.
    const Case cases[] = {
        {"up through the upper limit and back: at the limit and at 40 - 2 inside",
         TANK,
         {{0, 30}, {100, 40}, {200, 40.5}, {300, 44}, {400, 38.5}, {500, 38}},
         {"200: normal->high value 40.5 limit 40 held 200", "500: high->normal value 38 limit 40 worst 44 held 300"}},
        {"down through the lower limit and back: at the limit and at 5 + 2 inside",
         TANK,
         {{0, 10}, {100, 5}, {200, 4.9}, {300, 3}, {400, 6.9}, {500, 7}},
         {"200: normal->low value 4.9 limit 5 held 200", "500: low->normal value 7 limit 5 worst 3 held 300"}},
        {"an upper limit alone, no hysteresis: the limit itself is back inside",
         limits(40, std::nullopt, 0),
         {{0, -1000}, {100, 41}, {200, 40}},
         {"100: normal->high value 41 limit 40 held 100", "200: high->normal value 40 limit 40 worst 41 held 100"}},
        {"a delay of 300 ms interrupted, resumed, and the same to clear",
         limits(40, 5, 2, 300ms),
         {{0, 41},
          {100, 41},
          {200, 39},  // back inside: the run starts again
          {300, 41},
          {400, 41},
          {500, 41},
          {600, 41},  // 300 ms beyond
          {700, 30},
          {800, 30},
          {900, 41},  // beyond again: the clear starts again
          {1000, 30},
          {1100, 30},
          {1200, 30},
          {1300, 30}},
         {"600: normal->high value 41 limit 40 held 600", "1300: high->normal value 30 limit 40 worst 41 held 700"}},
        {"failed reads inside an alarm neither trip nor clear it",
         TANK,
         {{0, 45}, {100, NONE}, {200, NONE}, {300, 39}, {400, NONE}, {500, 37}},
         {"0: normal->high value 45 limit 40 held 0", "500: high->normal value 37 limit 40 worst 45 held 500"}},
        {"failed reads during a delay neither end the run nor count towards it",
         limits(40, 5, 2, 300ms),
         {{0, 41}, {100, 41}, {200, NONE}, {300, NONE}, {400, 41}, {500, 41}, {600, 41}, {700, 41}},
         {"600: normal->high value 41 limit 40 held 600"}},
        {"no reading for the fault time, then a reading beyond the limit: straight into high",
         limits(40, 5, 2, 0ms, 1000ms),
         {{0, 30}, {100, NONE}, {600, NONE}, {999, NONE}, {1000, NONE}, {1100, NONE}, {1200, 45}},
         {"1000: normal->fault without reading 1000 held 1000", "1200: fault->high value 45 limit 40 held 200"}},
        {"after a fault a delay runs anew: normal first, high once it has passed",
         limits(40, 5, 2, 300ms, 1000ms),
         {{0, 41}, {100, 41}, {1000, NONE}, {1100, NONE}, {1200, 45}, {1300, 45}, {1400, 45}, {1500, 45}},
         {"1100: normal->fault without reading 1000 held 1100", "1200: fault->normal value 45 held 100",
          "1500: normal->high value 45 limit 40 held 300"}},
        {"a fault inside an alarm, and no reading since the start",
         limits(40, std::nullopt, 0, 0ms, 500ms),
         {{0, 50}, {100, NONE}, {600, NONE}, {700, 20}},
         {"0: normal->high value 50 limit 40 held 0", "600: high->fault worst 50 without reading 600 held 600",
          "700: fault->normal value 20 held 100"}},
        {"failed reads from the first tick on",
         limits(std::nullopt, std::nullopt, 0, 0ms, 500ms),
         {{0, NONE}, {400, NONE}, {500, NONE}, {600, NONE}},
         {"500: normal->fault without reading 500 held 500"}},
        {"without a fault time failed reads never trip", TANK, {{0, 20}, {100, NONE}, {100000, NONE}}, {}},
        {"a fast swing from high to low and back, no delay",
         TANK,
         {{0, 45}, {100, 2}, {200, 50}},
         {"0: normal->high value 45 limit 40 held 0", "100: high->low value 2 limit 5 worst 45 held 100",
          "200: low->high value 50 limit 40 worst 2 held 100"}},
        {"a swing from high to low with a delay: straight to low once both have held",
         limits(40, 5, 2, 200ms),
         {{0, 45}, {100, 45}, {200, 45}, {300, 2}, {400, 2}, {500, 2}},
         {"200: normal->high value 45 limit 40 held 200", "500: high->low value 2 limit 5 worst 45 held 300"}},
    };
    // A fixed moment instead of the current time makes each run the same. The judge is handed its
    // time inside the reading, so a case can span 100000 ms without any waiting.
    const auto start = std::chrono::system_clock::time_point() + 1000h;
    for (const Case& c : cases) {
        // A new judge for each case, because it remembers its state, the running delay and the
        // last good reading from tick to tick. A shared one would carry an alarm over into the
        // next case.
        AlarmJudge judge(c.limits);
        std::vector<std::string> events;
        for (const Tick& tick : c.ticks) {
            const bool good = tick.value != NONE;
            // Every good tick has the same raw 512, whatever its value. Differences between the
            // events therefore come from the value passed beside the reading and from the time,
            // not from the raw number.
            const Reading reading{start + milliseconds(tick.at), good ? ReadingState::ok : ReadingState::readError,
                                  good ? 512 : 0};
            // A tick that changes nothing gives an empty optional and adds no text, which is why
            // fourteen ticks of the interrupted delay end in just two events.
            if (const auto event = judge.judge(reading, good ? std::optional<double>(tick.value) : std::nullopt))
                events.push_back(described(*event, start));
        }
        EXPECT_EQ(events, c.events) << c.name;
    }
}

// The texts are checked on events built by hand, so no judge has to be brought into each state
// first. Values and limits must both take the unit and the decimals of the quantity.
TEST(AlarmText, SaysEachChangeInTheValuesUnitAndDecimals) {
    const Quantity level{"Füllstand", "cm", 2, {{0.5, 0}, {3.1, 120}}};
    // Fills in an event from what differs between the cases. Its time stays at the default, as no
    // expected line contains one.
    const auto event = [](AlarmState previous, AlarmState state, std::optional<double> value,
                          std::optional<double> limit, std::optional<double> worst, milliseconds held) {
        AlarmEvent e;
        e.previous = previous;
        e.state = state;
        e.value = value;
        e.limit = limit;
        e.worst = worst;
        e.held = held;
        // The same for every event, though only the fault line mentions it. That line says 10 s,
        // so 10.5 s is cut down to whole seconds and not rounded up to 11.
        e.withoutReading = 10500ms;
        return e;
    };
    using S = AlarmState;
    struct Case {
        AlarmEvent event;
        AlarmUnit unit;
        std::string line;
    };
    // Durations are cut, not rounded: 192999 ms is 192.999 s and reads 3 min 12 s. 3723000 ms is
    // 3600 + 120 + 3 seconds, hence 1 h 2 min 3 s, and 600 ms, being under a second, keeps a
    // decimal as 0.6 s. The values do round: 0.25 with one decimal becomes 0.3. When high turns
    // into low, one line carries both the new alarm and the end of the old one.
    const Case cases[] = {
        {event(S::normal, S::high, 42.7, 40, std::nullopt, 0ms), alarmUnitOf(level),
         "alarm high: 42.70 cm above 40.00 cm"},
        {event(S::normal, S::low, 1.2, 5, std::nullopt, 0ms), alarmUnitOf(level), "alarm low: 1.20 cm below 5.00 cm"},
        {event(S::normal, S::fault, std::nullopt, std::nullopt, std::nullopt, 0ms), alarmUnitOf(level),
         "alarm fault: no reading for 10 s"},
        {event(S::high, S::normal, 37.999, 40, 44.1, 192999ms), alarmUnitOf(level),
         "alarm cleared after 3 min 12 s, worst 44.10 cm"},
        {event(S::fault, S::normal, 20, std::nullopt, std::nullopt, 600ms), alarmUnitOf(level),
         "alarm cleared after 0.6 s"},
        {event(S::high, S::low, 1.2, 5, 44.1, 3723000ms), alarmUnitOf(level),
         "alarm low: 1.20 cm below 5.00 cm, high cleared after 1 h 2 min 3 s, worst 44.10 cm"},
        // Without a quantity: volts with three decimals; a quantity without a unit: the number alone.
        {event(S::normal, S::high, 1.80176, 1.5, std::nullopt, 0ms), alarmUnitOf(std::nullopt),
         "alarm high: 1.802 V above 1.500 V"},
        {event(S::normal, S::low, 0.25, 1, std::nullopt, 0ms), AlarmUnit{1, ""}, "alarm low: 0.3 below 1.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(alarmEventText(c.event, c.unit), c.line);
}

// The switches (strings as given) beside what a quantity file said.
struct SettingsCase {
    const char* name;
    AlarmSwitches switches;
    AlarmFileSettings file;
    std::string fault;  // empty: accepted
    // Looked at only when the case is accepted, so the refused cases leave it out.
    AlarmLimits expected = {};
};

// An empty optional means the switch was not given, whereas an empty string means it was given
// without content, which is refused. Delay and fault time are in seconds here and become
// milliseconds in the limits: "2.5" gives 2500 ms.
AlarmSwitches switches(std::optional<std::string> above, std::optional<std::string> below,
                       std::optional<std::string> hysteresis = std::nullopt,
                       std::optional<std::string> delay = std::nullopt,
                       std::optional<std::string> fault = std::nullopt) {
    AlarmSwitches result;
    result.above = above;
    result.below = below;
    result.hysteresis = hysteresis;
    result.delay = delay;
    result.fault = fault;
    return result;
}

// Runs one case. An accepted one must give every limit as expected, including those that have to
// stay unset.
void expectSettings(const SettingsCase& c) {
    AlarmLimits limits;
    // Filled beforehand so that the later check proves that accepted settings without a command
    // empty the string instead of leaving it untouched.
    std::string command = "left over";
    // The file name passed here is what a fault in the file's own values begins with; a fault in a
    // switch begins with the switch's name instead.
    EXPECT_EQ(alarmLimitsFrom(c.switches, c.file, "tank.quantity", limits, command), c.fault) << c.name;
    // After a refusal the limits and the command are not compared, so this test promises nothing
    // about their content then.
    if (!c.fault.empty()) return;
    EXPECT_EQ(command, "") << c.name;
    EXPECT_EQ(limits.above, c.expected.above) << c.name;
    EXPECT_EQ(limits.below, c.expected.below) << c.name;
    EXPECT_EQ(limits.hysteresis, c.expected.hysteresis) << c.name;
    EXPECT_EQ(limits.delay, c.expected.delay) << c.name;
    EXPECT_EQ(limits.fault, c.expected.fault) << c.name;
}

// Besides the single values, the cases check the rules between them: lower below upper, a
// hysteresis that leaves room between the limits, and no hysteresis, delay or command without
// something to apply to.
TEST(AlarmSettings, AcceptsSensibleLimitsFromSwitchesAndFileAndRefusesEachFaultWithOneLine) {
    // In this locale the C library's own number functions expect a comma. Reading that followed
    // the locale would take "4,5" and stop at the point in "40.5", the reverse of what the cases
    // ask for.
    ScopedGermanLocale german;  // a decimal comma must not creep in
    AlarmSwitches repeated = switches("40", std::nullopt);
    repeated.repeated = {"alarm-above"};
    // A command alone has no event that could start it, so it is refused although nothing is wrong
    // with the command itself.
    AlarmSwitches lonelyCommand;
    lonelyCommand.command = "/bin/sh";
    AlarmFileSettings fileAbove;
    fileAbove.above = 40;
    AlarmFileSettings fileCrossed;
    fileCrossed.above = 40;
    fileCrossed.below = 50;
    // Harmless by itself, but with switches of 0 and 40 the clear thresholds meet at 20. The fault
    // is then put down to the file, because the hysteresis came from there, even though the limits
    // came from switches.
    AlarmFileSettings fileHysteresis;
    fileHysteresis.hysteresis = 20;
    const std::optional<std::string> none;
    // The hysteresis must be strictly less than half the distance. With 0 and 40, 19.5 passes, as
    // high clears at 20.5 and low at 19.5, while 20 puts both at 20 and is refused. The delay's
    // upper end is included: 86400 s is accepted as 86400000 ms, and 86400.5 is not.
    const SettingsCase cases[] = {
        {"nothing: no alarm", {}, {}, "", limits(std::nullopt, std::nullopt, 0)},
        {"an upper limit alone", switches("40", none), {}, "", limits(40, std::nullopt, 0)},
        {"everything, with a plus sign and decimals",
         switches("+40.5", "-3", "1.5", "2.5", "10"),
         {},
         "",
         limits(40.5, -3, 1.5, 2500ms, 10000ms)},
        {"a fault time alone",
         switches(none, none, none, none, "0.5"),
         {},
         "",
         limits(std::nullopt, std::nullopt, 0, 0ms, 500ms)},
        {"the largest delay", switches("1", none, none, "86400"), {}, "", limits(1, std::nullopt, 0, 86400000ms)},
        {"a hysteresis just under half the distance", switches("40", "0", "19.5"), {}, "", limits(40, 0, 19.5)},
        {"the file's limit beside a switch", switches(none, "5"), fileAbove, "", limits(40, 5, 0)},
        {"a switch wins over the file", switches("50", none), fileAbove, "", limits(50, std::nullopt, 0)},

        {"given twice", repeated, {}, "--alarm-above: given more than once"},
        {"a decimal comma",
         switches("4,5", none),
         {},
         "--alarm-above: not a finite number with a decimal point: \"4,5\""},
        {"infinite", switches(none, "-inf"), {}, "--alarm-below: not a finite number with a decimal point: \"-inf\""},
        {"not a number", switches("nan", none), {}, "--alarm-above: not a finite number with a decimal point: \"nan\""},
        {"empty", switches("", none), {}, "--alarm-above: not a finite number with a decimal point: \"\""},
        {"below above the upper limit",
         switches("40", "50"),
         {},
         "--alarm-below (50) must be less than --alarm-above (40)"},
        {"below equal to the upper limit",
         switches("40", "40"),
         {},
         "--alarm-below (40) must be less than --alarm-above (40)"},
        {"a negative hysteresis",
         switches("40", none, "-1"),
         {},
         "--alarm-hysteresis: a number of 0 or more with a decimal point, not \"-1\""},
        {"clear thresholds that meet (40 - 20 = 0 + 20)",
         switches("40", "0", "20"),
         {},
         "--alarm-hysteresis (20) must be less than half the distance between the limits (0 and 40)"},
        {"a negative delay",
         switches("40", none, none, "-1"),
         {},
         "--alarm-delay: seconds from 0 to 86400, not \"-1\""},
        {"a delay beyond a day",
         switches("40", none, none, "86400.5"),
         {},
         "--alarm-delay: seconds from 0 to 86400, not \"86400.5\""},
        {"a negative fault time",
         switches(none, none, none, none, "-0.1"),
         {},
         "--alarm-fault: seconds from 0 to 86400, not \"-0.1\""},
        {"a hysteresis without a limit",
         switches(none, none, "1"),
         {},
         "--alarm-hysteresis needs --alarm-above or --alarm-below"},
        {"a delay beside a fault time only",
         switches(none, none, none, "1", "10"),
         {},
         "--alarm-delay needs --alarm-above or --alarm-below"},
        {"a command without an alarm",
         lonelyCommand,
         {},
         "--alarm-command needs --alarm-above, --alarm-below or --alarm-fault"},
        {"the file's limits crossed",
         {},
         fileCrossed,
         "tank.quantity: alarm_below (50) must be less than alarm_above (40)"},
        {"the file's hysteresis too wide for the switches' limits", switches("40", "0"), fileHysteresis,
         "tank.quantity: alarm_hysteresis (20) must be less than half the distance between the limits (0 and 40)"},
    };
    for (const SettingsCase& c : cases) expectSettings(c);
}

// Reads the alarm keys through the quantity file's reader and then passes them on to the check of
// the limits, so both steps are tested together as one path.
TEST(AlarmSettings, AQuantityFileKeepsTheLimitsButNeverACommand) {
    TemporaryFolder folder("alarm-test");
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.path() + "/tank.quantity";
    const std::string quantity = "name=Pegel\nunit=cm\npoint=0.5:0\npoint=3.1:120\n";
    struct Case {
        const char* name;
        std::string lines;
        std::string fault;
    };
    const Case cases[] = {
        {"all limits", "alarm_above=100\nalarm_below = 5.5\nalarm_hysteresis=2\nalarm_delay=3\nalarm_fault=10\n", ""},
        {"a command", "alarm_command=/bin/sh\n",
         path + ":5: alarm_command: a program to run is given by --alarm-command only, never by a file"},
        {"a limit twice", "alarm_above=100\nalarm_above=90\n", path + ":6: alarm_above: given more than once"},
        {"a decimal comma", "alarm_below=5,5\n",
         path + ":5: alarm_below: not a finite number with a decimal point: \"5,5\""},
        {"a negative delay", "alarm_delay=-2\n", path + ":5: alarm_delay: seconds from 0 to 86400, not \"-2\""},
    };
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before it is read. Truncating removes the lines of the case before.
        std::ofstream(path, std::ios::trunc) << quantity << c.lines;
        QuantitySwitches given;
        given.file = path;
        std::optional<Quantity> read;
        AlarmFileSettings alarm;
        EXPECT_EQ(quantityFrom(given, read, &alarm), c.fault) << c.name;
        // The checks below hold the numbers of the one accepted case. Another accepted case with
        // different limits would need expectations of its own.
        if (!c.fault.empty()) continue;
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(alarm.above, 100.0);
        EXPECT_EQ(alarm.below, 5.5);
        EXPECT_EQ(alarm.hysteresis, 2.0);
        EXPECT_EQ(alarm.delay, 3.0);
        EXPECT_EQ(alarm.fault, 10.0);
        // The file settings hold seconds as plain numbers; only this second step turns 3.0 into
        // 3000 ms and 10.0 into 10000 ms.
        AlarmLimits limits;
        std::string command;
        EXPECT_EQ(alarmLimitsFrom({}, alarm, path, limits, command), "") << c.name;
        EXPECT_EQ(limits.delay, 3000ms);
        EXPECT_EQ(limits.fault, std::optional<milliseconds>(10000ms));
    }
}

}  // namespace
