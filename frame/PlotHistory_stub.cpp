// TEMPORARY: stands in for the plot history until it lands; remove at merge.
#include "frame/MainFrame.h"

void cMainFrame::ResetPlotHistory() {}
