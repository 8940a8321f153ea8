// Consistency checks of every reading tick.
#include "frame/Consistency.h"

#include <cmath>
#include <limits>
#include <wx/string.h>

#include "frame/ControlUpdate.h"
#include "frame/MainFrame.h"
#include "layouts/ToolkitSizing.h"
#include "production/Limits.h"

bool SerialPairFails(int sensor, uint32_t serial0, uint32_t serial1)
{
    if (sensor == 0)
        return serial0 != serial1 - 1u || (serial0 & 1u) != 0;
    return serial1 != serial0 + 1u || (serial1 & 1u) == 0;
}

bool ReferenceOutside(double fref, double low, double high)
{
    return !(fref >= low && fref <= high);
}

int LimitForMessage(double limit)
{
    if (std::isnan(limit))
        return 0;
    const double truncated = std::trunc(limit);
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(truncated);
}

std::string ReferenceWarningText(double low, double high)
{
    return wxString::Format(kReferenceWarningFormat, LimitForMessage(low), LimitForMessage(high))
        .ToStdString();
}

sConsistencyLabels JudgeConsistency(const sSensor (&sensors)[kSensorCount],
                                    double limRefLow, double limRefHigh)
{
    sConsistencyLabels labels{{kSerialOkText, false},
                              {kReferenceOkText, false},
                              {kCountersOkText, false}};
    bool serialWarning = false;
    bool referenceWarning = false;
    bool overflowWarning = false;

    for (int s = 0; s < kSensorCount; ++s) {
        const sSensor& sensor = sensors[s];
        if (!sensor.populated)
            continue;
        if (SerialPairFails(s, sensors[0].serialNumber, sensors[1].serialNumber))
            serialWarning = true;
        if (ReferenceOutside(sensor.fref, limRefLow, limRefHigh))
            referenceWarning = true;
        if (sensor.refOverflow || sensor.sensOverflow)
            overflowWarning = true;
        // A populated sensor blanks the reference label; only a warning fills it again.
        labels.reference = {"", true};
    }

    if (serialWarning)
        labels.serial = {kSerialWarningText, true};
    if (overflowWarning)
        labels.counters = {kCountersWarningText, true};
    if (referenceWarning)
        labels.reference = {ReferenceWarningText(limRefLow, limRefHigh), true};
    return labels;
}

namespace {

void ShowStatus(wxStaticText* label, const sStatusText& status)
{
    ShowLabel(label, status.text);
    ShowForeground(label, status.red ? *wxRED : *wxGREEN, false);
}

} // namespace

void cMainFrame::CheckConsistency()
{
    const sConsistencyLabels labels = JudgeConsistency(g_sensor, g_limRefLow, g_limRefHigh);
    ShowStatus(GetSerialStatusLabel(), labels.serial);
    ShowStatus(GetReferenceStatusLabel(), labels.reference);
    ShowStatus(GetCounterStatusLabel(), labels.counters);
}

void cMainFrame::ReserveStatusRoom()
{
    // The reference warning names the limits of the kind detected, which a
    // reconnection can change.
    std::vector<wxString> reference = {kReferenceOkText, wxEmptyString};
    for (uint8_t kind : {SENSOR_QLM, SENSOR_KRV21A, SENSOR_KRV31A, SENSOR_PX4410, SENSOR_UNKNOWN}) {
        const sDefaultLimits limits = DefaultLimits(kind);
        reference.push_back(ReferenceWarningText(limits.refLowHz, limits.refHighHz));
    }
    layout::ReserveRoomFor(GetSerialStatusLabel(), {kSerialOkText, kSerialWarningText});
    layout::ReserveRoomFor(GetReferenceStatusLabel(), std::move(reference));
    layout::ReserveRoomFor(GetCounterStatusLabel(), {kCountersOkText, kCountersWarningText});
    layout::ReserveRoomFor(GetSpiStatusLabel(), {kSpiOkText, kSpiErrorText});
}
