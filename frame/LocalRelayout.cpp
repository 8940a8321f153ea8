#include "frame/LocalRelayout.h"

#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

void KeepRelayoutsInside(wxWindow* panel)
{
#ifdef __WXGTK3__
    GtkWidget* inner = panel ? panel->m_wxwindow : nullptr;
    if (!inner || !GTK_IS_CONTAINER(inner))
        return;
    // Deprecated only because GTK's own containers no longer need it; it still
    // makes the container answer its children's size requests itself.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(inner), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
#else
    (void)panel;
#endif
}
