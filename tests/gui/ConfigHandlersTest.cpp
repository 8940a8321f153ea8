// A change on the screen reaches the chips: what each configuration handler
// packs, writes and shows, with the reading running or stopped.
#include "tests/gui/ConfigFixture.h"

namespace {

constexpr uint8_t kEch = 0x40;

// Recharging on with a target of 49 over a threshold of 20, counter mode with
// the 1 s window, "Sens" HSENS and charge mode "Auto".
sRegImage ChargingImage()
{
    sRegImage image{};
    image[0x09] = 49;
    image[0x0A] = 20;
    image[0x0C] = 0x01;
    image[0x0D] = kEch | 0x01;
    return image;
}

class HandlerTest : public KindFrameTest {
protected:
    // The technician's way in: "Log to file" off, START and one tick, which
    // shows "ECH" off as START left it.
    void StartReading()
    {
        ShowImages(ChargingImage(), ChargingImage());
        frame->GetLogToFileCheck()->SetValue(false);
        Click(frame->GetStartReadingButton());
        ASSERT_TRUE(frame->Timer()->IsRunning());
        Tick();
        ASSERT_FALSE(frame->GetEchCheck(0)->GetValue());
        ASSERT_FALSE(frame->GetEchCheck(1)->GetValue());
        frame->SetStatusText(wxEmptyString, 0);
        sim::ClearRecords();
    }

    // Then "ECH" ticked on both sensors and one more tick.
    void StartReadingWithChargeOn()
    {
        ASSERT_NO_FATAL_FAILURE(StartReading());
        Click(frame->GetEchCheck(0));
        Click(frame->GetEchCheck(1));
        ASSERT_TRUE(sim::Register(0, 0x0D) & kEch);
        ASSERT_TRUE(sim::Register(1, 0x0D) & kEch);
        Tick();
        ASSERT_TRUE(frame->GetEchCheck(0)->GetValue());
        sim::ClearRecords();
    }

    void ExpectTimerRunsWithThePeriod()
    {
        EXPECT_TRUE(frame->Timer()->IsRunning());
        EXPECT_FALSE(frame->Timer()->IsOneShot());
        EXPECT_EQ(frame->Timer()->GetInterval(), g_timerPeriodMs);
    }

    // Both chips got one configuration block with ECH = 0, and the screen says why.
    void ExpectPrecautionReachedBothChips(const std::vector<ConfigWrite>& writes)
    {
        for (int s = 0; s < kSensorCount; ++s) {
            SCOPED_TRACE(s);
            EXPECT_FALSE(frame->GetEchCheck(s)->GetValue());
            EXPECT_EQ(OnlyWriteTo(writes, s).Reg(0x0D) & kEch, 0);
            EXPECT_EQ(sim::Register(s, 0x0D) & kEch, 0);
            EXPECT_EQ(g_regImage[s][0x0D] & kEch, 0);
        }
        EXPECT_EQ(StatusText(), kPrecautionText);
        EXPECT_EQ(g_skipDisplay, 1);
    }
};

} // namespace

TEST_P(HandlerTest, TdivChangeWhileReadingDisablesChargeInBothChips)
{
    StartWithKind();
    ASSERT_NO_FATAL_FAILURE(StartReadingWithChargeOn());
    const int tdiv = Krv31a() ? 1 : 2;

    Spin(frame->GetTdivSpin(0), tdiv);

    const std::vector<ConfigWrite> writes = ConfigWrites();
    EXPECT_EQ(writes.size(), 2u);
    ExpectPrecautionReachedBothChips(writes);
    EXPECT_EQ(OnlyWriteTo(writes, 0).Reg(0x0B), tdiv);
    EXPECT_EQ(OnlyWriteTo(writes, 1).Reg(0x0B), 0);
    EXPECT_EQ(OnlyWriteTo(writes, 0).Reg(0x09), 49);
    EXPECT_EQ(frame->GetTdivSpin(0)->GetValue(), tdiv);
    ExpectTimerRunsWithThePeriod();

    // The next tick writes and reads but shows nothing new; the one after does.
    frame->GetSensorHzLabel(0)->SetLabel("stale");
    sim::ClearRecords();
    Tick();
    EXPECT_EQ(frame->GetSensorHzLabel(0)->GetLabel(), "stale");
    EXPECT_EQ(g_skipDisplay, 0);
    const std::vector<ConfigWrite> tickWrites = ConfigWrites();
    ASSERT_EQ(tickWrites.size(), 2u);
    EXPECT_EQ(OnlyWriteTo(tickWrites, 0).Reg(0x0D) & kEch, 0);
    EXPECT_EQ(OnlyWriteTo(tickWrites, 0).Reg(0x0B), tdiv);
    Tick();
    EXPECT_NE(frame->GetSensorHzLabel(0)->GetLabel(), "stale");
    EXPECT_FALSE(frame->GetEchCheck(0)->GetValue());
    ExpectTimerRunsWithThePeriod();
}

