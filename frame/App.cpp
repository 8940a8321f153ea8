#include "frame/App.h"
#include "frame/MainFrame.h"

#include <cstdlib>
#include <wx/event.h>
#include <wx/window.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void SetLoopDefaults()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
}

void AskForUpdateEvents(wxWindow* window)
{
    window->SetExtraStyle(window->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    for (wxWindow* child : window->GetChildren())
        AskForUpdateEvents(child);
}

bool cApp::OnInit()
{
    SetLoopDefaults();
    auto* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5),
                                 wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    SetTopWindow(frame);
    frame->Show(true);
    return true;
}

void SetToolkitDefaults()
{
    // GDK opens the display with a probe of the GL stack, loading the GL driver,
    // to choose visuals for GL drawing. Nothing here draws with GL, and the probe
    // is the larger part of the toolkit's start.
    setenv("GDK_GL", "disable", 0);
}
