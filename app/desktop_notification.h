// The desktop's own notifications (a notification server on Linux, a
// notification of the taskbar on Windows), for what the user must learn even
// while looking elsewhere. Showing one never waits: without a notification
// server nothing is shown, and the caller's other reports stand.
#pragma once

#include <wx/string.h>

#include <memory>

class DesktopNotifications {
public:
    DesktopNotifications();
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // A notification of an error, with a one-line summary and a body.
    void showError(const wxString& summary, const wxString& body);

private:
    struct Shown;  // what a notification on the screen needs kept
    std::unique_ptr<Shown> shown_;
};
