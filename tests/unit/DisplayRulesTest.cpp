// Texts and colours of the dashboard readouts.
#include <gtest/gtest.h>

#include "frame/DisplayRules.h"

namespace {

// Compares as UTF-8, so the degree sign in TemperatureText can be written as its byte pair.
std::string Str(const wxString& s) { return s.utf8_string(); }

} // namespace

TEST(DisplayRules, RechargeLabelsInHz)
{
    // ConfigTableFor returns a pointer, which is dereferenced here, so both kinds must have a
    // table.
    const sConfigTable& t21 = *ConfigTableFor(SENSOR_KRV21A);
    const sConfigTable& t31 = *ConfigTableFor(SENSOR_KRV31A);

    // 49 units at TDIV 2 are 49 x 256 counts per second over a 1 s gate.
    EXPECT_EQ(Str(HzLabel(RechargeHz(t21, 49, 2, 1000.0))), " 12544 Hz");
    EXPECT_EQ(Str(HzLabel(RechargeHz(t21, 29, 2, 250.0))), " 29696 Hz");
    EXPECT_EQ(Str(HzLabel(RechargeHz(t21, 1, 0, 1000.0))), "  1024 Hz");
    EXPECT_EQ(Str(HzLabel(RechargeHz(t21, 3, 3, 1000.0))), "   384 Hz");
    EXPECT_EQ(Str(HzLabel(RechargeHz(t21, 0, 1, 1000.0))), "     0 Hz");

    // KRV-31A: 8192 counts per unit at TDIV 0, 1024 at TDIV 1.
    EXPECT_EQ(Str(HzLabel(RechargeHz(t31, 11, 0, 1000.0))), " 90112 Hz");
    EXPECT_EQ(Str(HzLabel(RechargeHz(t31, 11, 1, 1000.0))), " 11264 Hz");
    EXPECT_EQ(Str(HzLabel(RechargeHz(t31, 11, 1, 250.0))), " 45056 Hz");
    // 31 × 8192 × 8 at a 125 ms gate is 2031616, which has seven digits, so the label grows past
    // the six-character field rather than being cut.
    EXPECT_EQ(Str(HzLabel(RechargeHz(t31, 31, 0, 125.0))), "2031616 Hz");
}

