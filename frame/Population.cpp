// Population selection window.
#include "frame/MainFrame.h"

void cMainFrame::OnProposePopulation(wxCommandEvent&) {}
void cMainFrame::OnPopulationOk(wxCommandEvent&) {}
