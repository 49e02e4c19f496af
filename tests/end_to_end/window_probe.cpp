// A GTK module that lets a test driver see and operate the program's window
// from its own process. Loaded into the unchanged program through GTK's
// standard GTK_MODULES variable, the way the accessibility bridge is.
//
// Every 20 ms it runs on the program's GUI thread, between the program's own
// events: it carries out the commands appended to $WINDOW_PROBE_COMMANDS
// ("click LABEL", "select LABEL", "close", "hold" ... "go") and writes what
// a person would read off the main window to $WINDOW_PROBE_STATE whenever
// that changes:
//   status=<status bar text>  value=<value box text, line breaks as \n>
//   enabled=<labels of the enabled buttons>  selected=<label of the selected radio button>
//   client=<the client area's origin on the screen (X11 only) and its size: x,y,w,h>
//   rect.<label or "value">=<a control's place in the client area: x,y,w,h>
//   rect.status=<the status bar's place, below the client area, in its coordinates: x,y,w,h>
//   held=yes  (only while a "hold" lasts)
// It finds the controls by their kind and label through the toolkit's public
// API only.
#include <glib.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

// The two GTK calls the probe makes. GTK is loaded by the program already;
// its headers are not needed for them.
extern "C" {
void gtk_button_clicked(void* button);
void gtk_toggle_button_set_active(void* toggleButton, gboolean isActive);
}

namespace {

std::string commandsPath, statePath;
std::streamoff commandsRead = 0;
std::string lastState;

wxFrame* mainFrame() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxFrame*>(window)) return frame;
    return nullptr;
}

template <typename Control>
Control* findControl(wxWindow* parent, const wxString& label = wxString()) {
    for (wxWindow* child : parent->GetChildren()) {
        auto* control = dynamic_cast<Control*>(child);
        if (control && (label.empty() || control->GetLabel() == label)) return control;
        if (Control* inner = findControl<Control>(child, label)) return inner;
    }
    return nullptr;
}

std::string escaped(const wxString& text) {
    std::string out;
    for (char c : text.ToStdString()) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Operates a control the way a click does: through GTK, so that the
// toolkit delivers the same events to the program.
void carryOut(wxFrame* frame, const std::string& command) {
    if (command == "close") {
        frame->Close();
    } else if (command.rfind("click ", 0) == 0) {
        if (auto* button = findControl<wxButton>(frame, command.substr(6))) gtk_button_clicked(button->GetHandle());
    } else if (command.rfind("select ", 0) == 0) {
        if (auto* radio = findControl<wxRadioButton>(frame, command.substr(7)))
            gtk_toggle_button_set_active(radio->GetHandle(), TRUE);
    }
}

std::string placeText(const wxRect& rect) {
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
           std::to_string(rect.height);
}

std::string placesOf(wxFrame* frame) {
    std::string places =
        "client=" + placeText(wxRect(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize())) + "\n";
    if (auto* value = findControl<wxTextCtrl>(frame)) places += "rect.value=" + placeText(value->GetRect()) + "\n";
    for (const char* label : {"Start", "Stop"})
        if (auto* button = findControl<wxButton>(frame, label))
            places += std::string("rect.") + label + "=" + placeText(button->GetRect()) + "\n";
    for (const char* label : {"Spannung", "10Bit-Wert"})
        if (auto* radio = findControl<wxRadioButton>(frame, label))
            places += std::string("rect.") + label + "=" + placeText(radio->GetRect()) + "\n";
    if (wxStatusBar* status = frame->GetStatusBar())
        places +=
            "rect.status=" + placeText(wxRect(frame->ScreenToClient(status->GetScreenPosition()), status->GetSize())) +
            "\n";
    return places;
}

std::string describe(wxFrame* frame) {
    std::string state = placesOf(frame);
    if (wxStatusBar* status = frame->GetStatusBar()) state += "status=" + escaped(status->GetStatusText(0)) + "\n";
    if (auto* value = findControl<wxTextCtrl>(frame)) state += "value=" + escaped(value->GetValue()) + "\n";
    state += "enabled=";
    for (const char* label : {"Start", "Stop"}) {
        auto* button = findControl<wxButton>(frame, label);
        if (button && button->IsEnabled()) state += std::string(label) + " ";
    }
    state += "\nselected=";
    for (const char* label : {"Spannung", "10Bit-Wert"}) {
        auto* radio = findControl<wxRadioButton>(frame, label);
        if (radio && radio->GetValue()) state += label;
    }
    return state + "\n";
}

void publish(const std::string& state) {
    if (state == lastState) return;
    lastState = state;
    const std::string temporary = statePath + ".new";
    std::ofstream(temporary) << state;
    std::rename(temporary.c_str(), statePath.c_str());
}

// The next complete command line not yet carried out, if there is one.
bool nextCommand(std::string& line) {
    std::ifstream commands(commandsPath);
    commands.seekg(commandsRead);
    if (!std::getline(commands, line) || commands.eof()) return false;
    commandsRead = commands.tellg();
    return true;
}

// Whether the driver has appended anything after the last command read.
bool commandWaiting() {
    std::ifstream commands(commandsPath, std::ios::ate);
    return commands && commands.tellg() > commandsRead;
}

// Keeps the GUI thread, and with it the program's timer, standing until the
// driver appends its next command ("go" asks for nothing else): whatever
// the driver changes meanwhile falls between two ticks, never inside one.
void holdForNextCommand(wxFrame* frame) {
    publish(describe(frame) + "held=yes\n");
    while (!commandWaiting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

gboolean poll(gpointer) {
    wxFrame* frame = mainFrame();
    if (!frame || frame->IsBeingDeleted()) return G_SOURCE_CONTINUE;

    for (std::string line; nextCommand(line);) {
        if (line == "hold") {
            holdForNextCommand(frame);
            continue;
        }
        carryOut(frame, line);
        if (line == "close") return G_SOURCE_REMOVE;
    }
    publish(describe(frame));
    return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void gtk_module_init(gint*, gchar***) {
    const char* commands = std::getenv("WINDOW_PROBE_COMMANDS");
    const char* state = std::getenv("WINDOW_PROBE_STATE");
    if (!commands || !state) return;
    commandsPath = commands;
    statePath = state;
    g_timeout_add(20, poll, nullptr);
}
