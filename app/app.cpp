// The application: parses the command line and opens the window.
#include <wx/cmdline.h>
#include <wx/wx.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "alarm_settings.h"
#include "history_frame.h"
#include "machine_name.h"
#include "main_frame.h"
#include "publisher.h"  // reportOnStandardError(), as the publisher reports
#include "quantity_setting.h"
#include "quantity_settings.h"
#include "reading_publisher.h"
#include "recording_file.h"
#include "recording_reader.h"
#include "recording_row.h"
#include "toolkit_translations.h"

namespace {

// Exit status when the command line names a file that cannot be recorded
// into, or a publishing or quantity switch that cannot work.
constexpr int EXIT_UNUSABLE_SWITCH = 2;

// The switches that give the quantity, as the toolkit knows them.
constexpr const char* QUANTITY_SWITCHES[] = {"quantity", "unit", "calibration", "decimals", "quantity-file"};

// How often the command line gives the option `name`: the toolkit takes a
// repeated option silently, keeping one value.
int timesGiven(const wxCmdLineParser& parser, const char* name) {
    int given = 0;
    for (const wxCmdLineArg& argument : parser.GetArguments())
        if (argument.GetKind() == wxCMD_LINE_OPTION && argument.GetLongName() == name) ++given;
    return given;
}

// The quantity switches as given, a repeated one named.
QuantitySwitches quantitySwitchesOf(const wxCmdLineParser& parser) {
    QuantitySwitches switches;
    std::optional<std::string>* values[] = {&switches.name, &switches.unit, &switches.calibration, &switches.decimals,
                                            &switches.file};
    for (size_t i = 0; i < std::size(QUANTITY_SWITCHES); ++i) {
        wxString value;
        if (parser.Found(QUANTITY_SWITCHES[i], &value)) *values[i] = value.utf8_string();
        if (timesGiven(parser, QUANTITY_SWITCHES[i]) > 1) switches.repeated.push_back(QUANTITY_SWITCHES[i]);
    }
    return switches;
}

// The alarm's switches as given, the same way.
AlarmSwitches alarmSwitchesOf(const wxCmdLineParser& parser) {
    AlarmSwitches switches;
    for (const AlarmSwitch& given : ALARM_SWITCHES) {
        wxString value;
        if (parser.Found(given.name, &value)) switches.*given.value = value.utf8_string();
        if (timesGiven(parser, given.name) > 1) switches.repeated.push_back(given.name);
    }
    return switches;
}

}  // namespace

class MyApp : public wxApp {
public:
    bool OnInit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

private:
    RecordingFile m_recording;
    bool m_startSampling = false;
    bool m_unusableSwitch = false;
    std::optional<PublishSettings> m_publishSettings;  // with --publish only
    MakePublisher m_makePublisher = nullptr;           // the same
    std::optional<std::string> m_viewedRecording;      // with --view: its history instead of the window
    std::optional<Quantity> m_quantity;                // from the switches, or as saved
    AlarmLimits m_alarmLimits;                         // none configured without the alarm's switches
    std::string m_alarmCommand;                        // the program's path, empty for none
    // Outlives the window: its clean end (the last messages, "offline") waits
    // for the broker after the window has gone, not while it is on screen.
    std::unique_ptr<ReadingPublisher> m_publisher;
};

