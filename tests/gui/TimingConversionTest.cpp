/*
 * Checks that ApplyTimingSettings turns the page's clock, gate, window, period and compensation
 * controls into the shared sensor and timer globals, and that ProcessReadings compensates the
 * reference count with the linear or lookup-table controls. The fixture starts each test from a
 * 32.768 clock, a gate of 250, the automatic period and choice 0 for every window mode and window
 * time. Each test then edits controls, calls ApplyTimingSettings, and checks both the globals and
 * what the controls show afterwards.
 */
#include "tests/support/GuiTest.h"

#include <cmath>

#include "frame/State.h"

namespace {

// SetUp only writes control values with ChangeValue and SetValue; nothing reaches the globals
// until a test calls ApplyTimingSettings.
class TimingFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        frame->GetSystemClkText()->ChangeValue("32.768");
        frame->GetGateTimeSpin()->SetValue(250);
        frame->GetLogSpeedAutoCheck()->SetValue(true);
        for (int s = 0; s < kSensorCount; ++s) {
            frame->GetWindowModeCombo(s)->SetSelection(0);
            frame->GetWindowTimeCombo(s)->SetSelection(0);
            // Clearing register 0x0E keeps every sensor internally gated; the period test sets bit
            // 0 to gate sensor 1 externally.
            g_regImage[s][0x0E] = 0;
            g_sensor[s].populated = 1;
        }
    }

    // Returns sensor s's window-time texts in list order, so a whole list compares in one
    // EXPECT_EQ.
    std::vector<std::string> WindowTimeChoices(int s)
    {
        std::vector<std::string> texts;
        wxComboBox* combo = frame->GetWindowTimeCombo(s);
        for (unsigned j = 0; j < combo->GetCount(); ++j)
            texts.push_back(combo->GetString(j).ToStdString());
        return texts;
    }
};

} // namespace

// The texts are rebuilt from the clock while the selected index is kept. At 32.768, index 2 reads
// 250 ms and index 1 reads 500 ms; at 16.384 every choice doubles, so index 1 becomes 1000 ms and
// gateMs follows it.
TEST_F(TimingFrameTest, WindowTimeChoicesShowTheGateInMs)
{
    frame->GetWindowTimeCombo(0)->SetSelection(2);
    frame->GetWindowTimeCombo(1)->SetSelection(1);
    frame->ApplyTimingSettings();
    // Three-digit entries carry a leading space to match the width of four-digit ones.
    const std::vector<std::string> at32k = {"1000 ms", " 500 ms", " 250 ms", " 125 ms"};
    EXPECT_EQ(WindowTimeChoices(0), at32k);
    EXPECT_EQ(WindowTimeChoices(1), at32k);
    EXPECT_EQ(frame->GetWindowTimeCombo(0)->GetSelection(), 2);
    EXPECT_EQ(frame->GetWindowTimeCombo(1)->GetSelection(), 1);
    EXPECT_EQ(g_sensor[0].gateMs, 250);
    EXPECT_EQ(g_sensor[1].gateMs, 500);

    frame->GetSystemClkText()->ChangeValue("16.384");
    frame->ApplyTimingSettings();
    const std::vector<std::string> at16k = {"2000 ms", "1000 ms", " 500 ms", " 250 ms"};
    EXPECT_EQ(WindowTimeChoices(1), at16k);
    EXPECT_EQ(g_sensor[1].gateMs, 1000);
}

