// TEMPORARY until the reading cycle lands; replaced at merge.
#include "frame/MainFrame.h"
void cMainFrame::ReadAllSensors() {}
