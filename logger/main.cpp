// pegelblick-logger: samples the board as the window does while sampling,
// without any window, and writes one row per tick to standard output or into
// a recording file. Meant to run for months under a service manager.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarm_settings.h"
#include "alarm_watch.h"
#include "board_link.h"
#include "command_line.h"
#include "console.h"
#include "failed_read_report.h"
#include "machine_name.h"
#include "metrics_server.h"
#include "metrics_state.h"
#include "publisher.h"
#include "quantity_settings.h"
#include "row_output.h"
#include "service_manager.h"
#include "service_status.h"
#include "tick.h"
#include "value_text.h"

namespace {

// Exit statuses: a file that cannot take a recording at start (as the
// window's), standard output that failed (a file's failures are outlasted),
// and a command line that makes no sense (the window's toolkit gives 255 too).
constexpr int EXIT_UNUSABLE_FILE = 2;
constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_USAGE = 255;
// A publishing switch that cannot work (a bad URL, an unreadable CA file),
// or a metrics listener that cannot (a bad address, a port in use).
constexpr int EXIT_UNUSABLE_SWITCH = 2;

// The alarms' lines begin with the program's name, and where standard error
// is the journal with 4 (LOG_WARNING), which journald reads from the line's start.
std::string alarmLinePrefix() {
    return std::string(standardErrorIsTheJournal() ? "<4>" : "") + "pegelblick-logger: ";
}

// One line on standard error when the board comes or goes, and at the first tick.
class PresenceReport {
public:
    void tell(bool present) {
        if (known_ && present == present_) return;
        known_ = true;
        present_ = present;
        std::fprintf(stderr, "%s\n", present ? STATUS_BOARD_FOUND : STATUS_BOARD_NOT_FOUND);
        std::fflush(stderr);
    }

private:
    bool known_ = false;
    bool present_ = false;
};

// The line `systemctl status` shows, from what the tick and the outputs know.
std::string serviceStatusOf(const Reading& reading, const RowOutput& output,
                            const std::optional<Publisher>& publisher) {
    return serviceStatus({reading.state != ReadingState::noBoard, output.target(), output.rowsWaiting() > 0,
                          publisher ? brokerAddress(publisher->settings()) : "", publisher && publisher->connected()});
}

int stop(RowOutput& output, std::optional<Publisher>& publisher, int status) {
    // The rows are safe first; then the broker hears the end.
    output.finish();
    if (publisher) publisher->finish();
    releaseBoard();
    confirmStopped();
    return status;
}

// `metrics` is null without --metrics; `quantity` empty when none is
// configured; `alarms` empty without limits.
int run(const CommandLine& line, const std::optional<Quantity>& quantity, const PublishSettings& publishSettings,
        MetricsState* metrics, std::optional<AlarmWatch>& alarms) {
    watchConsoleRequests();
    RowOutput output(quantity);
    std::optional<Publisher> publisher;
    // A reader that went away (`| head`) ends the logger quietly, as it
    // would any filter; other failures of standard output are said.
    const auto ended = [&](RowOutput::Outcome outcome) -> std::optional<int> {
        if (outcome == RowOutput::Outcome::readerGone) return stop(output, publisher, 0);
        if (outcome != RowOutput::Outcome::standardOutputFailed) return std::nullopt;
        reportRecordingFailure(output.target(), output.failure());
        return stop(output, publisher, EXIT_WRITE_FAILED);
    };
    if (line.record) {
        const std::string failure = output.openFile(line.recordPattern, std::chrono::system_clock::now());
        if (!failure.empty()) {
            // An empty name (--record=) is named by its switch, as in the window.
            reportRecordingFailure(output.target().empty() ? "--record" : output.target(), failure);
            return stop(output, publisher, EXIT_UNUSABLE_FILE);
        }
    } else if (const auto status = ended(output.openStandardOutput())) {
        return *status;
    }

    if (line.publish.url) publisher.emplace(publishSettings, reportOnStandardError);

    PresenceReport presence;
    FailedReadReport failedReads(stderr);
    ServiceManager service;
    const auto period = std::chrono::milliseconds(SAMPLING_PERIOD_MS);
    while (!stopRequested()) {
        if (takeReopenRequest()) output.reopen(std::chrono::steady_clock::now());
        auto next = std::chrono::steady_clock::now() + period;
        const Reading reading = sampleTick(nullptr);
        const auto now = std::chrono::steady_clock::now();
        // As the window does: after a good read the next tick comes a whole
        // period later, which leaves the board alone for its pause.
        if (reading.state == ReadingState::ok) {
            next = now + period;
            failedReads.succeeded(now);
        } else if (reading.state == ReadingState::readError) {
            failedReads.failed(tbStatus, now);
        }
        presence.tell(reading.state != ReadingState::noBoard);
        if (publisher) publisher->hand(reading);
        const RowOutput::Outcome written = output.write(reading, now);
        if (metrics) {
            metrics->record(reading);
            metrics->setRowsWaiting(output.rowsWaiting());
            if (publisher) metrics->setPublishState(publisher->connected(), publisher->messagesDropped());
        }
        if (alarms) {
            const std::optional<AlarmEvent> change = alarms->tick(reading, now);
            if (change && publisher) publisher->alarmChanged(*change);
        }
        if (const auto status = ended(written)) return *status;
        if (service.listens()) service.tickDone(serviceStatusOf(reading, output, publisher));
        waitUntil(next);
    }
    service.stopping();
    return stop(output, publisher, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(commandLineArguments(argc, argv));
    switch (line.action) {
        case CommandLine::Action::help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case CommandLine::Action::version:
            std::printf("pegelblick-logger %s\n", PEGELBLICK_VERSION);
            return 0;
        case CommandLine::Action::usageError:
            std::fprintf(stderr, "%s\n%s", line.error.c_str(), usageText().c_str());
            return EXIT_USAGE;
        case CommandLine::Action::run:
            break;
    }
    // The quantity and publishing switches are checked before the board is
    // touched or a file opened.
    std::optional<Quantity> quantity;
    AlarmFileSettings alarmFile;
    if (const std::string fault = quantityFrom(line.quantity, quantity, &alarmFile); !fault.empty()) {
        reportOnStandardError(fault);
        return EXIT_UNUSABLE_SWITCH;
    }
    AlarmLimits limits;
    std::string alarmCommand;
    if (const std::string fault =
            alarmLimitsFrom(line.alarm, alarmFile, line.quantity.file.value_or(""), limits, alarmCommand);
        !fault.empty()) {
        reportOnStandardError(fault);
        return EXIT_UNUSABLE_SWITCH;
    }
    std::optional<AlarmWatch> alarms;
    if (limits.any()) alarms.emplace(limits, quantity, alarmCommand, alarmLinePrefix(), stderr);
    PublishSettings publishSettings;
    const std::string fault = publishSettingsFrom(line.publish, PublisherOrigin{"logger", machineName()},
                                                  std::getenv(PUBLISH_PASSWORD_VARIABLE), publishSettings);
    if (!fault.empty()) {
        reportOnStandardError(fault);
        return EXIT_UNUSABLE_SWITCH;
    }
    publishSettings.quantity = quantity;
    publishSettings.alarms = limits.any();
    // So is the metrics listener: a wrong address or a port in use ends the
    // program here. It serves from its own thread until the end.
    MetricsState metrics;
    std::unique_ptr<MetricsServer> metricsServer;
    if (!line.metrics.empty()) {
        std::string failure = line.metrics.size() > 1 ? "given more than once" : "";
        if (failure.empty())
            metricsServer = MetricsServer::start(line.metrics.front(), metrics, PEGELBLICK_VERSION, failure);
        if (!metricsServer) {
            std::fprintf(stderr, "pegelblick: --metrics: %s\n", failure.c_str());
            return EXIT_UNUSABLE_SWITCH;
        }
    }
    return run(line, quantity, publishSettings, metricsServer ? &metrics : nullptr, alarms);
}
