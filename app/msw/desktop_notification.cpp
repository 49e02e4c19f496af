// Notifications through the toolkit, which shows them as the taskbar's
// notifications. The one shown is kept until the next replaces it: the
// toolkit calls back into it until it is dismissed.
#include "desktop_notification.h"

#include <wx/notifmsg.h>

struct DesktopNotifications::Shown {
    wxNotificationMessage message;
    Shown(const wxString& summary, const wxString& body) : message(summary, body, nullptr, wxICON_ERROR) {}
    ~Shown() { message.Close(); }
};

DesktopNotifications::DesktopNotifications() = default;
DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::showError(const wxString& summary, const wxString& body) {
    shown_.reset();
    shown_ = std::make_unique<Shown>(summary, body);
    shown_->message.Show(wxNotificationMessage::Timeout_Auto);
}
