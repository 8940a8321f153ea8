// TEMPORARY: members whose code lands from other branches.
#include "frame/MainFrame.h"
void cMainFrame::CheckConsistency() {}
void cMainFrame::UpdatePlots() {}
void cMainFrame::OnPlotFit(wxCommandEvent&) {}
void cMainFrame::OnPlotToggleTicks(wxCommandEvent&) {}
void cMainFrame::OnPlotShowScrollbars(wxCommandEvent&) {}
void cMainFrame::OnPlotShowInfoBox(wxCommandEvent&) {}
void cMainFrame::OnPlotShowSensor1(wxCommandEvent&) {}
void cMainFrame::OnPlotShowReference1(wxCommandEvent&) {}
void cMainFrame::OnPlotShowDiff1(wxCommandEvent&) {}
void cMainFrame::OnPlotShowAverage(wxCommandEvent&) {}
void cMainFrame::OnPlotShowSensor2(wxCommandEvent&) {}
void cMainFrame::OnPlotShowReference2(wxCommandEvent&) {}
void cMainFrame::OnPlotShowDiff2(wxCommandEvent&) {}
void cMainFrame::OnShowPlotCheck(wxCommandEvent&) {}
void cMainFrame::OnClearPlots(wxCommandEvent&) {}
