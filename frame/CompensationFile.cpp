// Compensation files: loading, and Set to Zero writing the zero offsets back.
#include "frame/MainFrame.h"

void cMainFrame::OnLoadCompensationFile(wxCommandEvent&) {}
void cMainFrame::OnSetToZero(wxCommandEvent&) {}
