// The conversion that ends every full register read.
#include <algorithm>

#include "common/LeadingNumber.h"
#include "frame/Conversion.h"
#include "frame/MainFrame.h"

void cMainFrame::ProcessReadings()
{
    for (int i = 0; i < kSensorCount; ++i) {
        sSensor& rec = g_sensor[i];
        if (!rec.populated)
            continue;
        DecodeRegisters(g_regImage[i], g_sensorType, rec);
        SetPlainResults(rec);
        if (rec.compensationOn)
            Compensate(i);
        UpdateAverage(rec, AverageRestarts(rec.averageStarted, g_started, g_cycleCount),
                      GetAverageWindowSpin(i)->GetValue(), GetSensitivitySpin(i)->GetValue());
    }
}

void cMainFrame::Compensate(int sensor)
{
    const int s = sensor & 1;
    sCompensationInputs in{};
    in.mode = GetCompensationModeCombo(s)->GetSelection();
    in.linearA = ParseLeadingDouble(GetLinearAText(s)->GetValue().ToStdString());
    in.linearB = ParseLeadingDouble(GetLinearBText(s)->GetValue().ToStdString());
    in.sensitivity = GetSensitivitySpin(s)->GetValue();
    // The loader never stores more rows than the table holds; the clamp keeps a
    // stray count from reading past it.
    const sLutTable table{g_lut, std::min(g_lutRows, kLutMaxRows), g_lutTempLow, g_lutTempHigh};
    CompensateSensor(g_sensor[sensor], in, table, s);
}
