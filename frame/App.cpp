#include "frame/App.h"
#include "frame/MainFrame.h"

bool cApp::OnInit()
{
    auto* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5),
                                 wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    SetTopWindow(frame);
    frame->Show(true);
    return true;
}
