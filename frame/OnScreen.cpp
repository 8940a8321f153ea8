#include "frame/OnScreen.h"

#include <algorithm>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

wxRect PlaceInside(const wxRect& wanted, const wxRect& area)
{
    wxRect placed(wanted.GetPosition(), wanted.GetSize());
    placed.width = std::min(placed.width, area.width);
    placed.height = std::min(placed.height, area.height);
    placed.x = std::clamp(placed.x, area.x, area.x + area.width - placed.width);
    placed.y = std::clamp(placed.y, area.y, area.y + area.height - placed.height);
    return placed;
}

bool PlaceFramedWindow(const FramedWindow* last, FramedWindow& now, bool inside)
{
    constexpr int kOpeningAttempts = 5;
    now.opened = last && last->opened;
    now.attempts = last ? last->attempts : 0;
    if (inside) {
        now.opened = true;
        return false;
    }
    if (!now.opened) {
        if (now.attempts == kOpeningAttempts)
            return false;
        ++now.attempts;
        return true;
    }
    return now.content != last->content || now.borders != last->borders;
}

namespace {

// Menus, drop-down lists and tool tips place themselves beside what opened
// them; only the program's own windows and dialogs are placed here.
GtkWindow* PlacedWindow(const GValue* params)
{
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(widget) || gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_TOPLEVEL)
        return nullptr;
    return GTK_WINDOW(widget);
}

// A window manager frames and places a window only after the window has asked
// to be mapped, which it has done when the map hook runs: what GTK reports
// then is neither where the window will be nor how large its frame.
bool WindowManagerFrames(GtkWidget* widget)
{
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (GDK_IS_X11_SCREEN(screen))
        return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"));
#endif
    (void)widget;
    return false;
}

// A window manager marks each window it manages with WM_STATE. Before that it
// has neither framed nor placed the window, even where it has told the size of
// the frame it will draw (which it may do before it manages the window), and
// where that frame would lie around the window now says nothing of where the
// window manager will put it.
bool ManagedByWindowManager(GdkWindow* window)
{
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    const bool found = gdk_property_get(window, gdk_atom_intern_static_string("WM_STATE"), GDK_NONE, 0, 2, FALSE,
                                        &type, &format, &length, &data);
    g_free(data);
    return found;
}

// The work area of the screen that holds the middle of `frame`.
bool WorkAreaAround(GtkWidget* widget, const wxRect& frame, wxRect& area)
{
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(widget),
                                                           frame.x + frame.width / 2, frame.y + frame.height / 2);
    if (!monitor)
        return false;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    area = wxRect(work.x, work.y, work.width, work.height);
    return true;
}

// Runs as a window maps, once the toolkit has given it the place and size it
// asked for, and before anything is drawn in it. GTK's file dialog is the
// reason it acts this late: it takes its size from its own settings as it
// maps, whatever the program asked for. Where nothing frames the window, the
// window is all there is to place.
gboolean PlaceOnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWindow* window = PlacedWindow(params);
    if (!window || WindowManagerFrames(GTK_WIDGET(window)))
        return TRUE;   // stays for the next window
    wxRect wanted, area;
    gtk_window_get_position(window, &wanted.x, &wanted.y);
    gtk_window_get_size(window, &wanted.width, &wanted.height);
    if (!WorkAreaAround(GTK_WIDGET(window), wanted, area))
        return TRUE;
    const wxRect placed = PlaceInside(wanted, area);
    if (placed.GetSize() != wanted.GetSize())
        gtk_window_resize(window, placed.width, placed.height);
    if (placed.GetPosition() != wanted.GetPosition())
        gtk_window_move(window, placed.x, placed.y);
    return TRUE;
}

GQuark FramingQuark()
{
    static const GQuark quark = g_quark_from_static_string("korva-framing");
    return quark;
}

// A window shown again opens again.
gboolean ForgetFraming(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    if (GtkWindow* window = PlacedWindow(params))
        g_object_set_qdata(G_OBJECT(window), FramingQuark(), nullptr);
    return TRUE;
}

