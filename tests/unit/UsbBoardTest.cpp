// The controller driver against the simulated board: the exact bytes of the
// set-up, pin operations, register frames and gate pulses, and its failure paths.
#include "tests/unit/SimFixture.h"

#include <algorithm>
#include <functional>

namespace {

constexpr uint8_t kSelectSensor0 = 0x10;
constexpr uint8_t kSelectSensor1 = 0x08;

bool BothDeselected()
{
    const sim::Pins a = sim::PinState(0);
    const uint8_t selects = kSelectSensor0 | kSelectSensor1;
    return (a.lowDir & selects) == selects && (a.lowValue & selects) == selects;
}

} // namespace

// --- Opening

TEST_F(SimTest, OpenSetsUpBothChannelsInOrder)
{
    cUsbBoard board(65535);
    ASSERT_TRUE(board.Open(2));
    EXPECT_TRUE(board.IsOpen());

    const std::vector<std::string> expected = {
        "devices 2",
        "A: open", "A: queue 0", "A: reset", "A: latency 16", "A: bitmode 00 00", "A: bitmode 08 02",
        "A: queue 0",
        "A> 80 1A 9B 82 00 00 86 B6 00 80 1A 9B",
        "B: open", "B: queue 0", "B: reset", "B: latency 16", "B: bitmode 00 00", "B: bitmode 9B 02",
        "A: queue 0", "B: queue 0",
        "B> 80 20 A2 82 00 00 86 B6 00 85",
        "B> 80 A0 A2",
    };
    EXPECT_EQ(sim::TraceLines(), expected);
    // Channel B's set-up transfer carries only its own ten bytes.
    EXPECT_EQ(sim::Writes(1), (std::vector<Bytes>{Hex("80 20 A2 82 00 00 86 B6 00 85"), Hex("80 A0 A2")}));
}

TEST_F(SimTest, PinsAfterOpen)
{
    cUsbBoard board(65535);
    ASSERT_TRUE(board.Open(2));

    const sim::ChannelState a = sim::Channel(0), b = sim::Channel(1);
    EXPECT_EQ(a.pins.lowValue, 0x1A);
    EXPECT_EQ(a.pins.lowDir, 0x9B);
    EXPECT_EQ(a.pins.lowValue & 0x01, 0) << "clock idles low";
    EXPECT_NE(a.pins.lowValue & 0x02, 0) << "data line high";
    EXPECT_TRUE(BothDeselected());
    EXPECT_EQ(a.pins.lowValue & 0x80, 0) << "A bit 7 low";
    EXPECT_EQ(a.pins.highDir, 0x00);
    EXPECT_EQ(b.pins.lowValue, 0xA0);
    EXPECT_EQ(b.pins.lowDir, 0xA2);
    EXPECT_EQ(b.pins.highDir, 0x00);
    for (const auto& channel : {a, b}) {
        EXPECT_TRUE(channel.open);
        EXPECT_TRUE(channel.mpsse);
        EXPECT_EQ(channel.divisor, 0x00B6);
        EXPECT_EQ(channel.latencyMs, 16);
        EXPECT_FALSE(channel.loopback);
    }
    EXPECT_EQ(board.LowValue(0), 0x1A);
    EXPECT_EQ(board.LowDir(1), 0xA2);
}

TEST_F(SimTest, OpenNeedsExactlyTwoDevices)
{
    for (int devices : {0, 1, 3}) {
        SCOPED_TRACE(devices);
        Rebuild();
        sim::SetDeviceCount(devices);
        cUsbBoard board(65535);
        EXPECT_FALSE(board.Open(2));
        EXPECT_FALSE(board.IsOpen());
        EXPECT_EQ(sim::TraceLines(), std::vector<std::string>{"devices " + std::to_string(devices)});
        for (int channel = 0; channel < devices; ++channel)
            EXPECT_FALSE(sim::Channel(channel).open);
    }
}

