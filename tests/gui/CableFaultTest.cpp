// The USB cable pulled at any point of the board traffic.
#include "tests/support/GuiTest.h"

#include <iterator>
#include <string>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

// Far more transfers than a start-up or a tick makes; only a runaway loop reaches it.
constexpr long kTransferLimit = 2000;

class CableFaultTest : public FrameTest {
protected:
    CableFaultTest() { autoMake = false; }

    // Builds the frame on a fresh board whose cable comes out after `transfers` transfers.
    void StartUpPulledAfter(long transfers)
    {
        delete frame;
        frame = nullptr;
        ResetMeasurementState();
        sim::Reset();
        sim::SetRealTime(false);
        sim::SetUnplugAfter(transfers);
        MakeFrame();
        frame->GetLogToFileCheck()->SetValue(false);   // no files from these runs
    }

    bool Reading() { return frame->GetStartReadingButton()->GetLabel() == "READING..."; }

    // What the technician has to go by.
    bool ShowsTheFault()
    {
        return frame->GetSpiStatusLabel()->GetLabel() == "SPI has some errors"
            || frame->GetBoardStatusLabel()->GetLabel() == "Board disconnected";
    }

    // "Reconnect", START where the reading stopped, and ticks until the read-back
    // compares again: the chips answer with their own identity and settings.
    void ReconnectAndExpectReading()
    {
        Click(frame->GetReconnectButton());
        ASSERT_EQ(frame->GetBoardStatusLabel()->GetLabel(), "Board connected");
        ASSERT_TRUE(frame->GetStartReadingButton()->IsEnabled());
        if (!Reading())
            Click(frame->GetStartReadingButton());
        for (int n = 0; n < 5; ++n)
            Tick();
        EXPECT_TRUE(frame->Timer()->IsRunning());
        EXPECT_EQ(g_started, 1);
        EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
        EXPECT_EQ(frame->GetSerialLabel(0)->GetLabel(), "SN: 1200");
        EXPECT_EQ(frame->GetSerialLabel(1)->GetLabel(), "SN: 1201");
        EXPECT_GT(g_sensor[0].refCounts, 0.0);
        EXPECT_FALSE(sim::Unplugged());
    }
};

} // namespace

namespace {

// The start-up's transfers in ranges, each a test of its own so they run side
// by side; the last range runs to the end of the start-up, however long.
constexpr long kStartUpRange = 7;
const long kStartUpRangeStarts[] = {0, 7, 14, 21};

class CableFaultStartUpTest : public CableFaultTest, public ::testing::WithParamInterface<long> {};

} // namespace

// Each transfer of the start-up in turn is the last one before the cable comes
// out. The start-up ends, the screen shows the fault at the latest once the
// reading runs, and "Reconnect" brings the reading back.
TEST_P(CableFaultStartUpTest, PulledAtEveryTransferOfTheStartUp)
{
    const long first = GetParam();
    const bool lastRange = first == std::end(kStartUpRangeStarts)[-1];
    const long end = lastRange ? kTransferLimit : first + kStartUpRange;
    long pulledAt = first;
    for (; pulledAt < end; ++pulledAt) {
        SCOPED_TRACE(testing::Message() << "pulled after " << pulledAt << " transfers");
        StartUpPulledAfter(pulledAt);
        if (!sim::Unplugged())
            break;   // the start-up made fewer transfers than that
        if (frame->GetStartReadingButton()->IsEnabled()) {
            Click(frame->GetStartReadingButton());
            for (int n = 0; n < 4; ++n)
                Tick();
        }
        EXPECT_TRUE(ShowsTheFault());
        ASSERT_NO_FATAL_FAILURE(ReconnectAndExpectReading());
        if (HasFailure())
            break;   // one index told is enough
    }
    if (lastRange)
        EXPECT_LT(pulledAt, kTransferLimit);
    else
        EXPECT_EQ(pulledAt, end) << "the start-up ends before this range: cut the ranges again";
}

INSTANTIATE_TEST_SUITE_P(Ranges, CableFaultStartUpTest, ::testing::ValuesIn(kStartUpRangeStarts),
                         [](const auto& info) { return "From" + std::to_string(info.param); });

// The same for every transfer of one tick, on one frame.
TEST_F(CableFaultTest, PulledAtEveryTransferOfATick)
{
    StartUpPulledAfter(-1);
    Click(frame->GetStartReadingButton());
    for (int n = 0; n < 4; ++n)
        Tick();
    ASSERT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");

    long pulledAt = 0;
    for (; pulledAt < kTransferLimit; ++pulledAt) {
        SCOPED_TRACE(testing::Message() << "pulled after " << pulledAt << " transfers");
        sim::SetUnplugAfter(pulledAt);
        Tick();
        if (!sim::Unplugged()) {
            sim::SetUnplugAfter(-1);
            break;   // the tick made fewer transfers than that
        }
        // A cable pulled during the tick's last writes shows with the next read.
        Tick();
        EXPECT_TRUE(ShowsTheFault());
        EXPECT_TRUE(frame->Timer()->IsRunning());
        ASSERT_NO_FATAL_FAILURE(ReconnectAndExpectReading());
        if (HasFailure())
            break;
    }
    EXPECT_GE(pulledAt, 4) << "two reads and two writes at least";
    EXPECT_LT(pulledAt, kTransferLimit);
}

// Reads lost at start-up leave zeros where the serial numbers and identities
// belong. A reconnect while reading takes them in again rather than comparing
// the chips with those zeros on every tick.
TEST_F(CableFaultTest, ReconnectWhileReadingTakesTheIdentityInAgain)
{
    // The first start-up whose open succeeds has every read after it fail.
    long pulledAt = 0;
    for (; pulledAt < kTransferLimit; ++pulledAt) {
        StartUpPulledAfter(pulledAt);
        if (frame->GetStartReadingButton()->IsEnabled())
            break;
    }
    ASSERT_TRUE(sim::Unplugged());
    Click(frame->GetStartReadingButton());
    for (int n = 0; n < 6; ++n)
        Tick();
    ASSERT_EQ(g_started, 1);
    EXPECT_EQ(frame->GetSerialLabel(0)->GetLabel(), "SN: 0");
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI has some errors");

    Click(frame->GetReconnectButton());
    EXPECT_EQ(g_started, 0);
    EXPECT_TRUE(Reading());
    // The first three ticks take the identity in, the fourth compares again.
    for (int n = 0; n < 3; ++n)
        Tick();
    EXPECT_EQ(frame->GetSerialLabel(0)->GetLabel(), "SN: 1200");
    Tick();
    EXPECT_EQ(g_started, 1);
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
    EXPECT_EQ(frame->GetChipVersionLabel(0)->GetLabel(), frame->GetChipVersionLabel(1)->GetLabel());
    for (int n = 0; n < 3; ++n)
        Tick();
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
}

// A failed reconnect leaves the baseline alone: there is nothing to read.
TEST_F(CableFaultTest, FailedReconnectKeepsTheBaseline)
{
    StartUpPulledAfter(-1);
    Click(frame->GetStartReadingButton());
    for (int n = 0; n < 4; ++n)
        Tick();
    ASSERT_EQ(g_started, 1);
    sim::Unplug();
    Click(frame->GetReconnectButton());
    EXPECT_EQ(g_started, 1);
    EXPECT_EQ(frame->GetBoardStatusLabel()->GetLabel(), "Board disconnected");
    EXPECT_FALSE(frame->Timer()->IsRunning());
}
