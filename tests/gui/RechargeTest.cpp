// The recharge buttons on the simulated board: what reaches the image, the
// chips and the screen, with the reading running or stopped.
#include "tests/gui/ConfigFixture.h"

#include <cstring>

namespace {

// The bit the Force all and Charge all buttons are expected to add to register 0x0D on both kinds.
constexpr uint8_t kEch = 0x40;
// The bit those buttons are expected to set in register 0x0B on KRV-31A; KRV-21A expects 0x0B to
// be zero.
constexpr uint8_t kEvbchp = 0x40;

// Builds an image with the given target in 0x09 and threshold in 0x0A, with 0x0C and 0x0D preset;
// every other register is zero. A fresh call is also the reference that shows whether a button
// left a sensor's image untouched.
sRegImage RechargeImage(uint8_t target, uint8_t threshold)
{
    sRegImage image{};
    image[0x09] = target;
    image[0x0A] = threshold;
    image[0x0C] = 0x01;
    image[0x0D] = 0x02;   // KRV-21A CHMODE "Bit control"
    return image;
}

class RechargeTest : public KindFrameTest {
protected:
    wxButton* AutoTargetButton() { return frame->Find<wxButton>(ID_AUTO_TARGET); }

    // Clicks START with log-to-file unchecked, then advances the simulated clock and ticks the
    // given number of times; with zero ticks it only starts the timer.
    void StartReading(int ticks)
    {
        frame->GetLogToFileCheck()->SetValue(false);
        Click(frame->GetStartReadingButton());
        ASSERT_TRUE(frame->Timer()->IsRunning());
        // Each tick a full one-second window later, so the counts are the frequencies.
        for (int n = 0; n < ticks; ++n) {
            sim::AdvanceTime(1000);
            Tick();
        }
    }

    // Decodes only the channel A config writes in the trace recorded since the last
    // sim::ClearRecords.
    std::vector<ConfigWrite> TraceWrites() { return DecodeConfigWrites(ChannelAWritesInTrace(sim::TraceLines())); }

    // When the timer should run, it must also be periodic at g_timerPeriodMs, so a button must not
    // leave it one-shot or at another interval.
    void ExpectTimer(bool running)
    {
        EXPECT_EQ(frame->Timer()->IsRunning(), running);
        if (running) {
            EXPECT_FALSE(frame->Timer()->IsOneShot());
            EXPECT_EQ(frame->Timer()->GetInterval(), g_timerPeriodMs);
        }
    }
};

} // namespace

// Reference oscillators at known rates give the worked targets; the image
// changes at once, the chips and the screen with the next tick.
TEST_P(RechargeTest, AutoTargetReachesTheChipsWithTheNextTick)
{
    StartWithKind();
    // Per sensor: the reference rate and the tdiv, target and threshold the button should derive
    // for this kind.
    struct Expect { double refHz; int tdiv, target, threshold; };
    // The counts are the frequencies, give or take one.
    const Expect wants[2] = {
        Krv31a() ? Expect{100000, 0, 12, 9} : Expect{50000, 2, 196, 116},
        Krv31a() ? Expect{31000, 1, 30, 10} : Expect{120000, 1, 235, 194},
    };
    // The second frequency is set 500 Hz below the reference rate.
    for (int s = 0; s < kSensorCount; ++s)
        sim::SetFrequencies(s, wants[s].refHz, wants[s].refHz - 500);
    // Both images and, through WriteAllSensors, both chips start at target 11 and threshold 5, so
    // any other value seen later came from the button.
    ShowImages(RechargeImage(11, 5), RechargeImage(11, 5));
    frame->WriteAllSensors();
    // Set here so that the click can be seen clearing it.
    frame->GetSyncConfigCheck()->SetValue(true);
    ASSERT_NO_FATAL_FAILURE(StartReading(4));
    ASSERT_EQ(g_started, 1);
    ASSERT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
    ASSERT_NEAR(g_sensor[0].refCounts, wants[0].refHz, 2);
    // Clearing the records makes the checks below see only what happens from the click on.
    sim::ClearRecords();

    Click(AutoTargetButton());

    // Nothing goes over SPI to sensor 0 at the click.
    EXPECT_TRUE(sim::Writes(0).empty()) << "the image only";
    EXPECT_FALSE(frame->GetSyncConfigCheck()->GetValue());
    ExpectTimer(true);
    // The tdiv field is bit 0 of 0x0B on KRV-31A and the low two bits on KRV-21A.
    const uint8_t tdivMask = Krv31a() ? 0x01 : 0x03;
    for (int s = 0; s < kSensorCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(g_regImage[s][0x0B] & tdivMask, wants[s].tdiv);
        EXPECT_EQ(g_regImage[s][0x09], wants[s].target);
        EXPECT_EQ(g_regImage[s][0x0A], wants[s].threshold);
        EXPECT_EQ(frame->GetRechargeTargetSpin(s)->GetValue(), 11) << "not shown before the tick";
        EXPECT_EQ(sim::Register(s, 0x09), 11);
    }

    // This tick sends exactly one config write to each chip, carrying the new image, and refreshes
    // the spins from it.
    Tick();
    const std::vector<ConfigWrite> writes = TraceWrites();
    ASSERT_EQ(writes.size(), 2u);
    for (int s = 0; s < kSensorCount; ++s) {
        SCOPED_TRACE(s);
        const ConfigWrite w = OnlyWriteTo(writes, s);
        EXPECT_EQ(w.Reg(0x09), wants[s].target);
        EXPECT_EQ(w.Reg(0x0A), wants[s].threshold);
        EXPECT_EQ(w.Reg(0x0B) & tdivMask, wants[s].tdiv);
        EXPECT_EQ(sim::Register(s, 0x09), wants[s].target);
        EXPECT_EQ(frame->GetRechargeTargetSpin(s)->GetValue(), wants[s].target);
        EXPECT_EQ(frame->GetRechargeThresholdSpin(s)->GetValue(), wants[s].threshold);
        EXPECT_EQ(frame->GetTdivSpin(s)->GetValue(), wants[s].tdiv);
    }
    // That tick read the chips' old settings against the new image; the next one agrees.
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI has some errors");
    Tick();
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
    ExpectTimer(true);
}

