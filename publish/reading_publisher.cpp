// The publisher of publisher.h behind the window's interface, linked in.
#include "reading_publisher.h"

#include "publisher.h"

namespace {

// Adapts Publisher to the ReadingPublisher interface. The single Publisher member holds the state,
// and each override passes its call straight on to it; only the constructor translates, turning
// the flag for a stopped start into the enum that Publisher takes. Callers get the maker as a
// plain function pointer and own what it returns through the base class, whose virtual destructor
// ends the Publisher.
class MqttPublisher : public ReadingPublisher {
public:
    MqttPublisher(const PublishSettings& settings, PublisherReport report, bool samplingStopped)
        : publisher_(settings, std::move(report),
                     samplingStopped ? SamplingAtStart::stopped : SamplingAtStart::running) {}
    void hand(const Reading& reading) override { publisher_.hand(reading); }
    void samplingStopped() override { publisher_.samplingStopped(); }
    void samplingStarted() override { publisher_.samplingStarted(); }
    void setQuantity(const std::optional<Quantity>& quantity) override { publisher_.setQuantity(quantity); }
    void alarmChanged(const AlarmEvent& event) override { publisher_.alarmChanged(event); }
    void setAlarms(bool watched) override { publisher_.setAlarms(watched); }
    bool connected() const override { return publisher_.connected(); }
    const PublishSettings& settings() const override { return publisher_.settings(); }

private:
    Publisher publisher_;
};

std::unique_ptr<ReadingPublisher> makeMqttPublisher(const PublishSettings& settings, PublisherReport report,
                                                    bool samplingStopped) {
    return std::make_unique<MqttPublisher>(settings, std::move(report), samplingStopped);
}

}  // namespace

// Nothing is loaded here, so the result is never null and the failure text stays untouched.
MakePublisher publisherMaker(std::string&) {
    return &makeMqttPublisher;
}
