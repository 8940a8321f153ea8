// Gate times and the reading period, from the system clock and the gate settings.
// Plain functions: the main frame reads the controls and passes their values in.
#pragma once

#include <cstdint>
#include <string>

constexpr double  kDefaultClockKHz          = 32.768;
constexpr double  kBaseGateClockPeriods     = 32768.0;  // one base gate window
constexpr int32_t kMinReadingPeriodMs       = 600;
constexpr double  kInternalGatePeriodFactor = 3.0;      // periods per chip-gated window
constexpr double  kExternalGatePeriodFactor = 2.2;      // periods per board-gated window
constexpr int     kWindowModeCounter        = 0;        // window-mode combo: "Counter"
constexpr int     kWindowTimeChoices        = 4;        // 1, 1/2, 1/4, 1/8 of the base gate

extern const char* const kInvalidClockText;

// A clock gives usable gate times only when it is a positive number whose base
// gate is a positive finite duration.
bool IsValidClockKHz(double clockKHz);

// The clock the System CLK text names. A text that gives no valid clock leaves
// `lastClockKHz` in force, or the default clock if that was never valid either;
// `valid` tells the caller which case it was.
double ResolveClockKHz(const std::string& text, double lastClockKHz, bool& valid);

// Duration of 32768 clock periods in ms (1000 ms at 32.768 kHz).
double BaseGateMs(double clockKHz);

// The base gate divided by 2^windowTime.
double WindowGateMs(double baseGateMs, int windowTime);

// Gate time of one sensor: its own window in "Counter" mode, the gate spin otherwise.
double GateMs(double baseGateMs, int windowMode, int windowTime, double gateSpinMs);

// Choice text of the window-time combo: at least four characters of whole ms.
std::string WindowTimeLabel(double ms);

struct sGateSettings {
    bool   populated;
    bool   externalGate;
    double gateSpinMs;
    double baseGateMs;
    int    windowTime;   // selection of the window-time combo
};

// Period the "Auto" mode asks for. Sensors are taken in order; an internally
// gated one replaces what an earlier one set, an externally gated one only
// lengthens it.
double AutoPeriodMs(const sGateSettings* sensors, int count);

// The typed period: its leading unsigned decimal number, 0 when there is none
// (a negative number counts as none), clamped to the largest 32-bit period.
int32_t ParsePeriodText(const std::string& text);

// Period of the reading timer, never below the minimum.
int32_t ReadingPeriodMs(bool autoOn, double autoPeriodMs, int32_t typedMs);

// Name of a plot window's y axis.
const char* PlotYAxisName(bool compensationOn);
