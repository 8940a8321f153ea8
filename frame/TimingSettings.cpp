// Gate times, window-time labels, reading period and the compensation settings
// that take effect on the next conversion.
#include <algorithm>

#include "frame/Conversion.h"
#include "frame/MainFrame.h"
#include "frame/ConfigControls.h"
#include "frame/ControlUpdate.h"
#include "frame/RegisterMap.h"
#include "frame/Timing.h"

namespace {

// Formula label texts shown for the linear and lookup-table compensation modes.
const char* const kLinearFormula = "y = ax + b";
const char* const kLutFormula    = "L.U.T.";

// The record behind sensor s of the socket shown; only socket 0 has records.
int ShownRecord(int socket, int s)
{
    // Socket 0 maps s to itself; any index outside the sensor records falls back to s, so the
    // lookup never reads past g_sensor.
    const int index = 2 * socket + s;
    return index >= 0 && index < kSensorCount ? index : s;
}

} // namespace

void cMainFrame::ApplyTimingSettings()
{
    // ResolveClockKHz is given the typed text and the current clock, and its result always becomes
    // g_clockKHz; clockValid says whether the text was accepted.
    bool clockValid = false;
    g_clockKHz = ResolveClockKHz(GetSystemClkText()->GetLineText(0).ToStdString(), g_clockKHz,
                                 clockValid);
    // The status field is cleared only while it still shows the invalid-clock text, so any other
    // message there stays.
    if (!clockValid)
        SetStatusText(kInvalidClockText, 0);
    else if (GetStatusBar() && GetStatusBar()->GetStatusText(0) == kInvalidClockText)
        SetStatusText(wxEmptyString, 0);

    for (int s = 0; s < kSensorCount; ++s) {
        sSensor& rec = g_sensor[s];
        // The gate counts as external when the kWmode bit is set in that sensor's config register
        // image.
        rec.externalGate = (g_regImage[s][reg::kConfig0E] & reg::kWmode) ? 1 : 0;
        rec.gateSpinMs = GetGateTimeSpin()->GetValue();
        rec.baseGateMs = BaseGateMs(g_clockKHz);
        rec.gateMs = GateMs(rec.baseGateMs, GetWindowModeCombo(s)->GetSelection(),
                            GetWindowTimeCombo(s)->GetSelection(), rec.gateSpinMs);
    }

    // Labels are built from the shown socket's base gate, while each record's gateMs above uses
    // its own.
    const int socket = ShownSocket(GetDisplayCombo()->GetSelection());
    for (int s = 0; s < kSensorCount; ++s) {
        const double baseGateMs = g_sensor[ShownRecord(socket, s)].baseGateMs;
        wxComboBox* combo = GetWindowTimeCombo(s);
        // The selection is read before the texts change and shown again afterwards.
        const int selection = combo->GetSelection();
        // Only as many items are relabelled as the combo actually holds, up to kWindowTimeChoices.
        const int choices = std::min<int>(kWindowTimeChoices, combo->GetCount());
        for (int j = 0; j < choices; ++j)
            ShowChoiceText(combo, j, WindowTimeLabel(WindowGateMs(baseGateMs, j)));
        ShowSelection(combo, selection);
    }

    sGateSettings gates[kSensorCount];
    for (int s = 0; s < kSensorCount; ++s) {
        const sSensor& rec = g_sensor[s];
        gates[s] = {rec.populated != 0, rec.externalGate != 0, rec.gateSpinMs, rec.baseGateMs,
                    GetWindowTimeCombo(s)->GetSelection()};
    }
    // The automatic period is taken over every sensor's gate settings, so it needs all the records
    // updated in the first loop.
    g_autoPeriodMs = AutoPeriodMs(gates, kSensorCount);

    wxTextCtrl* speed = GetLogSpeedText();
    const bool autoOn = GetLogSpeedAutoCheck()->GetValue();
    speed->Enable(!autoOn);
    // Typed text is parsed only in manual mode; with auto on, ReadingPeriodMs gets 0 as the typed
    // value.
    const int32_t typed = autoOn ? 0 : ParsePeriodText(speed->GetValue().ToStdString());
    g_timerPeriodMs = ReadingPeriodMs(autoOn, g_autoPeriodMs, typed);
    const wxString period = wxString::Format("%d", g_timerPeriodMs);
    // ChangeValue writes the resolved period back without sending a text-change event, and it is
    // skipped when the text already matches.
    if (speed->GetValue() != period)
        speed->ChangeValue(period);

    for (int s = 0; s < kSensorCount; ++s) {
        sSensor& rec = g_sensor[s];
        rec.tempOffsetOn = GetThermometerCheck(s)->GetValue() ? 1 : 0;
        rec.averagingOn = GetAveragingCheck(s)->GetValue() ? 1 : 0;
        rec.compensationOn = GetCompensationCheck(s)->GetValue() ? 1 : 0;
        rec.tempOffset = GetThermometerOffsetSpin(s)->GetValue();

        const int mode = GetCompensationModeCombo(s)->GetSelection();
        // With no valid mode selected, the checkbox and offset values above are still stored, but
        // the field enabling and formula label are left as they were.
        if (mode != kCompensationLinear && mode != kCompensationLut)
            continue;
        const bool linear = mode == kCompensationLinear;
        GetLinearAText(s)->Enable(linear);
        GetLinearBText(s)->Enable(linear);
        GetLutText(s)->Enable(!linear);
        ShowLabel(GetFormulaLabel(s), linear ? kLinearFormula : kLutFormula);
    }

    // Plot y-axis names; the plot windows do not exist yet early in start-up.
    NamePlotYAxes();
}
