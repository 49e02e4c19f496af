// Notifications through the toolkit, which shows them as the taskbar's
// notifications. The one shown is kept until the next replaces it: the
// toolkit calls back into it until it is dismissed.
#include "desktop_notification.h"

#include <wx/notifmsg.h>

struct DesktopNotifications::Shown {
    wxNotificationMessage message;
    Shown(const wxString& summary, const wxString& body, int icon) : message(summary, body, nullptr, icon) {}
    ~Shown() { message.Close(); }
};

DesktopNotifications::DesktopNotifications() = default;
DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::showError(const wxString& summary, const wxString& body) {
    shown_.reset();
    shown_ = std::make_unique<Shown>(summary, body, wxICON_ERROR);
    shown_->message.Show(wxNotificationMessage::Timeout_Auto);
}

void DesktopNotifications::showNotice(const wxString& summary, const wxString& body, bool lasting) {
    shown_.reset();
    shown_ = std::make_unique<Shown>(summary, body, lasting ? wxICON_WARNING : wxICON_INFORMATION);
    shown_->message.Show(lasting ? wxNotificationMessage::Timeout_Never : wxNotificationMessage::Timeout_Auto);
}
