/*
 * Turns the history's numbers into the labels and notices its window displays: times, lengths, one
 * point, the statistics and how reading a recording ended. HistoryUnit converts and formats the
 * values, and the functions here put words around them. spanText, pointText and statisticsTexts
 * write their times through historyTimeText, which appends the UTC offset where the wall clock
 * time alone would be ambiguous. The functions keep no state between calls.
 */
#include "history_texts.h"

#include <wx/datetime.h>

#include "recording_row.h"
#include "value_text.h"

using namespace std::chrono;

namespace {

const wxString EN_DASH = wxString::FromUTF8("–");  // between two times, and where there is no value
const wxString SECONDS_UNIT = " s";
const wxString MINUTES_FORMAT = "%lld min";
const wxString MORE_MINUTES_FORMAT = " %lld min";
const wxString MORE_SECONDS_FORMAT = " %lld s";
const wxString HOURS_FORMAT = "%lld h";
const wxString MORE_HOURS_FORMAT = " %lld h";
const wxString DAYS_FORMAT = "%lld T";

const wxString SPAN = "Zeitraum: ";
const wxString POINT = "Messpunkt: ";
const wxString NO_BOARD = "kein Board";
const wxString READ_ERROR = "Lesefehler";
const wxString NO_VALUE = "kein Messwert";
const wxString MEAN_OF_SPAN = "Mittelwert ";
const wxString UP_TO = " bis ";
const wxString MINIMUM = "Minimum: ";
const wxString MAXIMUM = "Maximum: ";
const wxString AT_TIME = " um ";
const wxString MEAN = "Mittelwert: ";
const wxString READINGS_FORMAT = "Messwerte: %lld";
const wxString MISSING_FORMAT = "Fehlende Takte: %lld";

// "Lesen abgebrochen nach 120 Zeilen, 3 Zeilen übersprungen"
const wxString READING_CANCELLED_AFTER = "Lesen abgebrochen nach ";
const wxString ONE_ROW = " Zeile";
const wxString ROWS = " Zeilen";
const wxString SKIPPED = wxString::FromUTF8(" übersprungen");
const wxString WITH_OTHER_QUANTITY_VALUE = wxString::FromUTF8(" mit anderem Wert der Messgröße");

// A value already in the unit shown.
wxString shownText(double value, const HistoryUnit& unit, bool mean = false) {
    return wxString::FromUTF8(unit.text(value, mean));
}

wxDateTime localTime(system_clock::time_point time) {
    // This constructor counts milliseconds since the epoch in UTC; the one taking a time_t would
    // count seconds. Local time comes in only when the result is formatted or cut to its date.
    return wxDateTime(wxLongLong(duration_cast<milliseconds>(time.time_since_epoch()).count()));
}

}  // namespace

const wxString VOLTS_UNIT = " V";

wxString decimalText(double value, int decimals) {
    return fixedNumber(value, decimals);
}

wxString historyValueText(double raw, const HistoryUnit& unit, bool mean) {
    // Converts first, so it takes a value as stored. One already in the shown unit belongs in
    // shownText; here it would be converted twice.
    return wxString::FromUTF8(unit.text(unit.shown(raw), mean));
}

wxString repeatedTimeOffset(system_clock::time_point time) {
    // The same wall time an hour later or earlier under another offset: the
    // clock was set back across it. (No zone sets it back by more.)
    const int now = utcOffsetMinutes(time);
    // When the offset drops from 120 to 60 minutes, the first 02:30 finds 60 an hour later and the
    // second finds 120 an hour earlier, so both get their offset. When the clock goes forward the
    // offset rises, and the text stays empty.
    if (utcOffsetMinutes(time + hours(1)) >= now && utcOffsetMinutes(time - hours(1)) <= now) return wxString();
    return " " + wxString(utcOffsetText(now));
}

wxString historyTimeText(system_clock::time_point time, bool withDate, bool milliseconds) {
    return wallClockText(time, withDate, milliseconds) + repeatedTimeOffset(time);
}

wxString wallClockText(system_clock::time_point time, bool withDate, bool milliseconds) {
    wxString format = withDate ? "%d.%m.%Y %H:%M:%S" : "%H:%M:%S";
    if (milliseconds) format += ".%l";
    return localTime(time).Format(format);
}

bool needsDate(const TimeStretch& stretch) {
    // The last moment shown, not the end of the stretch, which may be midnight itself.
    const wxDateTime today = wxDateTime::Today();
    return localTime(stretch.from).GetDateOnly() != today ||
           localTime(stretch.to - milliseconds(1)).GetDateOnly() != today;
}

