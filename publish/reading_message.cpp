#include "reading_message.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "alarm_text.h"
#include "recording_row.h"
#include "value_text.h"

void IntervalSummary::Statistics::add(double x, bool first) {
    minimum = first ? x : std::min(minimum, x);
    maximum = first ? x : std::max(maximum, x);
    sum += x;
}

void IntervalSummary::add(const Reading& reading) {
    newest_ = reading;
    if (reading.state != ReadingState::ok) return;
    volts_.add(voltsFromRaw(reading.raw), count_ == 0);
    // Each reading's own value: where the calibration bends, the value of
    // the mean volts is not the mean value.
    if (quantity_) value_.add(quantityOfRaw(*quantity_, reading.raw), count_ == 0);
    ++count_;
}

void IntervalSummary::clear() {
    *this = IntervalSummary{std::move(quantity_)};
}

std::string IntervalSummary::readingJson() const {
    if (!newest_) return {};
    const Reading& reading = *newest_;
    const bool ok = reading.state == ReadingState::ok;
    std::string json = "{\"time\":\"" + localIsoTimestamp(reading.time) + "\"";
    json += std::string(",\"state\":\"") + stateName(reading.state) + "\"";
    json += ",\"raw\":" + (ok ? std::to_string(reading.raw) : std::string("null"));
    json += ",\"volts\":" + (ok ? voltsNumber(levelOfRaw(reading.raw)) : std::string("null"));
    if (count_ > 0) {
        json += ",\"min\":" + fixedText(volts_.minimum, 3) + ",\"max\":" + fixedText(volts_.maximum, 3) +
                ",\"mean\":" + fixedText(volts_.sum / count_, 3);
    } else {
        json += ",\"min\":null,\"max\":null,\"mean\":null";
    }
    json += ",\"count\":" + std::to_string(count_);
    if (quantity_) {
        const auto number = [&](double value) { return quantityNumber(value, quantity_->decimals); };
        json += ",\"quantity\":" + jsonString(quantity_->name) + ",\"unit\":" + jsonString(quantity_->unit);
        json += ",\"value\":" + valueText().value_or("null");
        if (count_ > 0)
            json += ",\"value_min\":" + number(value_.minimum) + ",\"value_max\":" + number(value_.maximum) +
                    ",\"value_mean\":" + number(value_.sum / count_);
        else
            json += ",\"value_min\":null,\"value_max\":null,\"value_mean\":null";
    }
    return json + "}";
}

std::optional<std::string> IntervalSummary::voltsText() const {
    if (!newest_ || newest_->state != ReadingState::ok) return std::nullopt;
    return voltsNumber(levelOfRaw(newest_->raw));
}

std::optional<std::string> IntervalSummary::valueText() const {
    if (!quantity_ || !newest_ || newest_->state != ReadingState::ok) return std::nullopt;
    return quantityNumberOfReading(*quantity_, *newest_);
}

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

std::string discoveryTopic(const PublishSettings& settings) {
    return "homeassistant/sensor/" + settings.id + "/config";
}

int expireAfterSeconds(double intervalSeconds) {
    // Three intervals: one late or lost message does not make the value
    // unavailable. At least ten seconds: the first reconnects after a short
    // drop of the connection (1 s, 2 s, 4 s) fit in before it does.
    return std::max(10, static_cast<int>(std::ceil(3 * intervalSeconds - 1e-9)));
}

std::string alarmJson(const AlarmEvent& event, const std::optional<Quantity>& quantity) {
    const AlarmUnit unit = alarmUnitOf(quantity);
    // Only high and low have a limit that is beyond; normal, also when it
    // clears an alarm, and fault say their state alone.
    const bool beyond = event.state == AlarmState::high || event.state == AlarmState::low;
    const auto number = [&](const std::optional<double>& x) {
        return beyond && x ? alarmNumber(*x, unit) : std::string("null");
    };
    return std::string("{\"state\":\"") + alarmStateName(event.state) + "\",\"since\":\"" +
           localIsoTimestamp(event.time) + "\",\"value\":" + number(event.value) + ",\"limit\":" + number(event.limit) +
           "}";
}

