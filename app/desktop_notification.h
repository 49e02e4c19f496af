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
    // A notification of something to notice that is no error: a `lasting`
    // one stays until the user dismisses it (an alarm that trips), others
    // go by themselves (one that clears).
    void showNotice(const wxString& summary, const wxString& body, bool lasting);

private:
    struct Shown;  // what a notification on the screen needs kept
    std::unique_ptr<Shown> shown_;
};