TEST_P(HandlerTest, TickingEchWritesChargeForThatSensorOnly)
{
    StartWithKind();
    ASSERT_NO_FATAL_FAILURE(StartReading());

    Click(frame->GetEchCheck(0));

    const std::vector<ConfigWrite> writes = ConfigWrites();
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_EQ(OnlyWriteTo(writes, 0).Reg(0x0D) & kEch, kEch);
    EXPECT_EQ(OnlyWriteTo(writes, 1).Reg(0x0D) & kEch, 0);
    EXPECT_TRUE(sim::Register(0, 0x0D) & kEch);
    EXPECT_TRUE(frame->GetEchCheck(0)->GetValue());
    EXPECT_FALSE(frame->GetEchCheck(1)->GetValue());
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(g_skipDisplay, 1);
    ExpectTimerRunsWithThePeriod();

    // Unticking writes it off again, still without the precaution.
    sim::ClearRecords();
    Click(frame->GetEchCheck(0));
    EXPECT_EQ(OnlyWriteTo(ConfigWrites(), 0).Reg(0x0D) & kEch, 0);
    EXPECT_EQ(StatusText(), "");
}

// Enter in "System CLK" and the "Auto" box reach the precaution too, and a
// stopped reading stays stopped.
TEST_P(HandlerTest, ClockEnterAndAutoWithTheTimerStopped)
{
    StartWithKind();
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"Enter in System CLK", [this] { PressEnter(frame->GetSystemClkText()); }},
        {"Auto", [this] { Click(frame->GetLogSpeedAutoCheck()); }},
        {"Enter in Log speed", [this] { PressEnter(frame->GetLogSpeedText()); }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        ShowImages(ChargingImage(), ChargingImage());
        frame->WriteAllSensors();
        ASSERT_TRUE(frame->GetEchCheck(0)->GetValue());
        ASSERT_TRUE(sim::Register(1, 0x0D) & kEch);
        frame->SetStatusText(wxEmptyString, 0);
        g_skipDisplay = 0;
        sim::ClearRecords();

        act();

        EXPECT_FALSE(frame->Timer()->IsRunning());
        const std::vector<ConfigWrite> writes = ConfigWrites();
        EXPECT_EQ(writes.size(), 2u);
        ExpectPrecautionReachedBothChips(writes);
    }
}

TEST_P(HandlerTest, DisplayChoiceWritesNothing)
{
    StartWithKind();
    ASSERT_NO_FATAL_FAILURE(StartReadingWithChargeOn());
    g_skipDisplay = 0;
    g_sensor[1].fsens = 41234;

    Choose(frame->GetDisplayCombo(), 0);

    EXPECT_TRUE(sim::Writes(0).empty());
    EXPECT_TRUE(ConfigWrites().empty());
    EXPECT_TRUE(frame->GetEchCheck(0)->GetValue());
    EXPECT_TRUE(frame->GetEchCheck(1)->GetValue());
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(g_skipDisplay, 0);
    EXPECT_EQ(frame->GetSensorHzLabel(1)->GetLabel(), " 41234") << "the shown socket is refreshed";
    ExpectTimerRunsWithThePeriod();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, HandlerTest,
                         ::testing::Values<uint8_t>(SENSOR_KRV21A, SENSOR_KRV31A), KindName);