namespace {

// What every entity of the device shares: its availability and the device.
std::string availabilityAndDevice(const PublishSettings& settings, const std::string& uniqueId) {
    return ",\"availability_topic\":" + jsonString(settings.topic + "/status") +
           // Home Assistant ignores a status that is neither of its two
           // payloads: the window's "stopped" is mapped to "offline".
           ",\"availability_template\":\"{{ 'online' if value == 'online' else 'offline' }}\""
           ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"" +
           ",\"unique_id\":" + jsonString(uniqueId) + ",\"device\":{\"identifiers\":[" + jsonString(settings.id) +
           "],\"name\":" + jsonString("Pegelblick " + settings.machine) +
           ",\"manufacturer\":\"Pegelblick\",\"model\":\"Pegelblick\"}}";
}

// One sensor of the device: what differs between the volts and the quantity.
struct SensorConfig {
    std::string name, id, valueTemplate, unit, deviceClass;
};

std::string sensorConfig(const PublishSettings& settings, const SensorConfig& sensor) {
    std::string json = "{\"name\":" + jsonString(sensor.name) +
                       ",\"state_topic\":" + jsonString(settings.topic + "/reading") +
                       ",\"value_template\":" + jsonString(sensor.valueTemplate);
    if (!sensor.unit.empty()) json += ",\"unit_of_measurement\":" + jsonString(sensor.unit);
    if (!sensor.deviceClass.empty()) json += ",\"device_class\":" + jsonString(sensor.deviceClass);
    return json +
           ",\"state_class\":\"measurement\""
           ",\"expire_after\":" +
           std::to_string(expireAfterSeconds(settings.intervalSeconds)) + availabilityAndDevice(settings, sensor.id);
}

// The other entities: the device's id and a suffix, which an id (letters, digits, '-', '_') may end in.
constexpr const char* QUANTITY_SENSOR_SUFFIX = "_value";
constexpr const char* ALARM_SENSOR_SUFFIX = "_alarm";

}  // namespace

std::string discoveryConfig(const PublishSettings& settings) {
    return sensorConfig(settings, {"Pegel " + settings.topic, settings.id, "{{ value_json.volts }}", "V", "voltage"});
}

std::string quantityDiscoveryTopic(const PublishSettings& settings) {
    return "homeassistant/sensor/" + settings.id + QUANTITY_SENSOR_SUFFIX + "/config";
}

std::string quantityDiscoveryConfig(const PublishSettings& settings) {
    const Quantity& quantity = *settings.quantity;
    return sensorConfig(settings, {quantity.name + " " + settings.topic, settings.id + QUANTITY_SENSOR_SUFFIX,
                                   "{{ value_json.value }}", quantity.unit, homeAssistantDeviceClass(quantity.unit)});
}

std::string alarmDiscoveryTopic(const PublishSettings& settings) {
    return "homeassistant/binary_sensor/" + settings.id + ALARM_SENSOR_SUFFIX + "/config";
}

std::string alarmDiscoveryConfig(const PublishSettings& settings) {
    const std::string alarmTopic = jsonString(settings.topic + "/alarm");
    // No expire_after: the state comes only when it changes, retained.
    return "{\"name\":" + jsonString("Alarm " + settings.topic) + ",\"state_topic\":" + alarmTopic +
           ",\"value_template\":\"{{ 'ON' if value_json.state != 'normal' else 'OFF' }}\""
           ",\"payload_on\":\"ON\",\"payload_off\":\"OFF\",\"device_class\":\"problem\""
           ",\"json_attributes_topic\":" +
           alarmTopic + availabilityAndDevice(settings, settings.id + ALARM_SENSOR_SUFFIX);
}

std::string homeAssistantDeviceClass(const std::string& unit) {
    // Only classes whose readings are a measurement at a moment, with the
    // units Home Assistant lists for them spelled as it spells them. "%" is
    // left out: a fill level and a humidity share it.
    static const struct {
        const char* deviceClass;
        std::initializer_list<const char*> units;
    } classes[] = {
        {"temperature", {"°C", "°F", "K"}},
        {"pressure", {"Pa", "hPa", "kPa", "MPa", "mbar", "cbar", "bar", "mmHg", "inHg", "psi"}},
        {"distance", {"mm", "cm", "m", "km", "in", "ft", "yd", "mi"}},
        {"volume_storage", {"mL", "L", "m³", "ft³", "gal"}},
        {"voltage", {"mV", "V"}},
        {"current", {"mA", "A"}},
        {"power", {"W", "kW"}},
        {"frequency", {"Hz", "kHz", "MHz"}},
        {"weight", {"mg", "g", "kg", "oz", "lb"}},
        {"illuminance", {"lx"}},
    };
    for (const auto& c : classes)
        for (const char* listed : c.units)
            if (unit == listed) return c.deviceClass;
    return "";
}
