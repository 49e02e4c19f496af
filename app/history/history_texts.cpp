#include "history_texts.h"

#include <wx/datetime.h>

#include "value_text.h"

using namespace std::chrono;

namespace {

const wxString EN_DASH = wxString::FromUTF8("\xE2\x80\x93");

// A grid line's value a rounding error below zero is zero, not "-0.0".
std::string fixed(double value, int decimals) {
    std::string text = fixedText(value, decimals);
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

wxDateTime localTime(system_clock::time_point time) {
    return wxDateTime(wxLongLong(duration_cast<milliseconds>(time.time_since_epoch()).count()));
}

}  // namespace

wxString decimalText(double value, int decimals) {
    return fixed(value, decimals);
}

wxString historyValueText(double raw, bool rawUnit, int rawDecimals) {
    if (rawUnit) return fixed(raw, rawDecimals);
    return fixed(raw / double(ADC_FULL_SCALE) * double(VOLTS_FULL_SCALE), 3) + " V";
}

wxString historyTimeText(system_clock::time_point time, bool withDate, bool milliseconds) {
    wxString format = withDate ? "%d.%m.%Y %H:%M:%S" : "%H:%M:%S";
    if (milliseconds) format += ".%l";
    return localTime(time).Format(format);
}

bool crossesMidnight(const TimeStretch& stretch) {
    // The last moment shown, not the end of the stretch, which may be midnight itself.
    const wxDateTime from = localTime(stretch.from);
    const wxDateTime last = localTime(stretch.to - milliseconds(1));
    return from.GetDateOnly() != last.GetDateOnly();
}

wxString durationText(milliseconds length) {
    const auto total = length.count();
    if (total < 60000) {
        const int decimals = total % 1000 == 0 ? 0 : 1;
        return fixed(double(total) / 1000.0, decimals) + " s";
    }
    const auto seconds = total / 1000;
    wxString text;
    if (seconds < 3600) {
        text = wxString::Format("%lld min", static_cast<long long>(seconds / 60));
        if (seconds % 60) text += wxString::Format(" %lld s", static_cast<long long>(seconds % 60));
    } else {
        text = wxString::Format("%lld h", static_cast<long long>(seconds / 3600));
        if (seconds % 3600 / 60) text += wxString::Format(" %lld min", static_cast<long long>(seconds % 3600 / 60));
    }
    return text;
}

wxString spanText(const TimeStretch& stretch) {
    const bool withDate = crossesMidnight(stretch);
    return "Zeitraum: " + historyTimeText(stretch.from, withDate, false) + " " + EN_DASH + " " +
           historyTimeText(stretch.to, withDate, false) + " (" + durationText(stretch.length()) + ")";
}

wxString pointText(const std::optional<HistoryPoint>& point, bool rawUnit, bool withDate) {
    wxString text = "Messpunkt: ";
    if (!point) return text + EN_DASH;
    if (point->span.count() == 0) {
        text += historyTimeText(point->time, withDate, true) + ", ";
        switch (point->state) {
            case ReadingState::ok:
                return text + historyValueText(point->raw, rawUnit);
            case ReadingState::noBoard:
                return text + "kein Board";
            case ReadingState::readError:
                return text + "Lesefehler";
        }
        return text;
    }
    text += historyTimeText(point->time, withDate, false) + " (" + durationText(point->span) + "): ";
    if (point->state != ReadingState::ok) return text + "kein Messwert";
    return text + "Mittelwert " + historyValueText(point->mean, rawUnit, 1) + ", " +
           historyValueText(point->min, rawUnit) + " bis " + historyValueText(point->max, rawUnit);
}

HistoryStatisticsTexts statisticsTexts(const HistoryStatistics& statistics, const TimeStretch& stretch, bool rawUnit) {
    HistoryStatisticsTexts texts;
    const bool withDate = crossesMidnight(stretch);
    if (statistics.readings > 0) {
        texts.minimum = "Minimum: " + historyValueText(statistics.min, rawUnit) + " um " +
                        historyTimeText(statistics.minTime, withDate, true);
        texts.maximum = "Maximum: " + historyValueText(statistics.max, rawUnit) + " um " +
                        historyTimeText(statistics.maxTime, withDate, true);
        texts.mean = "Mittelwert: " + historyValueText(statistics.mean, rawUnit, 1);
    } else {
        texts.minimum = "Minimum: " + EN_DASH;
        texts.maximum = "Maximum: " + EN_DASH;
        texts.mean = "Mittelwert: " + EN_DASH;
    }
    texts.readings = wxString::Format("Messwerte: %lld", static_cast<long long>(statistics.readings));
    texts.missing = wxString::Format("Fehlende Takte: %lld", static_cast<long long>(statistics.missing));
    return texts;
}

wxString readingEndText(bool cancelled, std::int64_t rows, std::int64_t skipped) {
    wxString text;
    if (cancelled) text << "Lesen abgebrochen nach " << rows + skipped << (rows + skipped == 1 ? " Zeile" : " Zeilen");
    if (skipped > 0) {
        if (!text.empty()) text << ", ";
        text << skipped << (skipped == 1 ? " Zeile" : " Zeilen") << wxString::FromUTF8(" \xC3\xBC") << "bersprungen";
    }
    return text;
}
