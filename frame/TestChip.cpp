// Test-chip charge sequences.
#include "frame/MainFrame.h"

void cMainFrame::OnStart1to15(wxCommandEvent&) {}
void cMainFrame::OnStart0(wxCommandEvent&) {}
