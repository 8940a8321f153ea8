// Recharge buttons: Auto target, Charge all, Force all.
#include "frame/MainFrame.h"

void cMainFrame::OnAutoTarget(wxCommandEvent&) {}
void cMainFrame::OnChargeAll(wxCommandEvent&) {}
void cMainFrame::OnForceAll(wxCommandEvent&) {}