namespace {

enum class eAction { Tick, Spin, Choose };

// One change on the screen and the bits it must put into the next write.
struct TraceCase {
    const char* name;
    uint8_t     kind;
    int         idBase;
    int         sensor;
    eAction     action;
    int         value;
    int         reg;
    uint8_t     mask;
    uint8_t     bits;
    // A box of the same sensor that the refresh after the write must set.
    int         followerIdBase = 0;
    bool        followerChecked = false;
};

// gtest names the case instead of dumping its bytes.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

const TraceCase kTraceCases[] = {
    {"Krv21aLownSensor2", SENSOR_KRV21A, ID_KRV21A_LOWN, 1, eAction::Tick, 1, 0x0E, 0x08, 0x08},
    {"Krv21aNebufSensor1", SENSOR_KRV21A, ID_KRV21A_NEBUF, 0, eAction::Tick, 1, 0x0C, 0x40, 0x40},
    {"Krv21aForcechSensor1", SENSOR_KRV21A, ID_FORCECH, 0, eAction::Tick, 1, 0x0C, 0x80, 0x80},
    {"Krv21aRefSpin", SENSOR_KRV21A, ID_REF, 0, eAction::Spin, 5, 0x0B, 0x70, 0x50},
    {"Krv21aTargetSpinSensor2", SENSOR_KRV21A, ID_RECHARGE_TARGET, 1, eAction::Spin, 60, 0x09, 0xFF, 60},
    {"Krv21aThresholdSpin", SENSOR_KRV21A, ID_RECHARGE_THRESHOLD, 0, eAction::Spin, 33, 0x0A, 0xFF, 33},
    {"Krv21aOutputChoice", SENSOR_KRV21A, ID_KRV21A_OUTPUT_MODE, 0, eAction::Choose, 1, 0x0E, 0x40, 0x40},
    {"Krv21aWindowTimeChoice", SENSOR_KRV21A, ID_WINDOW_TIME, 1, eAction::Choose, 3, 0x0B, 0x0C, 0x0C},
    {"Krv21aLsensChoice", SENSOR_KRV21A, ID_SENS, 0, eAction::Choose, 1, 0x0C, 0x05, 0x04,
     ID_KRV21A_E9S, false},
    {"Krv31aLsensChoiceSensor2", SENSOR_KRV31A, ID_SENS, 1, eAction::Choose, 1, 0x0C, 0x05, 0x04,
     ID_KRV31A_NEIDCM, true},
    {"Krv31aEpwrSensor2", SENSOR_KRV31A, ID_KRV31A_EPWR, 1, eAction::Tick, 1, 0x0D, 0x20, 0x20},
    {"Krv31aNchpSensor1", SENSOR_KRV31A, ID_KRV31A_NCHP, 0, eAction::Tick, 1, 0x0B, 0x20, 0x20},
    {"Krv31aSetSpin", SENSOR_KRV31A, ID_KRV31A_SET, 0, eAction::Spin, 6, 0x0D, 0x07, 0x06},
    {"Krv31aThresholdSpin", SENSOR_KRV31A, ID_RECHARGE_THRESHOLD, 1, eAction::Spin, 31, 0x0A, 0x1F, 31},
};

class TraceTest : public ConfigFrameTest, public ::testing::WithParamInterface<TraceCase> {
protected:
    std::vector<ConfigWrite> TraceWrites() { return DecodeConfigWrites(ChannelAWritesInTrace(sim::TraceLines())); }
};

} // namespace