void MyApp::OnInitCmdLine(wxCmdLineParser& parser) {
    // The toolkit's --help and --verbose, then the program's own.
    wxApp::OnInitCmdLine(parser);
    parser.AddOption("", "record",
                     "record every reading while sampling runs into this CSV file (an earlier recording is continued)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddSwitch("", "start", "start sampling once the window is shown");
    parser.AddOption("", "publish",
                     "publish the readings to an MQTT broker: mqtt[s]://[USER@]HOST[:PORT]/TOPIC (the password comes "
                     "from the environment variable PEGELBLICK_MQTT_PASSWORD)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "publish-ca", "trust the certificate authorities in this PEM file instead of the system's",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "publish-interval", "seconds between two published messages (a multiple of 0.1; default 1)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "publish-id",
                     "the MQTT client id and Home Assistant id (letters, digits, '-', '_'; default: made of program, "
                     "host name and topic)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddSwitch("", "ha-discovery", "announce the sensor to Home Assistant");
    parser.AddOption("", "quantity", "the quantity shown beside volts and raw (needs --calibration or --quantity-file)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "unit", "the unit of the quantity (default: none)", wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "calibration", "volts to the quantity: two or more points VOLTS:VALUE, volts increasing",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "decimals", "decimals of the quantity (0-6; default: enough to show one converter step)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "quantity-file",
                     "read the quantity from this file (name=, unit=, decimals=, point=V:Q); switches beside it win",
                     wxCMD_LINE_VAL_STRING);
    for (const AlarmSwitch& alarm : ALARM_SWITCHES) parser.AddOption("", alarm.name, alarm.help, wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "view", "show the history of a recording (a CSV file the program wrote) instead of the window",
                     wxCMD_LINE_VAL_STRING);
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (!wxApp::OnCmdLineParsed(parser)) return false;
    wxString value;
    if (parser.Found("view", &value)) {
        // Only a history window: switches of the main window make no sense
        // with it. A file that is not a recording ends the program before
        // any window is shown.
        const std::string file = value.utf8_string();
        std::string fault;
        for (const char* other :
             {"record", "start", "publish", "publish-ca", "publish-interval", "publish-id", "ha-discovery"})
            if (parser.Found(other)) fault = std::string("--view cannot be combined with --") + other;
        for (const char* other : QUANTITY_SWITCHES)
            if (parser.Found(other)) fault = std::string("--view cannot be combined with --") + other;
        for (const AlarmSwitch& other : ALARM_SWITCHES)
            if (parser.Found(other.name)) fault = std::string("--view cannot be combined with --") + other.name;
        if (fault.empty()) {
            fault = checkRecordingHeader(file).reason;
            if (!fault.empty()) fault = (file.empty() ? std::string("--view") : file) + ": " + fault;
        }
        if (!fault.empty()) {
            reportOnStandardError(fault);
            m_unusableSwitch = true;
        }
        m_viewedRecording = file;
        return true;
    }
    m_startSampling = parser.Found("start");
    // The quantity's, the alarm's and the publishing switches are checked
    // first: a fault ends the program before a file is touched or the board
    // looked for.
    const QuantitySwitches quantity = quantitySwitchesOf(parser);
    AlarmFileSettings alarmFile;
    std::string settingFault = quantityFrom(quantity, m_quantity, &alarmFile);
    if (settingFault.empty())
        settingFault = alarmLimitsFrom(alarmSwitchesOf(parser), alarmFile, quantity.file.value_or(""), m_alarmLimits,
                                       m_alarmCommand);
    if (!settingFault.empty()) {
        reportOnStandardError(settingFault);
        m_unusableSwitch = true;
        return true;
    }
    if (!quantity.name && !quantity.unit && !quantity.calibration && !quantity.decimals && !quantity.file) {
        // The quantity set in the window at an earlier run; switches win over it for their run.
        std::string fault;
        m_quantity = loadQuantitySetting(windowConfig(), fault).quantity;
        if (!fault.empty()) reportOnStandardError("the saved quantity is not used: " + fault);
    }
    PublishSwitches publish;
    if (parser.Found("publish", &value)) publish.url = value.utf8_string();
    if (parser.Found("publish-ca", &value)) publish.caFile = value.utf8_string();
    if (parser.Found("publish-interval", &value)) publish.interval = value.utf8_string();
    if (parser.Found("publish-id", &value)) publish.id = value.utf8_string();
    // Two ids are a mistake.
    const int ids = timesGiven(parser, "publish-id");
    publish.haDiscovery = parser.Found("ha-discovery");
    PublishSettings settings;
    const std::string fault = ids > 1 ? std::string("--publish-id: given more than once")
                                      : publishSettingsFrom(publish, PublisherOrigin{"window", machineName()},
                                                            std::getenv(PUBLISH_PASSWORD_VARIABLE), settings);
    if (!fault.empty()) {
        reportOnStandardError(fault);
        m_unusableSwitch = true;
        return true;
    }
    if (publish.url) {
        // Loaded now, where publishing asks for it: without it nothing would be published.
        std::string failure;
        m_makePublisher = publisherMaker(failure);
        if (!m_makePublisher) {
            reportOnStandardError("--publish: publishing cannot be loaded: " + failure);
            m_unusableSwitch = true;
            return true;
        }
        m_publishSettings = settings;
        m_publishSettings->quantity = m_quantity;
        m_publishSettings->alarms = m_alarmLimits.any();
    }
    wxString path;
    if (parser.Found("record", &path)) {
        // Opened before any window: a file that cannot take a recording ends
        // the program, and is left as it was.
        const std::string file = path.utf8_string();
        const std::string failure = m_recording.open(file, recordingHeader(m_quantity));
        if (!failure.empty()) {
            // An empty name (--record=) is named by its switch.
            reportRecordingFailure(file.empty() ? "--record" : file, failure);
            m_unusableSwitch = true;
        }
    }
    return true;
}

bool MyApp::OnInit() {
    // Before any file is opened: beyond the file size limit a write then
    // fails and ends the recording, instead of the signal ending the program.
    letWritesBeyondTheSizeLimitFail();
    // Handles --help and --verbose; an unknown switch prints the usage and ends the program.
    if (!wxApp::OnInit()) return false;
    if (m_unusableSwitch) return true;  // OnRun ends the program without a window
    // After the command line, whose usage and errors stay as they are.
    useToolkitTranslations();
    if (m_viewedRecording) {
        // The program ends when this window closes, as with the main window.
        HistoryFrame::OpenRecording(nullptr, wxString::FromUTF8(*m_viewedRecording))->Show();
        return true;
    }
    auto* frame = new MyFrame("Pegelblick", m_quantity);
    if (m_recording.isOpen()) frame->BeginRecording(std::move(m_recording));
    if (m_alarmLimits.any()) frame->BeginAlarms(m_alarmLimits, m_alarmCommand);
    if (m_publishSettings) {
        // Until the first Start subscribers see "stopped", not a live "online";
        // with --start sampling begins at once, and "stopped" never goes out.
        // Told at construction, since the publisher may connect at once.
        m_publisher = m_makePublisher(*m_publishSettings, reportOnStandardError, !m_startSampling);
        frame->BeginPublishing(m_publisher.get());
    }
    frame->Show(true);
    // Once the window is up, as a click on Start would.
    if (m_startSampling) frame->CallAfter(&MyFrame::StartSampling);
    return true;
}

int MyApp::OnRun() {
    if (m_unusableSwitch) return EXIT_UNUSABLE_SWITCH;
    return wxApp::OnRun();
}

int MyApp::FilterEvent(wxEvent& event) {
    // The toolkit's texts are needed once the user does something: every
    // dialog of its own follows a key, a click or a command.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR_HOOK || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
        type == wxEVT_MIDDLE_DOWN || type == wxEVT_CONTEXT_MENU || type == wxEVT_BUTTON || type == wxEVT_MENU)
        loadToolkitTranslations();
    return wxApp::FilterEvent(event);
}

int MyApp::OnExit() {
    m_publisher.reset();
    return wxApp::OnExit();
}

// The entry point that starts it is the port's own (gtk/app.cpp, msw/app.cpp).
wxIMPLEMENT_APP_NO_MAIN(MyApp);