TEST_F(TimingFrameTest, PeriodFollowsAutoOrTheTypedText)
{
    wxTextCtrl* speed = frame->GetLogSpeedText();
    frame->ApplyTimingSettings();
    EXPECT_EQ(g_timerPeriodMs, 3000);
    EXPECT_EQ(speed->GetValue(), "3000");
    EXPECT_FALSE(speed->IsEnabled());

    // An externally gated sensor 1 (register 0x0E bit 0) with a long gate.
    frame->GetGateTimeSpin()->SetValue(1500);
    frame->GetWindowModeCombo(1)->SetSelection(1);
    g_regImage[1][0x0E] = 0x01;
    frame->ApplyTimingSettings();
    EXPECT_EQ(g_sensor[1].externalGate, 1);
    EXPECT_EQ(g_sensor[1].gateMs, 1500);
    // An external 1500 ms gate on sensor 1 raises the automatic period from 3000 to 3300.
    EXPECT_EQ(g_timerPeriodMs, 3300);

    frame->GetLogSpeedAutoCheck()->SetValue(false);
    // Typed periods: "250" and the non-number "none" both give 600, "1500abc" keeps its leading
    // digits, and a number past the int32 range stops at 2147483647. The text is then rewritten to
    // the period actually used.
    const std::pair<const char*, int32_t> typed[] = {
        {"250", 600}, {"1500abc", 1500}, {"none", 600}, {"99999999999", 2147483647}};
    for (const auto& [text, period] : typed) {
        SCOPED_TRACE(text);
        speed->ChangeValue(text);
        frame->ApplyTimingSettings();
        EXPECT_EQ(g_timerPeriodMs, period);
        EXPECT_EQ(speed->GetValue(), wxString::Format("%d", period));
        EXPECT_TRUE(speed->IsEnabled());
    }
}

TEST_F(TimingFrameTest, ClockThatIsNoNumberKeepsTheLastValidClock)
{
    frame->GetSystemClkText()->ChangeValue("16.384");
    frame->ApplyTimingSettings();
    EXPECT_EQ(g_clockKHz, 16.384);

    // Each rejected text only sets the status; the clock, gate, period and first window choice
    // keep their 16.384 values.
    for (const char* text : {"abc", "0", ""}) {
        SCOPED_TRACE(text);
        frame->GetSystemClkText()->ChangeValue(text);
        frame->ApplyTimingSettings();
        EXPECT_EQ(StatusText(), "Invalid system clock");
        EXPECT_EQ(g_clockKHz, 16.384);
        EXPECT_EQ(g_sensor[0].gateMs, 2000);
        EXPECT_EQ(g_timerPeriodMs, 6000);
        EXPECT_EQ(frame->GetWindowTimeCombo(0)->GetString(0), "2000 ms");
    }

    // A valid clock clears the status and brings the gate back to 1000.
    frame->GetSystemClkText()->ChangeValue("32.768");
    frame->ApplyTimingSettings();
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(g_sensor[0].gateMs, 1000);
}

TEST_F(TimingFrameTest, InvalidClockAtStartUsesTheStartUpClock)
{
    // With no earlier valid clock (0), an invalid text falls back to 32.768, which gives a base
    // gate of 1000.
    g_clockKHz = 0;
    frame->GetSystemClkText()->ChangeValue("x");
    frame->ApplyTimingSettings();
    EXPECT_EQ(g_clockKHz, 32.768);
    EXPECT_EQ(g_sensor[0].baseGateMs, 1000);
    EXPECT_EQ(StatusText(), "Invalid system clock");
}

TEST_F(TimingFrameTest, CompensationModeEnablesItsControlsAndCopiesTheFlags)
{
    frame->GetCompensationCheck(1)->SetValue(true);
    frame->GetThermometerCheck(1)->SetValue(true);
    frame->GetThermometerOffsetSpin(1)->SetValue(7);
    // Mode 1 is the lookup table: it enables the LUT text, disables linear a and b, and labels the
    // formula "L.U.T."; mode 0 reverses all of this.
    frame->GetCompensationModeCombo(1)->SetSelection(1);
    frame->ApplyTimingSettings();
    EXPECT_EQ(g_sensor[1].compensationOn, 1);
    EXPECT_EQ(g_sensor[1].tempOffsetOn, 1);
    EXPECT_EQ(g_sensor[1].averagingOn, 0);
    EXPECT_EQ(g_sensor[1].tempOffset, 7);
    EXPECT_FALSE(frame->GetLinearAText(1)->IsEnabled());
    EXPECT_FALSE(frame->GetLinearBText(1)->IsEnabled());
    EXPECT_TRUE(frame->GetLutText(1)->IsEnabled());
    EXPECT_EQ(frame->GetFormulaLabel(1)->GetLabel(), "L.U.T.");

    frame->GetCompensationModeCombo(1)->SetSelection(0);
    frame->ApplyTimingSettings();
    EXPECT_TRUE(frame->GetLinearAText(1)->IsEnabled());
    EXPECT_TRUE(frame->GetLinearBText(1)->IsEnabled());
    EXPECT_FALSE(frame->GetLutText(1)->IsEnabled());
    EXPECT_EQ(frame->GetFormulaLabel(1)->GetLabel(), "y = ax + b");
}

