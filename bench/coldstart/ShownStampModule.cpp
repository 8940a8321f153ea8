// A GTK module for the cold-start benchmark. Loaded into a program through
// GTK_MODULES, it waits for the program's first top-level window to be mapped
// and painted, makes sure the X server has carried out that paint, writes the
// monotonic clock's time in milliseconds to the file named by
// KORVA_SHOWN_STAMP, and ends the process. Every program measured loads the
// same module in the same way, so they all stop their clock at the same point.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

bool g_drawn = false;

double MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void StampAndExit(GtkWidget* window)
{
    gdk_display_sync(gtk_widget_get_display(window));
    const double now = MonotonicMs();
    if (const char* path = std::getenv("KORVA_SHOWN_STAMP")) {
        if (std::FILE* out = std::fopen(path, "w")) {
            std::fprintf(out, "%.3f\n", now);
            std::fclose(out);
        }
    }
    _exit(0);
}

gboolean AfterDraw(GtkWidget*, cairo_t*, gpointer)
{
    g_drawn = true;
    return FALSE;
}

// The frame clock's paint phase ends with the window's content handed to the
// X server; the first one after a draw of the window is the one on screen.
void AfterPaint(GdkFrameClock*, gpointer window)
{
    if (g_drawn)
        StampAndExit(static_cast<GtkWidget*>(window));
}

gboolean OnMapEvent(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(widget) || gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_TOPLEVEL)
        return TRUE;
    g_signal_connect_after(widget, "draw", G_CALLBACK(AfterDraw), nullptr);
    g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint", G_CALLBACK(AfterPaint), widget);
    return FALSE;   // the first top-level window is the one measured
}

} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
    // Signals exist once their class does; the program creates no widget before this.
    g_type_class_ref(GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0, OnMapEvent, nullptr,
                               nullptr);
}
