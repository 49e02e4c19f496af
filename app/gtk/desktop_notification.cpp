// Notifications through the desktop's notification server on the session
// bus, asked asynchronously: the toolkit's own way (libnotify) waits on the
// bus in the GUI thread, for as long as 25 s when a server is slow to start.
#include "desktop_notification.h"

#include <gio/gio.h>

#include <string>

namespace {

constexpr const char* SERVER = "org.freedesktop.Notifications";
constexpr const char* SERVER_PATH = "/org/freedesktop/Notifications";
constexpr unsigned char URGENCY_NORMAL = 1;
constexpr unsigned char URGENCY_CRITICAL = 2;  // stays until the user dismisses it

struct Notification {
    std::string summary, body;
    unsigned char urgency;
};

void onNotified(GObject* bus, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)) g_variant_unref(reply);
    // No server on the bus: nothing to show it, and nothing else to do.
    g_clear_error(&error);
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Notification> notification(static_cast<Notification*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        g_clear_error(&error);  // no session bus, no desktop to notify
        return;
    }
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(notification->urgency));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(PEGELBLICK_APP_ID));
    g_dbus_connection_call(
        bus, SERVER, SERVER_PATH, SERVER, "Notify",
        g_variant_new("(susssasa{sv}i)", "Pegelblick", 0u, "pegelblick", notification->summary.c_str(),
                      notification->body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onNotified, nullptr);
    g_object_unref(bus);
}

}  // namespace

struct DesktopNotifications::Shown {};

DesktopNotifications::DesktopNotifications() = default;
DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::showError(const wxString& summary, const wxString& body) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus,
              new Notification{summary.utf8_string(), body.utf8_string(), URGENCY_CRITICAL});
}

void DesktopNotifications::showNotice(const wxString& summary, const wxString& body, bool lasting) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus,
              new Notification{summary.utf8_string(), body.utf8_string(), lasting ? URGENCY_CRITICAL : URGENCY_NORMAL});
}
