// The default limits into the measurement state, and the Factory menu's
// validation items.
#include "frame/MainFrame.h"
#include "production/Limits.h"

void cMainFrame::LoadLimits()
{
    const sDefaultLimits limits = DefaultLimits(g_sensorType);
    g_limRefLow   = limits.refLowHz;
    g_limRefHigh  = limits.refHighHz;
    g_lutTempLow  = limits.lutTempLowC;
    g_lutTempHigh = limits.lutTempHighC;
}

// "Validate sample", "Validate RTC" and "Validate TC" are placeholders in the
// Factory menu: they are routed here so that choosing them is harmless.
void cMainFrame::OnValidate(wxCommandEvent&)
{
}
