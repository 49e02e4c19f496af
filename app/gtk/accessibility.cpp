// Accessibility on GTK: every widget reaches AT-SPI through its ATK object,
// whose role and name are set here.
#include "accessibility.h"

#include <gtk/gtk.h>

#include <cstring>

namespace {

AtkObject* accessibleOf(wxWindow& window) {
    GtkWidget* widget = window.GetHandle();
    // A multi-line text control is a scrolled window around the text view
    // that holds the text; a screen reader meets the text view.
    if (GTK_IS_SCROLLED_WINDOW(widget))
        if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(widget))) widget = inner;
    return gtk_widget_get_accessible(widget);
}

}  // namespace

void exposeStatusBar(wxStatusBar& statusBar) {
    AtkObject* accessible = accessibleOf(statusBar);
    atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
    // Named from the start: ATK announces no change when a name is set for
    // the first time, and the first text shown is a change a reader must hear.
    atk_object_set_name(accessible, statusBar.GetStatusText().utf8_str());
}

void showStatus(wxStatusBar& statusBar, const wxString& text) {
    statusBar.SetStatusText(text);
    AtkObject* accessible = accessibleOf(statusBar);
    const wxScopedCharBuffer name = text.utf8_str();
    // Every tick shows the status again; only a change is announced.
    const char* current = atk_object_get_name(accessible);
    if (!current || std::strcmp(current, name.data()) != 0) atk_object_set_name(accessible, name.data());
}

void setAccessibleName(wxWindow& control, const wxString& name) {
    atk_object_set_name(accessibleOf(control), name.utf8_str());
}
