// TEMPORARY: stands in for the timing settings until they land; remove at merge.
#include "frame/MainFrame.h"

void cMainFrame::ApplyTimingSettings() {}