TEST_F(OpenBoardTest, OpenOnAnOpenBoardClosesBothChannelsFirst)
{
    ASSERT_TRUE(board.Open(2));
    const std::vector<std::string> lines = sim::TraceLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "A: close");
    EXPECT_EQ(lines[1], "B: close");
    EXPECT_EQ(lines[2], "devices 2");
    EXPECT_TRUE(sim::Channel(0).open);
    EXPECT_TRUE(sim::Channel(1).open);
    // The second open finds channel A's direction image, so both masks are 9B.
    EXPECT_EQ(sim::Channel(0).bitModeMask, 0x9B);
}

TEST_F(OpenBoardTest, CloseReleasesBothChannelsAndTheHandles)
{
    board.Close();
    EXPECT_FALSE(board.IsOpen());
    EXPECT_EQ(sim::TraceLines(), (std::vector<std::string>{"A: close", "B: close"}));
    EXPECT_FALSE(sim::Channel(0).open);

    // The handles are forgotten: a flush fails without a transfer, and a second
    // close calls nothing.
    sim::ClearRecords();
    board.Queue(0x87);
    EXPECT_FALSE(board.Flush(0));
    EXPECT_TRUE(sim::Transfers().empty());
    EXPECT_EQ(sim::TraceLines(), std::vector<std::string>{"?: write error"});
    sim::ClearRecords();
    board.Close();
    EXPECT_TRUE(sim::TraceLines().empty());
}

// --- Single lines

TEST_F(OpenBoardTest, StrobeIsTwoTransfersWithB7AsItIs)
{
    board.StrobeB5Low();
    EXPECT_EQ(sim::Writes(1), (std::vector<Bytes>{Hex("80 80 A2"), Hex("80 A0 A2")}));

    board.SetB7Low();
    sim::ClearRecords();
    board.StrobeB5Low();
    EXPECT_EQ(sim::Writes(1), (std::vector<Bytes>{Hex("80 00 A2"), Hex("80 20 A2")}));
    EXPECT_NE(sim::PinState(1).lowValue & 0x20, 0) << "strobe ends high";
}