// With the reading stopped the new values wait in the image; the next START writes them.
TEST_P(RechargeTest, AutoTargetWhileStoppedWaitsForStart)
{
    StartWithKind();
    sim::SetFrequencies(0, 50000, 49500);
    sim::SetFrequencies(1, 50000, 49500);
    ASSERT_NO_FATAL_FAILURE(StartReading(2));
    // The start-up defaults count over a quarter of a second.
    ASSERT_NEAR(g_sensor[0].refCounts, 12500, 2);
    ASSERT_EQ(g_sensor[0].gateMs, 250);
    Click(frame->GetStartReadingButton());
    ASSERT_FALSE(frame->Timer()->IsRunning());
    const int shownTarget = frame->GetRechargeTargetSpin(0)->GetValue();
    // Sensor 1 is marked unpopulated and its image saved, to show that the button skips it.
    g_sensor[1].populated = 0;
    const sRegImage untouched = g_regImage[1];
    sim::ClearRecords();

    Click(AutoTargetButton());

    ExpectTimer(false);
    EXPECT_TRUE(sim::Writes(0).empty());
    // 12500 counts: 12 x 1024 nearest, 97 x 128 below; 20,000 Hz over 250 ms below that.
    const int target = Krv31a() ? 12 : 98;
    const int threshold = Krv31a() ? 7 : 57;
    EXPECT_EQ(g_regImage[0][0x09], target);
    EXPECT_EQ(g_regImage[0][0x0A], threshold);
    // While stopped, the spin keeps its old value even though the image changed.
    EXPECT_EQ(frame->GetRechargeTargetSpin(0)->GetValue(), shownTarget);
    // Sensor 1's image must be byte for byte as it was before the click.
    EXPECT_EQ(0, memcmp(g_regImage[1].reg, untouched.reg, sizeof untouched.reg));

    // START itself writes the waiting image; unpopulated sensor 1 gets no write.
    Click(frame->GetStartReadingButton());
    const std::vector<ConfigWrite> writes = TraceWrites();
    ASSERT_EQ(writes.size(), 1u) << "sensor 2 is not populated";
    EXPECT_EQ(OnlyWriteTo(writes, 0).Reg(0x09), target);
    EXPECT_EQ(OnlyWriteTo(writes, 0).Reg(0x0A), threshold);
}

namespace {

// One press of Force all (force true) or Charge all, the target in the image, and the threshold
// expected in the write for each kind.
struct ButtonCase {
    const char* name;
    bool        force;
    uint8_t     target;
    int         thresholdKrv21a, thresholdKrv31a;
};

// A threshold of 5 under targets 0, 1, 2 and 20.
const ButtonCase kButtonCases[] = {
    {"Force all, target 20", true, 20, 19, 18},
    {"Force all, target 2", true, 2, 1, 0},
    {"Force all, target 1", true, 1, 0, 5},
    {"Force all, target 0", true, 0, 5, 5},
    {"Charge all, target 20", false, 20, 5, 5},
};

} // namespace

