// Brings the screen in line with the register images and the sensor records.

#include "frame/ConfigControls.h"
#include "frame/ControlUpdate.h"
#include "frame/DisplayRules.h"
#include "frame/MainFrame.h"
#include "frame/RegisterMap.h"

namespace {

wxColour ToColour(eUiColour colour)
{
    switch (colour) {
    case eUiColour::Black:     return *wxBLACK;
    case eUiColour::White:     return *wxWHITE;
    case eUiColour::Green:     return *wxGREEN;
    case eUiColour::Red:       return *wxRED;
    case eUiColour::Blue:      return *wxBLUE;
    case eUiColour::LightGrey: return *wxLIGHT_GREY;
    }
    return *wxBLACK;
}

void SetTextColour(wxWindow* control, eUiColour colour)
{
    ShowForeground(control, ToColour(colour), true);
}

// An explicit colour replaces the theme's in every state, so a disabled control
// painted black would look active; while disabled it keeps the theme's look.
void SetEnabledTextColour(wxWindow* control, eUiColour colour)
{
    if (control->IsEnabled()) {
        SetTextColour(control, colour);
    } else if (control->UseForegroundColour()) {
        control->SetForegroundColour(wxNullColour);
        control->Refresh();
    }
}

void SetBackground(wxWindow* control, eUiColour colour)
{
    ShowBackground(control, ToColour(colour));
}

int FieldOf(uint8_t byte, uint8_t mask)
{
    return (byte & mask) >> MaskShift(mask);
}

void ShowConfiguration(cMainFrame& frame, const sConfigTable& table, int i,
                       const sRegImage& image, const sSensor& record)
{
    ConfigValues values = GatherConfigValues(frame, table, i);
    UnpackConfig(table, image, values);
    ShowConfigValues(frame, table, i, values);

    const int tdiv = FieldOf(image[reg::kConfig0B], table.tdivMask);
    const int target = FieldOf(image[reg::kTarget], table.rechargeMask);
    const int threshold = FieldOf(image[reg::kThreshold], table.rechargeMask);
    const double targetHz = RechargeHz(table, target, tdiv, record.gateMs);
    const double thresholdHz = RechargeHz(table, threshold, tdiv, record.gateMs);
    ShowLabel(frame.GetTargetHzLabel(i), HzLabel(targetHz));
    ShowLabel(frame.GetThresholdHzLabel(i), HzLabel(thresholdHz));

    // The register fields count units of the sensor's own counter, so the
    // gauge compares the sensor frequency with them only once they are in Hz.
    const sGaugeSetting gauge = ChargeGauge(targetHz, thresholdHz, record.fsens);
    ShowGauge(frame.GetChargeGauge(i), gauge.range, gauge.value);

    if (table.forcechRule)
        frame.GetForcechCheck(i)->Enable(ForcechEnabled(frame.GetChargeModeCombo(i)->GetSelection(),
                                                        frame.GetKrv21aDanfgCheck(i)->GetValue()));

    const bool counter = CounterWindowMode(frame.GetWindowModeCombo(i)->GetSelection());
    frame.GetWindowTimeCombo(i)->Enable(counter);
    frame.GetSystemClkText()->Enable(counter);
    frame.GetGateTimeSpin()->Enable(!counter);
}

void ShowReadouts(cMainFrame& frame, int i, const sSensor& record)
{
    const eUiColour sensColour =
        ReadoutColour(record.sensCountValid, record.sensOverflow, record.sensSignatureError);
    for (wxStaticText* label : {frame.GetSensorHzLabel(i), frame.GetSensorCountsLabel(i)})
        SetTextColour(label, sensColour);
    ShowLabel(frame.GetSensorHzLabel(i), ReadoutText(record.fsens));
    ShowLabel(frame.GetSensorCountsLabel(i), ReadoutText(record.sensCounts));

    const eUiColour refColour =
        ReadoutColour(record.refCountValid, record.refOverflow, record.refSignatureError);
    for (wxStaticText* label : {frame.GetReferenceHzLabel(i), frame.GetReferenceCountsLabel(i)})
        SetTextColour(label, refColour);
    ShowLabel(frame.GetReferenceHzLabel(i), ReadoutText(record.fref));
    ShowLabel(frame.GetReferenceCountsLabel(i), ReadoutText(record.refCounts));

    wxStaticText* temperature = frame.GetTemperatureLabel(i);
    ShowLabel(temperature, TemperatureText(record.temp, record.tempOffsetOn));
    SetTextColour(temperature, eUiColour::Green);

    ShowLabel(frame.GetRechargesLabel(i), RechargesText(record.rchcnt));

    const sButtonLook state = ChargeStateLook(record.chargeRequest, record.rchev);
    wxButton* stateButton = frame.GetChargeStateButton(i);
    ShowLabel(stateButton, state.label);
    SetTextColour(stateButton, state.text);
    SetBackground(stateButton, state.background);

    if (const auto text = CompensationStateText(record.compensationOn, record.lutOverflow,
                                                record.lutUnderflow, record.lutOutOfRange,
                                                record.lutQuality))
        ShowLabel(frame.GetCompensationStateLabel(i), *text);

    ShowLabel(frame.GetSerialLabel(i), SerialText(record.serialNumber));
    ShowLabel(frame.GetChipVersionLabel(i), ChipLabel(record.chipId));
}

} // namespace

void cMainFrame::RefreshSensorPanels()
{
    const sConfigTable* table = ConfigTableFor(g_sensorType);
    const int socket = ShownSocket(GetDisplayCombo()->GetSelection());
    for (int i = 0; i < kSensorCount; ++i) {
        const int k = SensorIndexForSocket(socket, i);
        if (k < 0)
            continue;
        if (table)
            ShowConfiguration(*this, *table, i, g_regImage[k], g_sensor[k]);
        ShowReadouts(*this, i, g_sensor[k]);
    }

    const sTextLook chargeAll = ChargeAllLook(g_sensor[0].rchev || g_sensor[1].rchev);
    wxButton* chargeAllButton = GetChargeAllButton();
    ShowLabel(chargeAllButton, chargeAll.label);
    SetEnabledTextColour(chargeAllButton, chargeAll.text);

    ApplyTimingSettings();
}