TEST_F(SimTest, PinOperationsSendWholeBytesInOneTransfer)
{
    struct Case {
        const char* name;
        std::function<void(cUsbBoard&)> op;
        int channel;
        const char* bytes;
    };
    const Case cases[] = {
        {"SetB7High", [](cUsbBoard& b) { b.SetB7High(); }, 1, "80 A0 A2"},
        {"SetB7Low", [](cUsbBoard& b) { b.SetB7Low(); }, 1, "80 20 A2"},
        {"SetA5High", [](cUsbBoard& b) { b.SetA5High(); }, 0, "80 3A 9B"},
        {"SetA0High", [](cUsbBoard& b) { b.SetA0High(); }, 0, "80 1B 9B"},
        {"SetA0Low", [](cUsbBoard& b) { b.SetA0Low(); }, 0, "80 1A 9B"},
        {"SetA1Low", [](cUsbBoard& b) { b.SetA1Low(); }, 0, "80 1A 9B 80 18 9B"},
        {"PulseA1", [](cUsbBoard& b) { b.PulseA1(); }, 0, "80 18 9B 80 1A 9B 80 1A 9B 80 18 9B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        cUsbBoard board(65535);
        ASSERT_TRUE(board.Open(2));
        sim::ClearRecords();
        c.op(board);
        EXPECT_EQ(sim::Writes(c.channel), std::vector<Bytes>{Hex(c.bytes)});
        EXPECT_TRUE(sim::Writes(1 - c.channel).empty());
        EXPECT_EQ(board.Queued(), 0u);
    }
}

TEST_F(OpenBoardTest, DataLineDirectionIsOnlyQueued)
{
    board.DataLineInput();
    EXPECT_EQ(board.Queued(), 3u);
    EXPECT_TRUE(sim::Transfers().empty());
    board.DataLineOutput();
    ASSERT_TRUE(board.Flush(0));
    EXPECT_EQ(sim::Writes(0), std::vector<Bytes>{Hex("80 1A 99 80 1A 9B")});
    // A5 is an input: its value bit goes out, the pin stays an input.
    board.SetA5High();
    EXPECT_EQ(sim::PinState(0).lowDir & 0x20, 0);
}

// --- Queue

TEST_F(SimTest, QueueRefusesBytesBeyondItsSizeAndTheFlushFails)
{
    cUsbBoard board(16);
    ASSERT_TRUE(board.Open(2));   // the set-up transfers fit in 16 bytes
    sim::ClearRecords();

    for (int i = 0; i < 16; ++i)
        board.Queue(0x87);
    EXPECT_TRUE(board.Flush(0)) << "exactly full is fine";
    EXPECT_EQ(sim::Writes(0), std::vector<Bytes>{Bytes(16, 0x87)});

    sim::ClearRecords();
    for (int i = 0; i < 17; ++i)
        board.Queue(0x87);
    EXPECT_EQ(board.Queued(), 16u);
    EXPECT_FALSE(board.Flush(0));
    EXPECT_EQ(board.Queued(), 0u);
    EXPECT_TRUE(sim::Transfers().empty()) << "a cut-off command stream is not sent";

    board.SetA0High();
    EXPECT_EQ(sim::Writes(0), std::vector<Bytes>{Hex("80 1B 9B")});

    // A pulse that cannot fit is refused before anything is queued.
    sim::ClearRecords();
    EXPECT_FALSE(board.PulseB(250.0f));
    EXPECT_TRUE(sim::Transfers().empty());
    EXPECT_EQ(board.Queued(), 0u);
}

TEST_F(OpenBoardTest, FailedFlushEmptiesTheQueue)
{
    sim::FailTransfer();
    board.Queue(0x80);
    board.Queue(0x00);
    board.Queue(0x9B);
    EXPECT_FALSE(board.Flush(0));
    EXPECT_EQ(board.Queued(), 0u);

    board.SetA0High();
    EXPECT_EQ(sim::Writes(0), std::vector<Bytes>{Hex("80 1B 9B")}) << "nothing stale is resent";
}

TEST_F(OpenBoardTest, DrainDiscardsPendingAnswersOneByOne)
{
    board.Queue(0xAB);   // no such command: the chip answers FA AB
    ASSERT_TRUE(board.Flush(0));
    sim::ClearRecords();
    board.DrainInput();
    EXPECT_EQ(sim::TraceLines(), (std::vector<std::string>{"A: queue 2", "A< FA", "A: queue 1", "A< AB",
                                                           "A: queue 0", "B: queue 0"}));

    // With the cable gone the drain gives up instead of spinning.
    sim::Unplug();
    board.DrainInput();
}

// --- Register frames

TEST_F(OpenBoardTest, WriteRegisterBytes)
{
    EXPECT_TRUE(board.WriteRegister(0x31, 0x09, 0));
    EXPECT_EQ(sim::Writes(0), (std::vector<Bytes>{Hex("80 0A 9B 82 00 00"), Hex("80 0A 9B 11 01 00 49 31"),
                                                  Hex("80 1A 9B 82 00 00")}));
    EXPECT_EQ(sim::Register(0, 0x09), 0x31);
    EXPECT_EQ(sim::Register(1, 0x09), 0x00);
    EXPECT_TRUE(BothDeselected());
}

TEST_F(OpenBoardTest, BurstReadBytesAndDataLineLeftAsInput)
{
    uint8_t out[21] = {};
    ASSERT_TRUE(board.ReadRegisters(out, 0x00, 21, 1));
    EXPECT_EQ(sim::Writes(0), (std::vector<Bytes>{Hex("80 12 9B 82 00 00"),
                                                  Hex("80 12 9B 11 00 00 80 80 12 99 20 14 00"),
                                                  Hex("80 1A 99 82 00 00")}));
    ASSERT_EQ(sim::Reads(0).size(), 1u);
    EXPECT_EQ(sim::Reads(0)[0].size(), 21u);
    EXPECT_EQ(out[0x13], 0x01);
    for (int a = 0x09; a < 21; ++a)
        EXPECT_EQ(out[a], sim::Register(1, a)) << a;

    // The next frame's select still sends the data line as an input; its
    // command transfer makes it an output again.
    sim::ClearRecords();
    board.WriteRegister(0x55, 0x0A, 0);
    EXPECT_EQ(sim::Writes(0), (std::vector<Bytes>{Hex("80 0A 99 82 00 00"), Hex("80 0A 9B 11 01 00 4A 55"),
                                                  Hex("80 1A 9B 82 00 00")}));
    EXPECT_EQ(sim::Register(0, 0x0A), 0x55);
}

TEST_F(OpenBoardTest, SingleReadBytes)
{
    uint8_t value = 0;
    ASSERT_TRUE(board.ReadRegister(&value, 0x13, 0));
    EXPECT_EQ(value, 0x01);
    EXPECT_EQ(sim::Writes(0), (std::vector<Bytes>{Hex("80 0A 9B 82 00 00"),
                                                  Hex("80 0A 9B 11 00 00 93 80 0A 99 20 00 00 80 0A 9B"),
                                                  Hex("1A 01 00"), Hex("80 1A 9B 82 00 00")}));
    EXPECT_EQ(sim::Reads(0), std::vector<Bytes>{Hex("01")});
}

TEST_F(OpenBoardTest, BurstWriteSendsTheImageSlice)
{
    uint8_t image[64] = {};
    for (int a = 0; a < 64; ++a)
        image[a] = static_cast<uint8_t>(0xA0 + a);
    EXPECT_TRUE(board.WriteRegisters(image, 0x09, 7, 1));
    EXPECT_EQ(sim::Writes(0)[1], Hex("80 12 9B 11 07 00 49 A9 AA AB AC AD AE AF"));
    for (int a = 0x09; a <= 0x0F; ++a)
        EXPECT_EQ(sim::Register(1, a), image[a]);

    // A slice past the end of the image is refused, not read out of bounds.
    sim::ClearRecords();
    EXPECT_FALSE(board.WriteRegisters(image, 0x3C, 5, 0));
    EXPECT_TRUE(sim::Transfers().empty());
}

TEST(SensorAddress, MapsIndexToBoardPosition)
{
    struct Case { int index, address, tray, carrier, socket; };
    const Case cases[] = {
        {0, 0, 0, 0, 0},     {1, 1, 0, 0, 0},     {9, 9, 0, 0, 4},       {10, 16, 0, 1, 0},
        {49, 73, 0, 4, 4},   {50, 128, 1, 5, 0},  {60, 144, 1, 6, 0},    {199, 457, 3, 19, 4},
        {200, 512, 4, 20, 0}, {250, 562, 4, 20, 1},
    };
    for (const Case& c : cases) {
        int address = -1, tray = -1, carrier = -1, socket = -1;
        cUsbBoard::SensorAddress(c.index, &address, &tray, &carrier, &socket);
        EXPECT_EQ(address, c.address) << c.index;
        EXPECT_EQ(tray, c.tray) << c.index;
        EXPECT_EQ(carrier, c.carrier) << c.index;
        EXPECT_EQ(socket, c.socket) << c.index;
    }
}

// --- Gate pulse

TEST_F(OpenBoardTest, PulseBPatterns)
{
    struct Case { float ms; uint32_t whole; uint8_t partial; };
    const Case cases[] = {
        {1.0f, 4, 0x00}, {250.0f, 1024, 0xF0}, {2000.0f, 8196, 0xF8}, {0.0f, 0, 0x00}, {0.1f, 0, 0xE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        sim::ClearRecords();
        ASSERT_TRUE(board.PulseB(c.ms));
        const uint32_t n = c.whole + 1;
        Bytes expected = {0x11, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
        expected.insert(expected.end(), c.whole, 0xFF);
        expected.push_back(c.partial);
        expected.push_back(0x00);
        EXPECT_EQ(expected.size(), n + 4);
        EXPECT_EQ(sim::Writes(1), (std::vector<Bytes>{expected, expected}));
        EXPECT_TRUE(sim::Writes(0).empty());
    }
    sim::ClearRecords();
    board.PulseB(1.0f);
    EXPECT_EQ(sim::TraceLines(), (std::vector<std::string>{"B> 11 05 00 FF FF FF FF 00 00",
                                                           "B> 11 05 00 FF FF FF FF 00 00"}));
}

TEST_F(OpenBoardTest, PulseBStopsAtAFailedFirstTransfer)
{
    sim::FailTransfer();
    EXPECT_FALSE(board.PulseB(1.0f));
    EXPECT_TRUE(sim::Writes(1).empty());
    sim::FailTransfer(1);
    EXPECT_FALSE(board.PulseB(1.0f)) << "the second transfer's result is the answer";
}

// --- Failed frames

TEST_F(OpenBoardTest, FailedFrameRaisesBothChipSelects)
{
    struct Case {
        const char* name;
        long goodTransfers;   // transfers that work before the one that fails
        bool single;
    };
    // Burst read: select, command, read. Single read: select, command, clocks, read.
    const Case cases[] = {
        {"burst read, command lost", 1, false}, {"burst read, read fails", 2, false},
        {"single read, command fails", 1, true}, {"single read, clocks fail", 2, true},
        {"single read, read fails", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.DrainInput();   // answers left by an earlier case would use up transfers
        sim::ClearRecords();
        sim::FailTransfer(c.goodTransfers);
        uint8_t out[21] = {};
        const bool ok = c.single ? board.ReadRegister(out, 0x13, 0) : board.ReadRegisters(out, 0, 21, 0);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(BothDeselected());
        const auto writes = sim::Writes(0);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().size(), 6u);
        EXPECT_EQ(writes.back()[1] & 0x18, 0x18) << "the last transfer deselects";

        // The next frame reaches only its own chip.
        const uint8_t before = sim::Register(0, 0x0F);
        board.WriteRegister(0x5A, 0x0F, 1);
        EXPECT_EQ(sim::Register(0, 0x0F), before);
        EXPECT_EQ(sim::Register(1, 0x0F), 0x5A);
        board.WriteRegister(0x00, 0x0F, 1);
    }
}

// A frame that fails or comes back short must not leave part of itself over the
// previous frame's bytes: the caller would see two cycles mixed.
TEST_F(OpenBoardTest, FailedOrShortBurstReadLeavesTheBufferWhole)
{
    struct Case {
        const char* name;
        void (*fault)();
    };
    const Case cases[] = {
        {"one byte short", [] { sim::ShortenNextRead(20); }},
        {"half the frame", [] { sim::ShortenNextRead(10); }},
        {"nothing arrives", [] { sim::ShortenNextRead(0); }},
        {"read fails", [] { sim::FailTransfer(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[21];
        std::fill(std::begin(out), std::end(out), 0xEE);
        c.fault();
        EXPECT_FALSE(board.ReadRegisters(out, 0, 21, 0));
        EXPECT_EQ(std::count(std::begin(out), std::end(out), 0xEE), 21);

        // What was left queued does not spill into the next frame.
        ASSERT_TRUE(board.ReadRegisters(out, 0, 21, 0));
        EXPECT_EQ(out[0x13], sim::Register(0, 0x13));
        EXPECT_EQ(out[0x09], sim::Register(0, 0x09));
    }
}

// Driver errors come in bursts. A read whose answer stayed queued, then a drain
// that fails part-way through it, would leave the rest of that answer in front
// of the next frame's: the next read would take the other chip's bytes for its
// own. It fails instead, sending nothing, and the read after it is whole.
TEST_F(OpenBoardTest, ReadAfterAFailedDrainFailsAndTheNextIsTheChipsOwn)
{
    sim::SetSerials(0x0A0B0C, 0x0D0E0F);
    for (long drained : {0L, 5L, 20L}) {
        SCOPED_TRACE(testing::Message() << drained << " bytes drained before the drain fails");
        uint8_t out[21];
        sim::FailTransfer(2);   // select, command, then the answer's read
        ASSERT_FALSE(board.ReadRegisters(out, 0, 21, 1));
        ASSERT_EQ(sim::PendingBytes(0), 21u);

        std::fill(std::begin(out), std::end(out), 0xEE);
        sim::ClearRecords();
        sim::FailTransfer(drained);
        EXPECT_FALSE(board.ReadRegisters(out, 0, 21, 0));
        EXPECT_EQ(std::count(std::begin(out), std::end(out), 0xEE), 21);
        EXPECT_TRUE(sim::Writes(0).empty()) << "no select and no read command after the failed drain";
        EXPECT_EQ(sim::PendingBytes(0), 21u - drained);

        ASSERT_TRUE(board.ReadRegisters(out, 0, 21, 0));
        for (int a = 0x09; a < 21; ++a)   // the status registers before move between two reads
            EXPECT_EQ(out[a], sim::Register(0, a)) << "register " << a;
    }
    // A single read is drained the same way.
    uint8_t out[21];
    sim::FailTransfer(2);
    ASSERT_FALSE(board.ReadRegisters(out, 0, 21, 1));
    sim::FailTransfer(3);
    uint8_t single = 0xEE;
    EXPECT_FALSE(board.ReadRegister(&single, 0x13, 0));
    EXPECT_EQ(single, 0xEE);
    ASSERT_TRUE(board.ReadRegister(&single, 0x13, 0));
    EXPECT_EQ(single, sim::Register(0, 0x13));
}

// --- Unplugging

TEST_F(SimTest, UnplugAfterSettingFailsEveryCallUntilANewOpen)
{
    setenv("KORVA_SIM_UNPLUG_AFTER", "4", 1);
    Rebuild();
    cUsbBoard board(65535);
    ASSERT_TRUE(board.Open(2));   // three transfers
    board.SetA0High();            // the fourth
    sim::ClearRecords();

    uint8_t out[21] = {};
    EXPECT_FALSE(board.ReadRegisters(out, 0, 21, 0));
    EXPECT_FALSE(board.PulseB(1.0f));
    EXPECT_TRUE(sim::Unplugged());
    EXPECT_TRUE(sim::Transfers().empty());
    // From the first failed transfer on, every call fails.
    const std::vector<std::string> lines = sim::TraceLines();
    auto firstError = std::find(lines.begin(), lines.end(), "A: write error");
    ASSERT_NE(firstError, lines.end());
    for (auto it = firstError; it != lines.end(); ++it)
        EXPECT_NE(it->find("error"), std::string::npos) << *it;

    // Reconnecting enumerates again, which stands for plugging the cable back in.
    board.Close();
    ASSERT_TRUE(board.Open(2));
    EXPECT_TRUE(board.ReadRegisters(out, 0, 21, 0));
    EXPECT_EQ(out[0x13], 0x01);
}

TEST_F(OpenBoardTest, UnpluggedByHandStaysOutUntilReplugged)
{
    sim::Unplug();
    EXPECT_FALSE(board.Open(2));
    EXPECT_FALSE(board.Open(2));
    sim::Replug();
    EXPECT_TRUE(board.Open(2));
    uint8_t value = 0;
    EXPECT_TRUE(board.ReadRegister(&value, 0x13, 1));
}
