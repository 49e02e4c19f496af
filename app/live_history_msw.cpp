// Windows: the history's data is not in this build yet, so nothing is kept
// and the context menu has no "Verlauf…".
#include "live_history.h"

struct LiveHistory::Parts {};

LiveHistory::LiveHistory() = default;
LiveHistory::~LiveHistory() = default;

bool LiveHistory::available() {
    return false;
}

void LiveHistory::keep(const Reading&) {}

void LiveHistory::show(wxFrame&, std::function<bool()>) {}

void LiveHistory::unitChanged() {}

wxFrame* LiveHistory::window() const {
    return nullptr;
}

std::string recordingViewFault(const std::string&) {
    return "the history is not in this build";
}

void showRecordingWindow(const std::string&) {}
