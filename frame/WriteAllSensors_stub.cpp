// TEMPORARY: stands in for the reading cycle's configuration write until it
// lands; remove at merge.
#include "frame/MainFrame.h"

void cMainFrame::WriteAllSensors() {}
