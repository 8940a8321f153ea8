#include "frame/App.h"
#include "frame/MainFrame.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepHeapBetweenTicks()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

bool cApp::OnInit()
{
    KeepHeapBetweenTicks();
    auto* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5),
                                 wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    SetTopWindow(frame);
    frame->Show(true);
    return true;
}