TEST(DisplayRules, ReadoutColourPrecedence)
{
    // A signature error greys the readout whatever else is set; after that, overflow turns it red,
    // valid turns it green, and black remains otherwise.
    struct Case { bool valid, overflow, sigErr; eUiColour colour; } cases[] = {
        {true,  false, false, eUiColour::Green},
        {false, false, false, eUiColour::Black},
        {true,  true,  false, eUiColour::Red},
        {false, true,  false, eUiColour::Red},
        {true,  false, true,  eUiColour::LightGrey},
        {false, false, true,  eUiColour::LightGrey},
        {true,  true,  true,  eUiColour::LightGrey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadoutColour(c.valid, c.overflow, c.sigErr), c.colour)
            << c.valid << c.overflow << c.sigErr;
}

TEST(DisplayRules, ReadoutTexts)
{
    // Readouts round to the nearest integer (41234.6 gives 41235) and pad to six characters, while
    // recharge counts pad to three.
    EXPECT_EQ(Str(ReadoutText(41234.6)), " 41235");
    EXPECT_EQ(Str(ReadoutText(0.0)), "     0");
    EXPECT_EQ(Str(ReadoutText(262143.0)), "262143");
    EXPECT_EQ(Str(RechargesText(7)), "  7");
    EXPECT_EQ(Str(RechargesText(127)), "127");
    EXPECT_EQ(Str(SerialText(1200)), "SN: 1200");
    EXPECT_EQ(Str(SerialText(0xFFFFFF)), "SN: 16777215");
}

TEST(DisplayRules, TemperatureUnitOnlyWithTheOffsetOn)
{
    EXPECT_EQ(Str(TemperatureText(23, false)), "23");
    EXPECT_EQ(Str(TemperatureText(-5, false)), "-5");
    // \xC2\xB0 is the UTF-8 degree sign; without the offset, the value prints bare with no unit.
    EXPECT_EQ(Str(TemperatureText(23, true)), "23 \xC2\xB0" "C");
}

TEST(DisplayRules, ChargeStateButton)
{
    // rchev wins over a pending request, so Charging in black on red shows whenever rchev is set,
    // and only a request on its own gives white on blue.
    struct Case { bool request, rchev; const char* label; eUiColour text, back; } cases[] = {
        {true,  false, "Charge requested", eUiColour::White, eUiColour::Blue},
        {true,  true,  "Charging",         eUiColour::Black, eUiColour::Red},
        {false, true,  "Charging",         eUiColour::Black, eUiColour::Red},
        {false, false, "Sensing",          eUiColour::Black, eUiColour::Green},
    };
    for (const Case& c : cases) {
        const sButtonLook look = ChargeStateLook(c.request, c.rchev);
        EXPECT_STREQ(look.label, c.label);
        EXPECT_EQ(look.text, c.text) << c.label;
        EXPECT_EQ(look.background, c.back) << c.label;
    }
    EXPECT_STREQ(ChargeAllLook(true).label, "Recharging");
    EXPECT_EQ(ChargeAllLook(true).text, eUiColour::Blue);
    EXPECT_STREQ(ChargeAllLook(false).label, "Charge all");
    EXPECT_EQ(ChargeAllLook(false).text, eUiColour::Black);
}

TEST(DisplayRules, ChipLabels)
{
    // Only these six identities have names, and any other byte, including 0x82 between two known
    // KRV-31A ids, is Unknown.
    struct Case { uint8_t id; const char* label; } cases[] = {
        {0x00, "KRV-21A_0"}, {0x01, "KRV-21A_Z"}, {0x02, "KRV-21A_Y"},
        {0x80, "KRV-31A_0"}, {0x81, "KRV-31A_Z"}, {0x83, "KRV-31A_Y"},
        {0x82, "Unknown"},   {0x03, "Unknown"},   {0xFF, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ChipLabel(c.id), c.label) << int(c.id);
}

TEST(DisplayRules, CompensationStateText)
{
    // Off: never a new text, whatever the table flags say.
    EXPECT_FALSE(CompensationStateText(false, true, true, false, 90).has_value());
    EXPECT_FALSE(CompensationStateText(false, false, false, false, 90).has_value());

    // An empty optional means the caller leaves its label unchanged. Overflow is checked before
    // underflow, and quality is shown only when the lookup is not out of range.
    EXPECT_EQ(Str(*CompensationStateText(true, true, true, true, 90)), "Compensation LUT overflow");
    EXPECT_EQ(Str(*CompensationStateText(true, false, true, true, 90)), "Compensation LUT underflow");
    EXPECT_EQ(Str(*CompensationStateText(true, false, false, false, 87)), "LUT quality: 87");
    // Out of range without over- or underflow: the label keeps its text.
    EXPECT_FALSE(CompensationStateText(true, false, false, true, 87).has_value());
}

TEST(DisplayRules, ChargeGaugeStandsBetweenThresholdAndTargetInHz)
{
    // range is target − threshold truncated toward zero and never negative, and value is fsens −
    // threshold truncated and clamped to 0..range. For example, 11000.9 − 10240 = 760.9 gives 760,
    // and 12544.5 − 10240.9 = 2303.6 gives 2303. A target of 1e30 saturates at the int maximum.
    struct Case { double targetHz, thresholdHz, fsens; int range, value; } cases[] = {
        {12544.0, 10240.0, 11000.9, 2304, 760},
        {12544.0, 10240.0, 10240.0, 2304, 0},
        {12544.0, 10240.0, 9000.0, 2304, 0},          // below the threshold: empty
        {12544.0, 10240.0, 48000.0, 2304, 2304},      // beyond the target: full
        {12544.5, 10240.9, 12544.4, 2303, 2303},      // both truncated toward zero
        {10240.0, 12544.0, 11000.0, 0, 0},            // target below the threshold
        {0.0, 0.0, 1e30, 0, 0},
        {1e30, 0.0, 1e30, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetHz << " " << c.thresholdHz << " " << c.fsens);
        const sGaugeSetting g = ChargeGauge(c.targetHz, c.thresholdHz, c.fsens);
        EXPECT_EQ(g.range, c.range);
        EXPECT_EQ(g.value, c.value);
    }
}

TEST(DisplayRules, ForcechAndWindowModeEnables)
{
    // ForcechEnabled is true for charge mode 2 whatever danfg says, and for any mode while danfg
    // is clear. Of the values tested, CounterWindowMode is true only for 0.
    struct Case { int chargeMode; bool danfg; bool enabled; } cases[] = {
        {2, true, true}, {2, false, true}, {0, false, true}, {1, false, true},
        {0, true, false}, {1, true, false}, {3, true, false}, {-1, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForcechEnabled(c.chargeMode, c.danfg), c.enabled) << c.chargeMode << c.danfg;
    EXPECT_TRUE(CounterWindowMode(0));
    EXPECT_FALSE(CounterWindowMode(1));
    EXPECT_FALSE(CounterWindowMode(-1));
}
