#include "production/Limits.h"

#include "frame/MainFrame.h"

sDefaultLimits DefaultLimits(uint8_t sensorType)
{
    if (sensorType == SENSOR_KRV31A)
        return {kKrv31aRefLowHz, kKrv31aRefHighHz, kLutTempLowC, kLutTempHighC};
    return {kKrv21aRefLowHz, kKrv21aRefHighHz, kLutTempLowC, kLutTempHighC};
}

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
