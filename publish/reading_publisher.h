// The publisher as the window uses it: each reading handed over, Start and
// Stop followed, the alarm state and the connection told. The window's program reaches it
// through publisherMaker(), which CMake chooses: linked in (Windows, the
// tests), or loaded with libmosquitto and OpenSSL from a module the first
// time --publish asks for it (the program on Linux), so that a start without
// publishing maps and relocates none of those libraries.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "alarm.h"
#include "publish_settings.h"
#include "reading.h"

class ReadingPublisher {
public:
    // Ends cleanly, as Publisher::finish() does with its default time limit.
    virtual ~ReadingPublisher() = default;
    virtual void hand(const Reading& reading) = 0;
    virtual void samplingStopped() = 0;
    virtual void samplingStarted() = 0;
    virtual void setQuantity(const std::optional<Quantity>& quantity) = 0;
    // From the GUI thread, as hand(); see Publisher::alarmChanged() and setAlarms().
    virtual void alarmChanged(const AlarmEvent& event) = 0;
    virtual void setAlarms(bool watched) = 0;
    virtual bool connected() const = 0;
    virtual const PublishSettings& settings() const = 0;
};

// One line for standard error, as Publisher::Report.
using PublisherReport = std::function<void(const std::string& line)>;
// `samplingStopped`: the window waits for its first Start, and the status says "stopped" from the start.
using MakePublisher = std::unique_ptr<ReadingPublisher> (*)(const PublishSettings& settings, PublisherReport report,
                                                            bool samplingStopped);

// What makes publishers; null, with the reason in `failure`, when it cannot
// be loaded.
MakePublisher publisherMaker(std::string& failure);