TEST_P(TraceTest, ChangeShowsUpInTheNextWrite)
{
    const TraceCase& c = GetParam();
    StartWith(c.kind);
    ShowImages(ChargingImage(), ChargingImage());
    frame->WriteAllSensors();
    frame->GetLogToFileCheck()->SetValue(false);
    Click(frame->GetStartReadingButton());
    Tick();
    sim::ClearRecords();

    const int sensor = c.sensor;
    const int id = c.idBase + c.sensor;
    switch (c.action) {
    case eAction::Tick:   Click(CheckAt(id)); break;
    case eAction::Spin:   Spin(SpinAt(id), c.value); break;
    case eAction::Choose: Choose(ComboAt(id), c.value); break;
    }

    const std::vector<ConfigWrite> writes = TraceWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(OnlyWriteTo(writes, sensor).Reg(c.reg) & c.mask, c.bits);
    EXPECT_EQ(OnlyWriteTo(writes, 1 - sensor).Reg(c.reg), ChargingImage()[c.reg] & ~kEch)
        << "the other sensor keeps its configuration";
    for (const ConfigWrite& w : writes)
        EXPECT_EQ(w.Reg(0x0D) & kEch, 0) << "sensor " << w.sensor;
    EXPECT_EQ(sim::Register(sensor, c.reg) & c.mask, c.bits);

    // The screen shows what was written, and every following tick writes it again.
    switch (c.action) {
    case eAction::Tick:   EXPECT_TRUE(CheckAt(id)->GetValue()); break;
    case eAction::Spin:   EXPECT_EQ(SpinAt(id)->GetValue(), c.value); break;
    case eAction::Choose: EXPECT_EQ(ComboAt(id)->GetSelection(), c.value); break;
    }
    if (c.followerIdBase) {
        EXPECT_EQ(CheckAt(c.followerIdBase + sensor)->GetValue(), c.followerChecked);
    }
    // Three ticks: the last one compares the read-back configuration.
    for (int n = 0; n < 3; ++n) {
        sim::ClearRecords();
        Tick();
        const std::vector<ConfigWrite> tick = TraceWrites();
        ASSERT_EQ(tick.size(), 2u);
        EXPECT_EQ(OnlyWriteTo(tick, sensor).Reg(c.reg) & c.mask, c.bits);
    }
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceTest, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The refresh follows the write: a threshold lowered by the KRV-21A rule is
// what both the chip and the spin end up with.
TEST_F(ConfigFrameTest, SpinnedThresholdIsWrittenAndShownBelowTheTarget)
{
    StartWith(SENSOR_KRV21A);
    ShowImages(ChargingImage(), ChargingImage());
    const struct {
        wxSpinCtrl* spin;
        int         value, target, threshold;
    } steps[] = {
        {frame->GetRechargeThresholdSpin(0), 49, 49, 48},
        {frame->GetRechargeThresholdSpin(0), 200, 49, 48},
        {frame->GetRechargeTargetSpin(0), 30, 30, 29},
        {frame->GetRechargeTargetSpin(0), 0, 0, 0},
        {frame->GetRechargeTargetSpin(0), 80, 80, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.target << "/" << step.threshold);
        sim::ClearRecords();
        Spin(step.spin, step.value);
        const ConfigWrite w = OnlyWriteTo(ConfigWrites(), 0);
        EXPECT_EQ(w.Reg(0x09), step.target);
        EXPECT_EQ(w.Reg(0x0A), step.threshold);
        EXPECT_EQ(frame->GetRechargeTargetSpin(0)->GetValue(), step.target);
        EXPECT_EQ(frame->GetRechargeThresholdSpin(0)->GetValue(), step.threshold);
    }
}

// The "Display" combo takes typed text, which leaves it with no selection. The
// dashboard still shows socket 0, so a change on it still reaches socket 0's
// chips, and the precaution is not reported while they keep charging.
TEST_P(HandlerTest, TextTypedIntoDisplayStillConfiguresTheShownSocket)
{
    StartWithKind();
    ASSERT_NO_FATAL_FAILURE(StartReadingWithChargeOn());
    frame->GetDisplayCombo()->ChangeValue("Socket 0-0-0x");
    ASSERT_EQ(frame->GetDisplayCombo()->GetSelection(), wxNOT_FOUND);

    Spin(frame->GetTdivSpin(1), 1);

    const std::vector<ConfigWrite> writes = ConfigWrites();
    ExpectPrecautionReachedBothChips(writes);
    EXPECT_EQ(OnlyWriteTo(writes, 1).Reg(0x0B), 1);

    g_sensor[0].fsens = 41234;
    frame->RefreshSensorPanels();
    EXPECT_EQ(frame->GetSensorHzLabel(0)->GetLabel(), " 41234");
}
