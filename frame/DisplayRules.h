// What the dashboard shows for a sensor record: texts and colours, without windows.
#pragma once

#include <cstdint>
#include <optional>
#include <wx/string.h>

#include "frame/ConfigTables.h"

enum class eUiColour : uint8_t { Black, White, Green, Red, Blue, LightGrey };

// Colour of a frequency or count readout: green when valid, black when not,
// red on overflow, light grey on a signature error; the later rule wins.
eUiColour ReadoutColour(bool valid, bool overflow, bool signatureError);

// "%6.0f" of a frequency or count.
wxString ReadoutText(double value);

// Hz that `units` of TARG or THRES stand for at this TDIV over a gate of gateMs.
double RechargeHz(const sConfigTable& table, int units, int tdiv, double gateMs);
// "%6.0f" followed by " Hz".
wxString HzLabel(double hz);

// The temperature, with " °C" only while the thermometer offset is applied.
wxString TemperatureText(int temp, bool offsetOn);

wxString RechargesText(int rchcnt);

wxString SerialText(uint32_t serialNumber);

struct sGaugeSetting {
    int range;
    int value;
};
// The sensor's charge between the recharge threshold and target, all in Hz:
// range target - threshold, value fsens - threshold, each truncated toward
// zero, the value held inside 0..range (a target at or below the threshold
// gives an empty gauge).
sGaugeSetting ChargeGauge(double targetHz, double thresholdHz, double fsens);

struct sButtonLook {
    const char* label;
    eUiColour   text;
    eUiColour   background;
};
// The charge-state indicator: recharging wins over a charge request.
sButtonLook ChargeStateLook(bool chargeRequest, bool rchev);

struct sTextLook {
    const char* label;
    eUiColour   text;
};
// "Charge all" while no sensor recharges, "Recharging" in blue while one does.
sTextLook ChargeAllLook(bool anyRecharging);

// The new compensation-state text, or nothing when the label keeps its text.
std::optional<wxString> CompensationStateText(bool compensationOn, bool lutOverflow,
                                              bool lutUnderflow, bool lutOutOfRange,
                                              int lutQuality);

const char* ChipLabel(uint8_t chipId);

// "FORCECH" is only free to set under "Bit control" or without DANFG.
bool ForcechEnabled(int chargeModeItem, bool danfgChecked);

// "Counter" window mode: the chip times its own gate from the window choice.
bool CounterWindowMode(int windowModeItem);
