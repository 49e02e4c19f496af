// The application: parses the command line and opens the window.
#include <wx/cmdline.h>
#include <wx/wx.h>

#include "main_frame.h"
#include "recording_file.h"
#include "toolkit_translations.h"

namespace {

// Exit status when the command line names a file that cannot be recorded into.
constexpr int EXIT_UNUSABLE_FILE = 2;

}  // namespace

class MyApp : public wxApp {
public:
    bool OnInit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    int OnRun() override;

private:
    RecordingFile m_recording;
    bool m_startSampling = false;
    bool m_unusableFile = false;
};

void MyApp::OnInitCmdLine(wxCmdLineParser& parser) {
    // The toolkit's --help and --verbose, then the program's own.
    wxApp::OnInitCmdLine(parser);
    parser.AddOption("", "record",
                     "record every reading while sampling runs into this CSV file (an earlier recording is continued)",
                     wxCMD_LINE_VAL_STRING);
    parser.AddSwitch("", "start", "start sampling once the window is shown");
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (!wxApp::OnCmdLineParsed(parser)) return false;
    m_startSampling = parser.Found("start");
    wxString path;
    if (parser.Found("record", &path)) {
        // Opened before any window: a file that cannot take a recording ends
        // the program, and is left as it was.
        const std::string file = path.utf8_string();
        const std::string failure = m_recording.open(file);
        if (!failure.empty()) {
            // An empty name (--record=) is named by its switch.
            reportRecordingFailure(file.empty() ? "--record" : file, failure);
            m_unusableFile = true;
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
    if (m_unusableFile) return true;  // OnRun ends the program without a window
    // After the command line, whose usage and errors stay as they are.
    useToolkitTranslations();
    auto* frame = new MyFrame("Pegelblick");
    if (m_recording.isOpen()) frame->BeginRecording(std::move(m_recording));
    frame->Show(true);
    // Once the window is up, as a click on Start would.
    if (m_startSampling) frame->CallAfter(&MyFrame::StartSampling);
    return true;
}

int MyApp::OnRun() {
    if (m_unusableFile) return EXIT_UNUSABLE_FILE;
    return wxApp::OnRun();
}

// The entry point that starts it is the port's own (app_gtk.cpp, app_msw.cpp).
wxIMPLEMENT_APP_NO_MAIN(MyApp);
