// Serial-number proposal and zapping.
#include "frame/MainFrame.h"

void cMainFrame::OnManualSelection(wxCommandEvent&) {}
void cMainFrame::OnProposeSn(wxCommandEvent&) {}
void cMainFrame::OnProgramZap(wxCommandEvent&) {}