TEST_F(TimingFrameTest, ProcessReadingsCompensatesWithThePageControls)
{
    // Reference 50000 and sensor 40000 counts at 1000 ms, temperature 25.
    const uint8_t regs[][2] = {{0x00, 25},   {0x03, 0x50}, {0x04, 0xC3}, {0x05, 0x50},
                               {0x06, 0x40}, {0x07, 0x9C}, {0x08, 0xA0}};
    // The counts are read low byte first: 0x50, 0xC3 give 0xC350 = 50000, and 0x40, 0x9C give
    // 0x9C40 = 40000.
    g_regImage[0] = sRegImage{};
    for (const auto& r : regs)
        g_regImage[0][r[0]] = r[1];
    g_sensor[1] = sSensor{};
    g_sensorType = SENSOR_KRV21A;
    frame->GetCompensationCheck(0)->SetValue(true);
    frame->GetCompensationModeCombo(0)->SetSelection(0);
    frame->GetLinearAText(0)->ChangeValue("1.01");
    frame->GetLinearBText(0)->ChangeValue("-100 Hz");
    frame->GetSensitivitySpin(0)->SetValue(100);
    frame->ApplyTimingSettings();
    frame->ProcessReadings();

    const sSensor& rec = g_sensor[0];
    EXPECT_EQ(rec.fref, 50000);
    EXPECT_EQ(rec.fsens, 40000);
    EXPECT_EQ(rec.temp, 25);
    // The linear formula gives 1.01 × 50000 − 100 = 50400. The difference is 50400 − 40000 =
    // 10400, and with sensitivity 100 that becomes 104.
    EXPECT_DOUBLE_EQ(rec.frefComp, 50400);
    EXPECT_DOUBLE_EQ(rec.diff, 10400);
    EXPECT_DOUBLE_EQ(rec.rads, 104);
    EXPECT_DOUBLE_EQ(rec.tid, 104);
    EXPECT_EQ(g_sensor[1].fref, 0);   // not populated: untouched

    // Lookup table x = 60000 ... 30000, y = x + 1000; the hit is row 2.
    g_lutRows = 7;
    // Row 2 has x = 50000, matching the reference exactly, so its y of 51000 becomes the
    // reference. That gives a difference of 11000 and rads of 110.
    for (int r = 0; r < 7; ++r)
        g_lut[r] = {{60000.0 - 5000 * r, 0}, {61000.0 - 5000 * r, 0}};
    // The temperature bounds 10 to 70 enclose the reading of 25, so lutOutOfRange stays 0.
    g_lutTempLow = 10;
    g_lutTempHigh = 70;
    frame->GetCompensationModeCombo(0)->SetSelection(1);
    frame->ProcessReadings();
    EXPECT_DOUBLE_EQ(rec.frefComp, 51000);
    EXPECT_EQ(rec.lutHit, 2);
    EXPECT_EQ(rec.lutQuality, 98);
    EXPECT_EQ(rec.lutOutOfRange, 0);
    EXPECT_DOUBLE_EQ(rec.rads, 110);

    // An empty table leaves the reference as it is and says so.
    g_lutRows = 0;
    frame->ProcessReadings();
    EXPECT_EQ(rec.frefComp, 50000);
    EXPECT_EQ(rec.lutOutOfRange, 1);
    EXPECT_TRUE(std::isfinite(rec.rads));
}