wxString durationText(milliseconds length) {
    const auto total = length.count();
    if (total < 60000) {
        const int decimals = total % 1000 == 0 ? 0 : 1;
        return fixedNumber(double(total) / 1000.0, decimals) + SECONDS_UNIT;
    }
    // From a minute on, parts of a second are dropped and at most two neighbouring units are
    // written, cut off rather than rounded: 9045 s is 2 h 30 min 45 s and gives "2 h 30 min". A
    // second unit of zero is left out, so 7200 s gives "2 h".
    const auto seconds = total / 1000;
    wxString text;
    if (seconds < 3600) {
        text = wxString::Format(MINUTES_FORMAT, static_cast<long long>(seconds / 60));
        if (seconds % 60) text += wxString::Format(MORE_SECONDS_FORMAT, static_cast<long long>(seconds % 60));
    } else if (seconds < 86400) {
        text = wxString::Format(HOURS_FORMAT, static_cast<long long>(seconds / 3600));
        if (seconds % 3600 / 60)
            text += wxString::Format(MORE_MINUTES_FORMAT, static_cast<long long>(seconds % 3600 / 60));
    } else {
        text = wxString::Format(DAYS_FORMAT, static_cast<long long>(seconds / 86400));
        if (seconds % 86400 / 3600)
            text += wxString::Format(MORE_HOURS_FORMAT, static_cast<long long>(seconds % 86400 / 3600));
    }
    return text;
}

wxString spanText(const TimeStretch& stretch) {
    const bool withDate = needsDate(stretch);
    return SPAN + historyTimeText(stretch.from, withDate, false) + " " + EN_DASH + " " +
           historyTimeText(stretch.to, withDate, false) + " (" + durationText(stretch.length()) + ")";
}

wxString pointText(const std::optional<HistoryPoint>& point, const HistoryUnit& unit, bool withDate) {
    wxString text = POINT;
    if (!point) return text + EN_DASH;
    // A span of zero marks a single reading, told with milliseconds and its state. Otherwise the
    // point stands for a stretch and is told by its mean and range.
    if (point->span.count() == 0) {
        text += historyTimeText(point->time, withDate, true) + ", ";
        switch (point->state) {
            case ReadingState::ok:
                return text + historyValueText(point->raw, unit);
            case ReadingState::noBoard:
                return text + NO_BOARD;
            case ReadingState::readError:
                return text + READ_ERROR;
        }
        return text;
    }
    text += historyTimeText(point->time, withDate, false) + " (" + durationText(point->span) + "): ";
    if (point->state != ReadingState::ok) return text + NO_VALUE;
    // Minimum and maximum are converted together and come back in the shown unit, so they go to
    // shownText, while the mean is still raw and goes through historyValueText.
    const auto [least, greatest] = unit.shownRange(point->min, point->max);
    return text + MEAN_OF_SPAN + historyValueText(point->mean, unit, true) + ", " + shownText(least, unit) + UP_TO +
           shownText(greatest, unit);
}

HistoryStatisticsTexts statisticsTexts(const ShownStatistics& statistics, const TimeStretch& stretch,
                                       const HistoryUnit& unit) {
    HistoryStatisticsTexts texts;
    const bool withDate = needsDate(stretch);
    // Without readings the minimum, maximum and mean are not looked at, and a dash takes their
    // place. The two counts below are written either way, so a stretch that is one long gap still
    // tells its missing ticks.
    if (statistics.readings > 0) {
        texts.minimum =
            MINIMUM + shownText(statistics.min, unit) + AT_TIME + historyTimeText(statistics.minTime, withDate, true);
        texts.maximum =
            MAXIMUM + shownText(statistics.max, unit) + AT_TIME + historyTimeText(statistics.maxTime, withDate, true);
        texts.mean = MEAN + shownText(statistics.mean, unit, true);
    } else {
        texts.minimum = MINIMUM + EN_DASH;
        texts.maximum = MAXIMUM + EN_DASH;
        texts.mean = MEAN + EN_DASH;
    }
    texts.readings = wxString::Format(READINGS_FORMAT, static_cast<long long>(statistics.readings));
    texts.missing = wxString::Format(MISSING_FORMAT, static_cast<long long>(statistics.missing));
    return texts;
}

wxString quantityDisagreementText(std::int64_t rows) {
    return wxString() << rows << (rows == 1 ? ONE_ROW : ROWS) << WITH_OTHER_QUANTITY_VALUE;
}

wxString readingEndText(bool cancelled, std::int64_t rows, std::int64_t skipped) {
    wxString text;
    // The count includes the skipped rows: 117 rows and 3 skipped give 120, followed by the 3 on
    // their own. A reading that ran to its end without skipping gives an empty string.
    if (cancelled) text << READING_CANCELLED_AFTER << rows + skipped << (rows + skipped == 1 ? ONE_ROW : ROWS);
    if (skipped > 0) {
        if (!text.empty()) text << ", ";
        text << skipped << (skipped == 1 ? ONE_ROW : ROWS) << SKIPPED;
    }
    return text;
}
