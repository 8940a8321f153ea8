#include "frame/OnScreen.h"

#include <algorithm>
#include <gtk/gtk.h>

wxRect PlaceInside(const wxRect& wanted, const wxRect& area)
{
    wxRect placed(wanted.GetPosition(), wanted.GetSize());
    placed.width = std::min(placed.width, area.width);
    placed.height = std::min(placed.height, area.height);
    placed.x = std::clamp(placed.x, area.x, area.x + area.width - placed.width);
    placed.y = std::clamp(placed.y, area.y, area.y + area.height - placed.height);
    return placed;
}

namespace {

// Runs as a window maps, once the toolkit has given it the place and size it
// asked for, and before anything is drawn in it. GTK's file dialog is the
// reason it acts this late: it takes its size from its own settings as it
// maps, whatever the program asked for.
gboolean PlaceOnScreen(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(widget))
        return TRUE;
    GtkWindow* window = GTK_WINDOW(widget);
    // Menus, drop-down lists and tool tips place themselves beside what opened them.
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
        return TRUE;
    wxRect wanted;
    gtk_window_get_position(window, &wanted.x, &wanted.y);
    gtk_window_get_size(window, &wanted.width, &wanted.height);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(widget),
                                                           wanted.x + wanted.width / 2,
                                                           wanted.y + wanted.height / 2);
    if (!monitor)
        return TRUE;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    const wxRect placed = PlaceInside(wanted, wxRect(work.x, work.y, work.width, work.height));
    if (placed.GetSize() != wanted.GetSize())
        gtk_window_resize(window, placed.width, placed.height);
    if (placed.GetPosition() != wanted.GetPosition())
        gtk_window_move(window, placed.x, placed.y);
    return TRUE;   // stays for the next window
}

} // namespace

void KeepWindowsOnScreen()
{
    static const gulong hook = [] {
        g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));   // "map" is known once the class is
        return g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, PlaceOnScreen, nullptr,
                                          nullptr);
    }();
    (void)hook;
}
