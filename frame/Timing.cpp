/*
 * Turns the System CLK text and the gate controls into gate times and the reading-timer period.
 * ResolveClockKHz checks a parsed clock with IsValidClockKHz, which itself relies on BaseGateMs.
 * WindowGateMs and GateMs derive a sensor's gate from that base gate, and AutoPeriodMs builds on
 * them. ReadingPeriodMs then clamps either the auto period or the parsed typed period into the
 * timer's range.
 */
#include "frame/Timing.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/LeadingNumber.h"

const char* const kInvalidClockText = "Invalid system clock";

bool IsValidClockKHz(double clockKHz)
{
    // The negated comparison also rejects NaN; a tiny positive clock can still overflow the base
    // gate to infinity, hence the second check.
    if (!std::isfinite(clockKHz) || !(clockKHz > 0.0))
        return false;
    const double base = BaseGateMs(clockKHz);
    return std::isfinite(base) && base > 0.0;
}

double ResolveClockKHz(const std::string& text, double lastClockKHz, bool& valid)
{
    const double parsed = ParseLeadingDouble(text);
    valid = IsValidClockKHz(parsed);
    if (valid)
        return parsed;
    return IsValidClockKHz(lastClockKHz) ? lastClockKHz : kDefaultClockKHz;
}

double BaseGateMs(double clockKHz)
{
    return kBaseGateClockPeriods / (clockKHz * 1000.0) * 1000.0;
}

double WindowGateMs(double baseGateMs, int windowTime)
{
    // Example: a 1000 ms base gate with windowTime 3 gives 125 ms.
    return std::ldexp(baseGateMs, -windowTime);
}

double GateMs(double baseGateMs, int windowMode, int windowTime, double gateSpinMs)
{
    return windowMode == kWindowModeCounter ? WindowGateMs(baseGateMs, windowTime) : gateSpinMs;
}

std::string WindowTimeLabel(double ms)
{
    // A null buffer only measures the length; the buffer gets one extra byte for the terminator,
    // trimmed afterwards, so 125 gives " 125 ms".
    const int size = std::snprintf(nullptr, 0, "%4.0f ms", ms);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%4.0f ms", ms);
    text.resize(static_cast<size_t>(size));
    return text;
}

double AutoPeriodMs(const sGateSettings* sensors, int count)
{
    double period = kMinReadingPeriodMs;
    for (int s = 0; s < count; ++s) {
        const sGateSettings& g = sensors[s];
        if (!g.populated)
            continue;
        if (g.externalGate) {
            // Example: a period of 600 and a 300 ms spin give 660 ms.
            if (g.gateSpinMs >= period / kExternalGatePeriodFactor)
                period = kExternalGatePeriodFactor * g.gateSpinMs;
        } else {
            period = kInternalGatePeriodFactor * WindowGateMs(g.baseGateMs, g.windowTime);
        }
    }
    return period;
}

int32_t ParsePeriodText(const std::string& text)
{
    constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ParseLeadingUnsigned(text, kMax, eMinusSign::NoNumber));
}

int32_t ReadingPeriodMs(bool autoOn, double autoPeriodMs, int32_t typedMs)
{
    if (!autoOn)
        return typedMs < kMinReadingPeriodMs ? kMinReadingPeriodMs : typedMs;
    // NaN also falls to the minimum; the clamp keeps the cast within int32_t.
    if (!(autoPeriodMs >= kMinReadingPeriodMs))
        return kMinReadingPeriodMs;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return autoPeriodMs >= kMax ? std::numeric_limits<int32_t>::max()
                                : static_cast<int32_t>(autoPeriodMs);
}

const char* PlotYAxisName(bool compensationOn)
{
    return compensationOn ? "Rads" : "Hz";
}
