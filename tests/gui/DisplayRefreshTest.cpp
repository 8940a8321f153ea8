// What the display refresh puts on the dashboard from the images and records.
#include "tests/gui/ConfigFixture.h"

namespace {

// One recharge-display case: the chip kind, the bytes put in registers 0x09, 0x0A and 0x0B, the
// label texts expected, the frequency written to every record, and the gauge expected from it.
struct HzCase {
    const char* name;
    uint8_t     kind;
    // Each label is the register value times a unit chosen by 0x0B. For KRV-21A, 49 gives 12544
    // (×256) at 0x02, 50176 (×1024) at 0x00 and 25088 (×512) in the half-second gate case. For
    // KRV-31A, 0xF9 keeps 25 and 0xF4 keeps 20 in their low five bits, giving 25600 (×1024) at
    // 0x01 and 204800 (×8192) at 0x00.
    uint8_t     target, threshold, config0B;
    const char* targetLabel;
    const char* thresholdLabel;
    double      fsens;
    // The gauge spans threshold to target. In Krv21aTdiv2 the range is 12544 − 10240 = 2304 and
    // the value is 11000.9 − 10240 = 760.9, cut to 760. A frequency below the threshold reads 0,
    // one above the target stops at the range, and a target below the threshold gives range 0.
    int         gaugeRange, gaugeValue;   // the gauge in Hz, from the labels' conversion
};

// gtest names the case instead of dumping its bytes.
void PrintTo(const HzCase& c, std::ostream* os) { *os << c.name; }

// Counter mode at the 32.768 kHz clock: TWIN 0 is a gate of 1000 ms, TWIN 1 of 500 ms.
const HzCase kHzCases[] = {
    // 49 units of 256 counts per second.
    {"Krv21aTdiv2", SENSOR_KRV21A, 49, 40, 0x02, " 12544 Hz", " 10240 Hz", 11000.9, 2304, 760},
    {"Krv21aTdiv0", SENSOR_KRV21A, 49, 48, 0x00, " 50176 Hz", " 49152 Hz", 48000, 1024, 0},
    {"Krv21aHalfSecondGate", SENSOR_KRV21A, 49, 40, 0x06, " 25088 Hz", " 20480 Hz", 90000, 4608, 4608},
    {"Krv21aTargetBelowThreshold", SENSOR_KRV21A, 40, 49, 0x02, " 10240 Hz", " 12544 Hz", 11000, 0, 0},
    // Bits 5-7 of the recharge registers are no part of TARG and THRES.
    {"Krv31aTdiv1", SENSOR_KRV31A, 0xF9, 0xF4, 0x01, " 25600 Hz", " 20480 Hz", 23000.5, 5120, 2520},
    {"Krv31aTdiv0", SENSOR_KRV31A, 0xF9, 0xF4, 0x00, "204800 Hz", "163840 Hz", 170000, 40960, 6160},
};

// Runs one refresh test per HzCase on the configuration fixture.
class RechargeHzTest : public ConfigFrameTest, public ::testing::WithParamInterface<HzCase> {};

// Its chip kind is the parameter, KRV-21A or KRV-31A, given by the instantiation below.
class RefreshKindTest : public KindFrameTest {};

wxString Label(wxWindow* w)
{
    return w->GetLabel();
}

} // namespace

