// TEMPORARY until the default limits land; replaced at merge.
#include "frame/MainFrame.h"
void cMainFrame::LoadLimits()
{
    const bool krv31a = g_sensorType == SENSOR_KRV31A;
    g_limRefLow = krv31a ? 65000.0 : 35000.0;
    g_limRefHigh = krv31a ? 108000.0 : 60000.0;
    g_lutTempLow = 10;
    g_lutTempHigh = 70;
}