// Both buttons write at once to every populated chip and show what they wrote;
// the timer ends as it was found.
TEST_P(RechargeTest, ForceAndChargeAllWriteAndShow)
{
    StartWithKind();
    // Runs every case first with the timer running, then with it stopped.
    for (const bool reading : {true, false}) {
        for (const ButtonCase& c : kButtonCases) {
            SCOPED_TRACE(testing::Message() << c.name << (reading ? ", reading" : ", stopped"));
            const int threshold = Krv31a() ? c.thresholdKrv31a : c.thresholdKrv21a;
            // Each case starts from a fresh image written to both chips, so earlier cases leave no
            // trace.
            ShowImages(RechargeImage(c.target, 5), RechargeImage(c.target, 5));
            frame->WriteAllSensors();
            // Each running case ends by clicking START to stop, so this only ever starts the
            // timer.
            if (reading != frame->Timer()->IsRunning()) {
                ASSERT_NO_FATAL_FAILURE(StartReading(0));
            }
            frame->GetSyncConfigCheck()->SetValue(true);
            sim::ClearRecords();

            // The write happens at the click itself, with no tick needed.
            Click(c.force ? frame->GetForceAllButton() : frame->GetChargeAllButton());

            const std::vector<ConfigWrite> writes = TraceWrites();
            ASSERT_EQ(writes.size(), 2u);
            for (int s = 0; s < kSensorCount; ++s) {
                SCOPED_TRACE(s);
                const ConfigWrite w = OnlyWriteTo(writes, s);
                EXPECT_EQ(w.Reg(0x09), c.target);
                EXPECT_EQ(w.Reg(0x0A), threshold);
                EXPECT_EQ(w.Reg(0x0C), 0x01);
                // KRV-31A expects the kEvbchp bit in 0x0B and keeps 0x02 in 0x0D; KRV-21A expects
                // 0x0B cleared, 0x01 in place of 0x02 in 0x0D, and the charge mode combo at entry
                // 1.
                if (Krv31a()) {
                    EXPECT_EQ(w.Reg(0x0B), kEvbchp);
                    EXPECT_EQ(w.Reg(0x0D), 0x02 | kEch);
                    EXPECT_TRUE(frame->GetKrv31aEvbchpCheck(s)->GetValue());
                } else {
                    EXPECT_EQ(w.Reg(0x0B), 0);
                    EXPECT_EQ(w.Reg(0x0D), 0x01 | kEch);
                    EXPECT_EQ(frame->GetChargeModeCombo(s)->GetSelection(), 1);
                }
                EXPECT_EQ(sim::Register(s, 0x0A), threshold);
                EXPECT_TRUE(frame->GetEchCheck(s)->GetValue());
                EXPECT_EQ(frame->GetRechargeThresholdSpin(s)->GetValue(), threshold);
            }
            EXPECT_FALSE(frame->GetSyncConfigCheck()->GetValue());
            ExpectTimer(reading);
            // With the timer stopped there is no tick to check.
            if (!reading)
                continue;
            // The ticks after it agree with the chips.
            sim::ClearRecords();
            // The next tick writes the same threshold, so the chips and the image agree and SPI
            // reports no errors.
            Tick();
            EXPECT_EQ(OnlyWriteTo(TraceWrites(), 0).Reg(0x0A), threshold);
            EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
            // Stops the timer so the next running case can start it again.
            Click(frame->GetStartReadingButton());
        }
    }
}

// An unpopulated sensor keeps its image and gets no write; with none populated
// the buttons write nothing at all.
TEST_P(RechargeTest, UnpopulatedSensorsAreLeftAlone)
{
    StartWithKind();
    // Exactly one sensor populated, either way round, then neither.
    const struct { bool populated0, populated1; } cases[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        // The same populated states are tried with every button, including Auto target.
        for (wxButton* button : {frame->GetForceAllButton(), frame->GetChargeAllButton(), AutoTargetButton()}) {
            SCOPED_TRACE(testing::Message() << c.populated0 << c.populated1 << " " << button->GetLabel());
            ShowImages(RechargeImage(20, 5), RechargeImage(20, 5));
            g_sensor[0].populated = c.populated0;
            g_sensor[1].populated = c.populated1;
            // Counts and gate are set directly, since the timer never runs in this test.
            g_sensor[0].refCounts = g_sensor[1].refCounts = 50000;
            g_sensor[0].gateMs = g_sensor[1].gateMs = 1000;
            sim::ClearRecords();

            Click(button);

            // Every config write is counted here, not only those in the channel A trace.
            const std::vector<ConfigWrite> writes = ConfigWrites();
            const bool writesAtOnce = button != AutoTargetButton();
            // Force all and Charge all write once per populated sensor; Auto target, with the
            // timer stopped, writes nothing.
            EXPECT_EQ(writes.size(), writesAtOnce ? size_t(c.populated0) + size_t(c.populated1) : 0u);
            const bool populated[2] = {c.populated0, c.populated1};
            for (int s = 0; s < kSensorCount; ++s) {
                const sRegImage before = RechargeImage(20, 5);
                // A sensor's image is unchanged exactly when the sensor is unpopulated.
                const bool same = 0 == memcmp(g_regImage[s].reg, before.reg, sizeof before.reg);
                EXPECT_EQ(same, !populated[s]) << "sensor " << s;
            }
        }
    }
}

// Each test runs once for KRV-21A and once for KRV-31A, with KindName naming the instances.
INSTANTIATE_TEST_SUITE_P(BothKinds, RechargeTest,
                         ::testing::Values<uint8_t>(SENSOR_KRV21A, SENSOR_KRV31A), KindName);