TEST_P(RechargeHzTest, LabelsAndChargeGaugeShowTheRechargeLevelsInHz)
{
    const HzCase& c = GetParam();
    StartWith(c.kind);
    // Starts all zero, so only the three recharge registers set below differ from a blank chip.
    sRegImage image{};
    image[0x09] = c.target;
    image[0x0A] = c.threshold;
    image[0x0B] = c.config0B;
    // The labels use the gate of the previous timing step, as the start-up's
    // two refreshes do.
    ShowImages(image, image);
    // Written after the images and just before the refresh, with the same value for every sensor.
    for (auto& record : g_sensor)
        record.fsens = c.fsens;
    frame->RefreshSensorPanels();
    // Each sensor saw the same image and frequency, so each must show the same texts and gauge.
    for (int s = 0; s < kSensorCount; ++s) {
        EXPECT_EQ(Label(frame->GetTargetHzLabel(s)), c.targetLabel);
        EXPECT_EQ(Label(frame->GetThresholdHzLabel(s)), c.thresholdLabel);
        EXPECT_EQ(frame->GetChargeGauge(s)->GetRange(), c.gaugeRange);
        EXPECT_EQ(frame->GetChargeGauge(s)->GetValue(), c.gaugeValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RechargeHzTest, ::testing::ValuesIn(kHzCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cases give the order of the colours. A signature error shows light grey even with overflow,
// and an overflow shows red whether or not the count is valid. Otherwise a valid count is green
// and an invalid one black. The last case repeats the first to show that green comes back after
// grey.
TEST_F(ConfigFrameTest, ReadoutColoursFollowValidOverflowAndSignature)
{
    StartWith(SENSOR_KRV21A);
    const struct {
        bool     valid, overflow, signature;
        wxColour colour;
    } cases[] = {
        {true, false, false, *wxGREEN},      {false, false, false, *wxBLACK},
        {true, true, false, *wxRED},         {false, true, false, *wxRED},
        {true, true, true, *wxLIGHT_GREY},   {false, false, true, *wxLIGHT_GREY},
        {true, false, false, *wxGREEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.valid << c.overflow << c.signature);
        // Sensor 1 shows the sensor flags on its reference readouts, so each
        // readout is seen to take its own record's own flags.
        g_sensor[0].sensCountValid = g_sensor[1].refCountValid = c.valid;
        g_sensor[0].sensOverflow = g_sensor[1].refOverflow = c.overflow;
        g_sensor[0].sensSignatureError = g_sensor[1].refSignatureError = c.signature;
        // The other half of each record is held valid and fault-free, so its readouts, checked
        // green below, would change colour if a readout took the wrong half's flags.
        g_sensor[0].refCountValid = g_sensor[1].sensCountValid = 1;
        g_sensor[0].refOverflow = g_sensor[1].sensOverflow = 0;
        g_sensor[0].refSignatureError = g_sensor[1].sensSignatureError = 0;
        frame->RefreshSensorPanels();
        EXPECT_EQ(frame->GetSensorHzLabel(0)->GetForegroundColour(), c.colour);
        EXPECT_EQ(frame->GetSensorCountsLabel(0)->GetForegroundColour(), c.colour);
        EXPECT_EQ(frame->GetReferenceHzLabel(1)->GetForegroundColour(), c.colour);
        EXPECT_EQ(frame->GetReferenceCountsLabel(1)->GetForegroundColour(), c.colour);
        EXPECT_EQ(frame->GetReferenceHzLabel(0)->GetForegroundColour(), *wxGREEN);
        EXPECT_EQ(frame->GetSensorCountsLabel(1)->GetForegroundColour(), *wxGREEN);
    }
}

// Frequencies are rounded to whole hertz and right-aligned in six characters, counts in six and
// recharges in three. So 48123.6 gives " 48124", 50000.4 gives " 50000" and 7.0 gives "     7",
// while 200000 fills the width exactly.
TEST_F(ConfigFrameTest, ReadoutTextsOfTheShownRecords)
{
    StartWith(SENSOR_KRV21A);
    g_sensor[0].fsens = 48123.6;
    g_sensor[0].sensCounts = 12345;
    g_sensor[0].fref = 50000.4;
    g_sensor[0].refCounts = 200000;
    g_sensor[1].fsens = 7.0;
    g_sensor[0].rchcnt = 7;
    g_sensor[1].rchcnt = 123;
    g_sensor[0].serialNumber = 1200;
    // A serial number of 0 is still shown as a number, "SN: 0".
    g_sensor[1].serialNumber = 0;
    frame->RefreshSensorPanels();
    EXPECT_EQ(Label(frame->GetSensorHzLabel(0)), " 48124");
    EXPECT_EQ(Label(frame->GetSensorCountsLabel(0)), " 12345");
    EXPECT_EQ(Label(frame->GetReferenceHzLabel(0)), " 50000");
    EXPECT_EQ(Label(frame->GetReferenceCountsLabel(0)), "200000");
    EXPECT_EQ(Label(frame->GetSensorHzLabel(1)), "     7");
    EXPECT_EQ(Label(frame->GetRechargesLabel(0)), "  7");
    EXPECT_EQ(Label(frame->GetRechargesLabel(1)), "123");
    EXPECT_EQ(Label(frame->GetSerialLabel(0)), "SN: 1200");
    EXPECT_EQ(Label(frame->GetSerialLabel(1)), "SN: 0");
}

// An active recharge (rchev) outranks a pending request, so with both set the button reads
// "Charging" on red. "Charge all" reads "Recharging" in blue while sensor 1 recharges, and "Charge
// all" in black otherwise.
TEST_F(ConfigFrameTest, ChargingWinsOverChargeRequested)
{
    StartWith(SENSOR_KRV21A);
    const struct {
        bool        request, rchev;
        const char* label;
        wxColour    text, background;
        const char* chargeAll;
        wxColour    chargeAllText;
    } cases[] = {
        {true, false, "Charge requested", *wxWHITE, *wxBLUE, "Charge all", *wxBLACK},
        {true, true, "Charging", *wxBLACK, *wxRED, "Recharging", *wxBLUE},
        {false, true, "Charging", *wxBLACK, *wxRED, "Recharging", *wxBLUE},
        {false, false, "Sensing", *wxBLACK, *wxGREEN, "Charge all", *wxBLACK},
    };
    // Detection disabled "Charge all"; its colours show where it is enabled.
    frame->GetChargeAllButton()->Enable(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_sensor[1].chargeRequest = c.request;
        g_sensor[1].rchev = c.rchev;
        frame->RefreshSensorPanels();
        wxButton* state = frame->GetChargeStateButton(1);
        EXPECT_EQ(Label(state), c.label);
        EXPECT_EQ(state->GetForegroundColour(), c.text);
        EXPECT_EQ(state->GetBackgroundColour(), c.background);
        // Sensor 0's flags are never set here, so its button stays "Sensing": each state button
        // follows its own record only.
        EXPECT_EQ(Label(frame->GetChargeStateButton(0)), "Sensing");
        EXPECT_EQ(Label(frame->GetChargeAllButton()), c.chargeAll);
        EXPECT_EQ(frame->GetChargeAllButton()->GetForegroundColour(), c.chargeAllText);
    }
}

// A colour set on a button holds in every state under GTK, so a disabled "Charge
// all" painted black looked active. Disabled, it keeps the theme's look whatever
// it reads; enabled again, it takes its colour at the next refresh.
TEST_F(ConfigFrameTest, DisabledChargeAllCarriesNoColourOfItsOwn)
{
    StartWith(SENSOR_KRV21A);
    wxButton* chargeAll = frame->GetChargeAllButton();
    // Start-up leaves "Charge all" disabled, and the first steps rely on that.
    ASSERT_FALSE(chargeAll->IsEnabled());
    const struct {
        bool        enabled;
        bool        rchev;
        const char* label;
        bool        coloured;
        wxColour    text;
    } steps[] = {
        {false, false, "Charge all", false, {}},
        {false, true,  "Recharging", false, {}},
        {true,  true,  "Recharging", true,  *wxBLUE},
        {false, true,  "Recharging", false, {}},
        {true,  false, "Charge all", true,  *wxBLACK},
        {false, false, "Charge all", false, {}},
    };
    for (size_t i = 0; i < WXSIZEOF(steps); ++i) {
        const auto& step = steps[i];
        SCOPED_TRACE(i);
        chargeAll->Enable(step.enabled);
        g_sensor[0].rchev = step.rchev;
        frame->RefreshSensorPanels();
        EXPECT_EQ(Label(chargeAll), step.label);
        // False means the button has no colour of its own, so the theme's disabled look shows; the
        // label still follows rchev either way.
        EXPECT_EQ(chargeAll->UseForegroundColour(), step.coloured);
        if (step.coloured) {
            EXPECT_EQ(chargeAll->GetForegroundColour(), step.text);
        }
    }
}

// Sensor 1's chip ID stays 0x81, so its label, KRV-31A_Z, must not move as sensor 0's ID changes.
TEST_F(ConfigFrameTest, ChipLabelsAndTemperature)
{
    StartWith(SENSOR_KRV21A);
    const struct {
        uint8_t     chipId;
        const char* label;
    } chips[] = {{0x82, "Unknown"}, {0x83, "KRV-31A_Y"}, {0x00, "KRV-21A_0"}, {0x03, "Unknown"}};
    g_sensor[1].chipId = 0x81;
    for (const auto& c : chips) {
        g_sensor[0].chipId = c.chipId;
        frame->RefreshSensorPanels();
        EXPECT_EQ(Label(frame->GetChipVersionLabel(0)), c.label) << int(c.chipId);
        EXPECT_EQ(Label(frame->GetChipVersionLabel(1)), "KRV-31A_Z");
    }

    // The offset flag follows the "Thermometer" box, taken at the end of each refresh.
    g_sensor[0].temp = 23;
    g_sensor[1].temp = -5;
    frame->GetThermometerCheck(0)->SetValue(false);
    frame->GetThermometerCheck(1)->SetValue(true);
    g_sensor[0].tempOffsetOn = 0;
    g_sensor[1].tempOffsetOn = 1;
    frame->RefreshSensorPanels();
    EXPECT_EQ(Label(frame->GetTemperatureLabel(0)), "23");
    EXPECT_EQ(frame->GetTemperatureLabel(1)->GetLabel(), wxString::FromUTF8("-5 \xC2\xB0" "C"));
    EXPECT_EQ(frame->GetTemperatureLabel(0)->GetForegroundColour(), *wxGREEN);
    // The flags were set to match the boxes, so the refresh leaves them at 0 and 1.
    EXPECT_EQ(g_sensor[0].tempOffsetOn, 0);
    EXPECT_EQ(g_sensor[1].tempOffsetOn, 1);
}

// While the compensation box is off, the state label keeps its text whatever the flags say. With
// the box on, an overflow takes the label, and without one the quality shows. An out-of-range flag
// leaves the last quality, 7, in place of the new 3.
TEST_F(ConfigFrameTest, CompensationStateKeepsItsTextWhileCompensationIsOff)
{
    StartWith(SENSOR_KRV21A);
    wxStaticText* state = frame->GetCompensationStateLabel(0);
    const wxString initial = state->GetLabel();

    g_sensor[0].lutQuality = 7;
    g_sensor[0].lutOverflow = 1;
    frame->RefreshSensorPanels();
    EXPECT_EQ(state->GetLabel(), initial);

    frame->GetCompensationCheck(0)->SetValue(true);
    g_sensor[0].compensationOn = 1;
    frame->RefreshSensorPanels();
    EXPECT_EQ(Label(state), "Compensation LUT overflow");
    g_sensor[0].lutOverflow = 0;
    frame->RefreshSensorPanels();
    EXPECT_EQ(Label(state), "LUT quality: 7");
    g_sensor[0].lutOutOfRange = 1;
    g_sensor[0].lutQuality = 3;
    frame->RefreshSensorPanels();
    EXPECT_EQ(Label(state), "LUT quality: 7");

    frame->GetCompensationCheck(0)->SetValue(false);
    g_sensor[0].compensationOn = 0;
    g_sensor[0].lutOutOfRange = 0;
    g_sensor[0].lutUnderflow = 1;
    frame->RefreshSensorPanels();
    EXPECT_EQ(Label(state), "LUT quality: 7");
}

// FORCECH is enabled when DANFG is clear or the charge mode is 2. With DANFG set, modes 0, 1 and 3
// disable it.
TEST_F(ConfigFrameTest, ForcechIsFreeUnderBitControlOrWithoutDanfg)
{
    StartWith(SENSOR_KRV21A);
    const struct {
        uint8_t chmode;
        bool    danfg, enabled;
    } cases[] = {
        {0, false, true}, {0, true, false}, {2, true, true}, {1, true, false},
        {3, true, false}, {3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.chmode) << c.danfg);
        sRegImage image{};
        image[0x0D] = c.chmode;
        image[0x0E] = c.danfg ? 0x10 : 0x00;
        // Sensor 1 gets a blank image, so its DANFG is clear and its FORCECH stays enabled.
        ShowImages(image, sRegImage{});
        EXPECT_EQ(frame->GetChargeModeCombo(0)->GetSelection(), c.chmode);
        EXPECT_EQ(frame->GetKrv21aDanfgCheck(0)->GetValue(), c.danfg);
        EXPECT_EQ(frame->GetForcechCheck(0)->IsEnabled(), c.enabled);
        EXPECT_TRUE(frame->GetForcechCheck(1)->IsEnabled());
    }
}

// Mode 0 enables the sensor's window-time combo and the shared "System CLK" text. Mode 1 disables
// the combo and enables the shared "Gate time" spin.
TEST_P(RefreshKindTest, WindowModeEnablesTheClockOrTheGate)
{
    StartWithKind();
    const struct {
        uint8_t wmode0, wmode1;
        bool    window0, window1, clock, gate;
    } cases[] = {
        {0, 0, true, true, true, false},
        {1, 1, false, false, false, true},
        // "System CLK" and "Gate time" are shared: the last sensor decides.
        {0, 1, true, false, false, true},
        {1, 0, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wmode0) << int(c.wmode1));
        sRegImage image0{}, image1{};
        image0[0x0E] = c.wmode0;
        image1[0x0E] = c.wmode1;
        ShowImages(image0, image1);
        EXPECT_EQ(frame->GetWindowModeCombo(0)->GetSelection(), c.wmode0);
        EXPECT_EQ(frame->GetWindowTimeCombo(0)->IsEnabled(), c.window0);
        EXPECT_EQ(frame->GetWindowTimeCombo(1)->IsEnabled(), c.window1);
        EXPECT_EQ(frame->GetSystemClkText()->IsEnabled(), c.clock);
        EXPECT_EQ(frame->GetGateTimeSpin()->IsEnabled(), c.gate);
    }
}

// KRV-31A has no FORCECH rule: the box keeps whatever enable it has.
TEST_F(ConfigFrameTest, Krv31aLeavesForcechAlone)
{
    StartWith(SENSOR_KRV31A);
    // Both starting states are tried, so a refresh that set the enable would fail one of them.
    for (bool enabled : {false, true}) {
        frame->GetForcechCheck(0)->Enable(enabled);
        sRegImage image{};
        image[0x0E] = 0x10;
        // On KRV-21A this image, DANFG set in charge mode 0, would disable FORCECH.
        ShowImages(image, image);
        EXPECT_EQ(frame->GetForcechCheck(0)->IsEnabled(), enabled);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RefreshKindTest,
                         ::testing::Values<uint8_t>(SENSOR_KRV21A, SENSOR_KRV31A), KindName);

// After four reading ticks with the start-up defaults, every gauge must stand strictly between
// empty and full.
TEST_F(FrameTest, ChargeGaugesStandPartFullWhileReadingWithTheDefaults)
{
    frame->GetLogToFileCheck()->SetValue(false);
    Click(frame->GetStartReadingButton());
    for (int tick = 0; tick < 4; ++tick)
        Tick();
    for (int s = 0; s < kSensorCount; ++s) {
        SCOPED_TRACE(s);
        wxGauge* gauge = frame->GetChargeGauge(s);
        EXPECT_GT(gauge->GetValue(), 0);
        EXPECT_LT(gauge->GetValue(), gauge->GetRange());
    }
}
