/*
 * Tests the frame's timing helpers with plain values and no board. Each sensor's gate time comes
 * from the base gate of a clock, the window mode and the window choice. The automatic reading
 * period comes from the gate settings of all sensors, and a typed period text is the alternative
 * when automatic is off. The last tests cover the window labels, the checks on a clock typed as
 * text, and clamping of results that do not fit 32 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "frame/Timing.h"

namespace {

constexpr int kCounter = 0;
constexpr int kGating = 1;
// Largest period the timer can take; bigger periods are clamped to it.
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// The per-sensor inputs of GateMs and of sGateSettings.
struct SensorSetup {
    bool populated;
    bool external;
    int windowMode;
    int windowTime;
};

} // namespace

TEST(Timing, GateTimesAndReadingPeriod)
{
    struct Case {
        const char* name;
        SensorSetup sensors[2];
        double gateSpinMs;
        bool autoOn;
        const char* typed;
        double gate0, gate1;
        int32_t period;
    };
    const SensorSetup internal0 = {true, false, kCounter, 0};
    const SensorSetup internal3 = {true, false, kCounter, 3};
    const SensorSetup external = {true, true, kGating, 0};
    const SensorSetup absent = {false, false, kCounter, 0};
    // Per the cases, a typed period is used only when automatic is off. Its leading digits are
    // parsed after leading blanks, values beyond 32 bits clamp to kInt32Max, and any result below
    // 600 becomes 600, the same as text with no digits.
    const Case cases[] = {
        {"internal, window 0", {internal0, internal0}, 250, true, "", 1000, 1000, 3000},
        {"internal, window 3", {internal3, internal3}, 250, true, "", 125, 125, 600},
        {"external, gate 1000", {external, external}, 1000, true, "", 1000, 1000, 2200},
        {"external, gate 200", {external, external}, 200, true, "", 200, 200, 600},
        {"external then internal 125 ms", {external, internal3}, 1000, true, "", 1000, 125, 600},
        {"internal 1000 ms then external", {internal0, external}, 1000, true, "", 1000, 1000, 3000},
        {"no sensor populated", {absent, absent}, 250, true, "", 1000, 1000, 600},
        {"typed 250", {internal0, internal0}, 250, false, "250", 1000, 1000, 600},
        {"typed 1500abc", {internal0, internal0}, 250, false, "1500abc", 1000, 1000, 1500},
        {"typed, no digits", {internal0, internal0}, 250, false, "fast", 1000, 1000, 600},
        {"typed, leading blank", {internal0, internal0}, 250, false, " 700", 1000, 1000, 700},
        {"typed beyond 32 bits", {internal0, internal0}, 250, false, "99999999999", 1000, 1000,
         kInt32Max},
        {"typed negative", {internal0, internal0}, 250, false, "-5000", 1000, 1000, 600},
        {"gating, gate 250", {{true, true, kGating, 2}, absent}, 250, true, "", 250, 1000, 600},
    };
    // At 32.768 kHz, window 0 gives 1000 ms and each later window halves it.
    const double base = BaseGateMs(32.768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sGateSettings gates[2];
        double gate[2];
        for (int s = 0; s < 2; ++s) {
            const SensorSetup& setup = c.sensors[s];
            gate[s] = GateMs(base, setup.windowMode, setup.windowTime, c.gateSpinMs);
            // Brace order: populated, external, gate spin value, base gate, window time.
            gates[s] = {setup.populated, setup.external, c.gateSpinMs, base, setup.windowTime};
        }
        EXPECT_DOUBLE_EQ(gate[0], c.gate0);
        EXPECT_DOUBLE_EQ(gate[1], c.gate1);
        const int32_t typed = ParsePeriodText(c.typed);
        EXPECT_EQ(ReadingPeriodMs(c.autoOn, AutoPeriodMs(gates, 2), typed), c.period);
    }
}

TEST(Timing, AutoPeriodComputedValues)
{
    const double base = BaseGateMs(32.768);
    const sGateSettings shortWindows[2] = {{true, false, 250, base, 3}, {true, false, 250, base, 3}};
    // Three 125 ms gates give 375 ms, which ReadingPeriodMs then raises to 600.
    EXPECT_DOUBLE_EQ(AutoPeriodMs(shortWindows, 2), 375);
    const sGateSettings shortGate[2] = {{true, true, 200, base, 0}, {true, true, 200, base, 0}};
    EXPECT_DOUBLE_EQ(AutoPeriodMs(shortGate, 2), 600);
}

TEST(Timing, GatingModeIgnoresTheClock)
{
    // In gating mode the gate is the spin value, whatever the clock.
    for (double clock : {32.768, 16.384, 1000.0})
        EXPECT_EQ(GateMs(BaseGateMs(clock), kGating, 0, 250), 250) << clock;
}

TEST(Timing, PeriodFromAnAbsurdClockFitsTheTimer)
{
    // A tiny clock makes the base gate huge but still finite.
    const double base = BaseGateMs(1e-200);
    ASSERT_TRUE(std::isfinite(base));
    const sGateSettings gates[1] = {{true, false, 250, base, 0}};
    // The period does not fit 32 bits, so it clamps to kInt32Max.
    EXPECT_EQ(ReadingPeriodMs(true, AutoPeriodMs(gates, 1), 0), kInt32Max);
    // Fractions are cut down, not rounded.
    EXPECT_EQ(ReadingPeriodMs(true, 2999.9, 0), 2999);
}

TEST(Timing, WindowTimeLabels)
{
    const double base = BaseGateMs(32.768);
    const char* expected[] = {"1000 ms", " 500 ms", " 250 ms", " 125 ms"};
    for (int j = 0; j < kWindowTimeChoices; ++j)
        EXPECT_EQ(WindowTimeLabel(WindowGateMs(base, j)), expected[j]);
    // The gate grows as the clock falls: a tenth of the clock gives ten times the gate, and the
    // label widens past four digits.
    EXPECT_EQ(WindowTimeLabel(WindowGateMs(BaseGateMs(3.2768), 0)), "10000 ms");
}

TEST(Timing, ClockThatIsNoPositiveNumberKeepsTheLastValidOne)
{
    struct Case {
        const char* text;
        double last;
        double clock;
        bool valid;
    };
    const Case cases[] = {
        {"32.768", 0, 32.768, true},
        {"16.384 kHz", 32.768, 16.384, true},
        {"0", 16.384, 16.384, false},
        {"", 16.384, 16.384, false},
        {"abc", 16.384, 16.384, false},
        {"-32.768", 16.384, 16.384, false},
        {"inf", 16.384, 16.384, false},
        {"1e400", 16.384, 16.384, false},
        {"0", 0, 32.768, false},          // nothing valid yet: the start-up clock
        {"0", -4, 32.768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from the opposite of the expected flag, so the check proves ResolveClockKHz wrote
        // it.
        bool valid = !c.valid;
        const double clock = ResolveClockKHz(c.text, c.last, valid);
        EXPECT_DOUBLE_EQ(clock, c.clock);
        EXPECT_EQ(valid, c.valid);
        const double base = BaseGateMs(clock);
        EXPECT_TRUE(std::isfinite(base) && base > 0);
        // No 'i' or 'n' in the label rules out an "inf" or "nan" text.
        EXPECT_EQ(WindowTimeLabel(base).find_first_of("in"), std::string::npos);
    }
}

TEST(Timing, ClockValidity)
{
    EXPECT_TRUE(IsValidClockKHz(32.768));
    EXPECT_FALSE(IsValidClockKHz(0));
    EXPECT_FALSE(IsValidClockKHz(-1));
    EXPECT_FALSE(IsValidClockKHz(std::nan("")));
    EXPECT_FALSE(IsValidClockKHz(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsValidClockKHz(1e-320));    // base gate beyond the doubles
    EXPECT_FALSE(IsValidClockKHz(1e307));     // clock in Hz beyond the doubles
}
