// Right clicks on disabled controls on GTK, caught in its capture phase.
#include "disabled_controls_menu.h"

#include <gtk/gtk.h>

namespace {

// GTK gives a button press on an insensitive widget to nobody, not even to
// its parents; only the capture phase, which runs from the window down to the
// widget before that, sees it.
void onRightPress(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer data) {
    const GdkEvent* event = gtk_gesture_get_last_event(
        GTK_GESTURE(gesture), gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture)));
    if (!event || event->type != GDK_BUTTON_PRESS) return;
    GtkWidget* target = gtk_get_event_widget(const_cast<GdkEvent*>(event));
    // Enabled controls and the window itself open the menu the toolkit's own way.
    if (!target || gtk_widget_is_sensitive(target)) return;
    auto* frame = static_cast<wxWindow*>(data);
    const wxPoint at(static_cast<int>(event->button.x_root), static_cast<int>(event->button.y_root));
    frame->CallAfter([frame, at] {
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, frame->GetId(), at);
        menu.SetEventObject(frame);
        frame->ProcessWindowEvent(menu);
    });
}

}  // namespace

void openContextMenuOnDisabledControls(wxWindow& frame) {
    GtkWidget* window = frame.GetHandle();
    GtkGesture* rightPress = gtk_gesture_multi_press_new(window);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(rightPress), GDK_BUTTON_SECONDARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(rightPress), GTK_PHASE_CAPTURE);
    g_signal_connect(rightPress, "pressed", G_CALLBACK(onRightPress), &frame);
    // The window holds the gesture and lets it go when it is destroyed.
    g_object_set_data_full(G_OBJECT(window), "pegelblick-right-press", rightPress, g_object_unref);
}