// Runs each time the window manager or the toolkit has moved or sized a
// shown window. Once a window manager frames the window, the frame is what
// must lie inside the work area: title bar and borders with the window. The
// toolkit sizes some windows after they are shown, and a window manager may
// frame a window some time after. Where nothing frames the window this finds
// it where the map hook placed it, unless something has sized it since.
gboolean PlaceAsFramed(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWindow* window = PlacedWindow(params);
    if (!window || !gtk_widget_get_mapped(GTK_WIDGET(window)))
        return TRUE;
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    // The window manager gives these their size and place itself.
    constexpr auto kSizedByWindowManager =
        GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
    if (!shown || (gdk_window_get_state(shown) & kSizedByWindowManager))
        return TRUE;
    if (WindowManagerFrames(GTK_WIDGET(window)) && !ManagedByWindowManager(shown))
        return TRUE;   // a later event finds it framed and placed

    // From the X server: the event may be older than what the window manager has done since.
    GdkRectangle outer;
    gdk_window_get_frame_extents(shown, &outer);
    const wxRect frame(outer.x, outer.y, outer.width, outer.height);
    wxRect content, area;
    gdk_window_get_geometry(shown, nullptr, nullptr, &content.width, &content.height);
    gdk_window_get_origin(shown, &content.x, &content.y);
    if (!WorkAreaAround(GTK_WIDGET(window), frame, area))
        return TRUE;

    const auto* last = static_cast<FramedWindow*>(g_object_get_qdata(G_OBJECT(window), FramingQuark()));
    FramedWindow now;
    now.content = content.GetSize();
    now.borders = wxRect(content.x - frame.x, content.y - frame.y, frame.GetRight() - content.GetRight(),
                         frame.GetBottom() - content.GetBottom());
    const wxRect placed = PlaceInside(frame, area);
    const bool place = PlaceFramedWindow(last, now, placed == frame);
    g_object_set_qdata_full(G_OBJECT(window), FramingQuark(), new FramedWindow(now),
                            [](gpointer seen) { delete static_cast<FramedWindow*>(seen); });
    if (!place)
        return TRUE;
    // Straight to the window system: GTK's own resize can be undone before
    // GTK sends it, by a dialog that sizes itself again (the file dialog does,
    // whenever its file list changes). With the default gravity the window
    // manager puts the frame's top left where the window is asked to go; what
    // the frame loses in size, the window inside it loses.
    gdk_window_move_resize(shown, placed.x, placed.y, content.width - (frame.width - placed.width),
                           content.height - (frame.height - placed.height));
    return TRUE;
}

void AddEmissionHook(const char* signal, GSignalEmissionHook hook)
{
    g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, hook, nullptr, nullptr);
}

} // namespace

void KeepWindowsOnScreen()
{
    static const bool hooked = [] {
        g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));   // its signals are known once the class is
        AddEmissionHook("map", PlaceOnMap);
        AddEmissionHook("unmap", ForgetFraming);
        AddEmissionHook("configure-event", PlaceAsFramed);
        return true;
    }();
    (void)hooked;
}

void OpenAsGivenOnceFramed(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    GdkWindow* hidden = gtk_widget_get_window(widget);
    if (!hidden || gtk_widget_get_mapped(widget))
        return;   // shown at once: nothing frames it, or it was shown before
    GtkAllocation recorded;
    gtk_widget_get_allocation(widget, &recorded);
    recorded.width = gdk_window_get_width(hidden);
    recorded.height = gdk_window_get_height(hidden);
    gtk_widget_set_allocation(widget, &recorded);
}

void cScrolledPanel::FocusOnOpening(wxWindow* control)
{
    m_focused = control;
    control->SetFocus();
}

bool cScrolledPanel::ShouldScrollToChildOnFocus(wxWindow* child)
{
    const bool moved = child != m_focused.get();
    m_focused = child;
    return moved && wxScrolledWindow::ShouldScrollToChildOnFocus(child);
}
