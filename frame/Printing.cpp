// Printing, print preview and screenshots of plot window 1; the about box.
#include "frame/MainFrame.h"

void cMainFrame::OnPlotAbout(wxCommandEvent&) {}
void cMainFrame::OnPlotPrint(wxCommandEvent&) {}
void cMainFrame::OnPlotPrintPreview(wxCommandEvent&) {}
void cMainFrame::OnPlotSaveScreenshot(wxCommandEvent&) {}
