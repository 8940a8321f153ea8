/*
 * Turns a sensor's readings and control states into the dashboard's texts, colours, gauge settings
 * and enable flags, without touching any window. Each function maps its arguments to a result and
 * keeps no state, so callers may call them in any order and apply the results to their labels,
 * gauges and buttons.
 */
#include "frame/DisplayRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/RegisterMap.h"

namespace {

// Item indices within the charge-mode and window-mode choices, compared with the selection the
// caller passes.
constexpr int kChargeModeBitControl = 2;
constexpr int kWindowModeCounter    = 0;

// Truncates toward zero; values no int can hold end at its limits.
int TruncateToInt(double v)
{
    // No int stands for NaN, so it reads as 0.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

eUiColour ReadoutColour(bool valid, bool overflow, bool signatureError)
{
    // Checked in falling priority: a signature error hides an overflow, which hides the valid
    // flag.
    if (signatureError)
        return eUiColour::LightGrey;
    if (overflow)
        return eUiColour::Red;
    return valid ? eUiColour::Green : eUiColour::Black;
}

wxString ReadoutText(double value)
{
    return wxString::Format("%6.0f", value);
}

double RechargeHz(const sConfigTable& table, int units, int tdiv, double gateMs)
{
    // Counts per unit halve for each step of tdivStep * tdiv; unitCounts 1024, tdivStep 1, tdiv 2
    // gives 256.
    const int countsPerUnit = table.unitCounts >> (table.tdivStep * tdiv);
    // The gate is turned into seconds: 3 units of 256 counts over 100 ms give 768 / 0.1 = 7680 Hz.
    return units * countsPerUnit / (gateMs / 1000.0);
}

wxString HzLabel(double hz)
{
    return wxString::Format("%6.0f", hz) + " Hz";
}

wxString TemperatureText(int temp, bool offsetOn)
{
    wxString text = wxString::Format("%d", temp);
    if (offsetOn)
        text += wxString::FromUTF8(" \xC2\xB0" "C");
    return text;
}

wxString RechargesText(int rchcnt)
{
    return wxString::Format("%3i", rchcnt);
}

wxString SerialText(uint32_t serialNumber)
{
    return "SN: " + wxString::Format("%d", static_cast<int>(serialNumber));
}

sGaugeSetting ChargeGauge(double targetHz, double thresholdHz, double fsens)
{
    // Clamping the range at 0 keeps clamp's low bound at or below its high one; target 5000.7 and
    // threshold 2000 give 3000, and fsens 6200 then shows as 3000.
    const int range = std::max(TruncateToInt(targetHz - thresholdHz), 0);
    return {range, std::clamp(TruncateToInt(fsens - thresholdHz), 0, range)};
}

sButtonLook ChargeStateLook(bool chargeRequest, bool rchev)
{
    if (rchev)
        return {"Charging", eUiColour::Black, eUiColour::Red};
    if (chargeRequest)
        return {"Charge requested", eUiColour::White, eUiColour::Blue};
    return {"Sensing", eUiColour::Black, eUiColour::Green};
}

sTextLook ChargeAllLook(bool anyRecharging)
{
    if (anyRecharging)
        return {"Recharging", eUiColour::Blue};
    return {"Charge all", eUiColour::Black};
}

std::optional<wxString> CompensationStateText(bool compensationOn, bool lutOverflow,
                                              bool lutUnderflow, bool lutOutOfRange,
                                              int lutQuality)
{
    if (!compensationOn)
        return std::nullopt;
    if (lutOverflow)
        return wxString("Compensation LUT overflow");
    if (lutUnderflow)
        return wxString("Compensation LUT underflow");
    // An out-of-range LUT without overflow or underflow leaves the label's current text.
    if (!lutOutOfRange)
        return wxString::Format("LUT quality: %d", lutQuality);
    return std::nullopt;
}

const char* ChipLabel(uint8_t chipId)
{
    switch (chipId) {
    case reg::kChipId21A_0: return "KRV-21A_0";
    case reg::kChipId21A_Z: return "KRV-21A_Z";
    case reg::kChipId21A_Y: return "KRV-21A_Y";
    case reg::kChipId31A_0: return "KRV-31A_0";
    case reg::kChipId31A_Z: return "KRV-31A_Z";
    case reg::kChipId31A_Y: return "KRV-31A_Y";
    default:                return "Unknown";
    }
}

bool ForcechEnabled(int chargeModeItem, bool danfgChecked)
{
    return chargeModeItem == kChargeModeBitControl || !danfgChecked;
}

bool CounterWindowMode(int windowModeItem)
{
    return windowModeItem == kWindowModeCounter;
}
