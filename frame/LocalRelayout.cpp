#include "frame/LocalRelayout.h"

#include "layouts/ToolkitSizing.h"

#include <vector>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>
#include <wx/sizer.h>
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

void RelayoutAround(wxWindow* control)
{
    // A window not shown yet is measured and laid out whole when it shows.
    wxWindow* top = wxGetTopLevelParent(control);
    if (!top || !top->IsShown())
        return;
    std::vector<wxWindow*> windows;
    for (wxWindow* w = control->GetParent(); w && !w->IsTopLevel(); w = w->GetParent()) {
        // A container its layout gave a size (the notebook) needs what its
        // content needs, as a control needs its text.
        layout::MakeRoomInside(w);
        windows.push_back(w);
    }
    // Outermost first: a page can only take the size its notebook gets from
    // the panel above. Each window is laid out within the size it has now; one
    // whose size changes lays itself out again when the toolkit resizes it.
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if (!(*w)->GetSizer())
            continue;
        if (dynamic_cast<wxScrollHelperBase*>(*w))
            (*w)->FitInside();
        (*w)->Layout();
    }
    // What the window no longer holds makes it grow, as far as the screen
    // allows; the panel scrolls to the rest.
    if (!windows.empty())
        layout::GrowWindowToPanel(top, windows.back());
}
