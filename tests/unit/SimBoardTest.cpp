// The simulated board's MPSSE engine, clock, trace and settings, through the
// D2XX-shaped calls; and the libftdi1 backend without a chip.
#include "tests/unit/SimFixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

namespace {

class LayerTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        DWORD devices = 0;
        ASSERT_EQ(FT_CreateDeviceInfoList(&devices), FT_OK);
        ASSERT_EQ(devices, 2u);
        ASSERT_EQ(FT_Open(0, &a), FT_OK);
        ASSERT_EQ(FT_SetBitMode(a, 0x00, FT_BITMODE_MPSSE), FT_OK);
    }

    void TearDown() override { FT_Close(a); }

    void Send(const std::string& hex)
    {
        Bytes bytes = Hex(hex);
        DWORD written = 0;
        ASSERT_EQ(FT_Write(a, bytes.data(), static_cast<DWORD>(bytes.size()), &written), FT_OK);
        ASSERT_EQ(written, bytes.size());
    }

    Bytes Receive()
    {
        DWORD pending = 0;
        EXPECT_EQ(FT_GetQueueStatus(a, &pending), FT_OK);
        Bytes bytes(pending);
        DWORD got = 0;
        EXPECT_EQ(FT_Read(a, bytes.data(), pending, &got), FT_OK);
        bytes.resize(got);
        return bytes;
    }

    FT_HANDLE a = nullptr;
};

} // namespace

TEST_F(LayerTest, UnknownOpcodesAnswerBadCommand)
{
    Send("AB 87 FF 4C 8C 8D 96 97");
    EXPECT_EQ(Receive(), Hex("FA AB FA FF FA 4C"));
}

TEST_F(LayerTest, GpioCommandsAndReadBack)
{
    Send("80 1A 9B 82 5A 0F 81 83");
    EXPECT_EQ(Receive(), Hex("1A 5A"));
    const sim::Pins pins = sim::PinState(0);
    EXPECT_EQ(pins.lowValue, 0x1A);
    EXPECT_EQ(pins.lowDir, 0x9B);
    EXPECT_EQ(pins.highValue, 0x5A);
    EXPECT_EQ(pins.highDir, 0x0F);

    // A command split over two transfers runs once it is whole.
    Send("80 00");
    EXPECT_EQ(sim::PinState(0).lowValue, 0x1A);
    Send("9B");
    EXPECT_EQ(sim::PinState(0).lowValue, 0x00);

    // Outside MPSSE mode nothing is executed.
    ASSERT_EQ(FT_SetBitMode(a, 0x00, FT_BITMODE_RESET), FT_OK);
    Send("80 FF FF");
    EXPECT_EQ(sim::PinState(0).lowDir, 0x00);
}

TEST_F(LayerTest, DataLineAndLoopback)
{
    // No chip selected: what the host drives is on the line, a released line floats high.
    Send("80 18 9B 31 01 00 A5 3C");
    EXPECT_EQ(Receive(), Hex("A5 3C"));
    Send("80 18 99 20 01 00");
    EXPECT_EQ(Receive(), Hex("FF FF"));
    Send("84 80 18 99 31 00 00 5A 85");
    EXPECT_EQ(Receive(), Hex("5A")) << "loop-back reads data-out";
    // Bit clocking in both orders: LSB first fills from the top, MSB first from the bottom.
    Send("80 18 9B 3B 03 05 33 03 A0");
    EXPECT_EQ(Receive(), Hex("50 0A"));
}

TEST_F(LayerTest, ClockedBitsAndWaitsAdvanceBoardTime)
{
    Send("86 B6 00");
    double start = sim::NowMs();
    Send("8F 00 00");   // 8 idle clocks
    EXPECT_NEAR(sim::NowMs() - start, 8 * 0.0305, 1e-9);
    start = sim::NowMs();
    Send("80 08 9B 11 01 00");   // a write of two bytes that has not arrived yet
    EXPECT_EQ(sim::NowMs(), start);
    Send("49 31");
    EXPECT_NEAR(sim::NowMs() - start, 16 * 0.0305, 1e-9);
    EXPECT_EQ(sim::Register(0, 0x09), 0x31) << "sensor 0 was selected";

    start = sim::NowMs();
    FT_Wait(5);
    EXPECT_NEAR(sim::NowMs() - start, 5.0, 1e-9);
    sim::AdvanceTime(12.5);
    EXPECT_NEAR(sim::NowMs() - start, 17.5, 1e-9);

    start = sim::NowMs();
    Send("8A 8E 07");   // without the divide-by-5 the base clock is 60 MHz
    EXPECT_NEAR(sim::NowMs() - start, 8 * 0.0061, 1e-9);
}

// The FT2232D knows none of the FT2232H's own commands (divide-by-5, three-phase
// and adaptive clocking, clocking without data) and runs from 12 MHz anyway.
TEST_F(SimTest, ChipVariantsKnowTheirOwnCommands)
{
    struct Case {
        bool        highSpeed;
        const char* send;
        const char* answer;
        double      clockedMs;
    };
    const Case cases[] = {
        {true, "8A 20 00 00", "FF", 8 * 0.0061},
        {false, "8A 20 00 00", "FA 8A FF", 8 * 0.0305},
        {true, "8B 8C 8D 96 97 8E 07", "", 8 * 0.0305},
        {false, "8B 8C 8D 96 97 8E 07", "FA 8B FA 8C FA 8D FA 96 FA 97 FA 8E FA 07", 0.0},
    };
    for (const Case& c : cases) {
        Rebuild();
        sim::SetHighSpeedChip(c.highSpeed);
        DWORD devices = 0;
        FT_HANDLE a = nullptr;
        ASSERT_EQ(FT_CreateDeviceInfoList(&devices), FT_OK);
        ASSERT_EQ(FT_Open(0, &a), FT_OK);
        ASSERT_EQ(FT_SetBitMode(a, 0x00, FT_BITMODE_MPSSE), FT_OK);
        Bytes setUp = Hex("80 00 00 86 B6 00"), bytes = Hex(c.send);
        DWORD done = 0;
        ASSERT_EQ(FT_Write(a, setUp.data(), static_cast<DWORD>(setUp.size()), &done), FT_OK);
        const double start = sim::NowMs();
        ASSERT_EQ(FT_Write(a, bytes.data(), static_cast<DWORD>(bytes.size()), &done), FT_OK);
        EXPECT_NEAR(sim::NowMs() - start, c.clockedMs, 1e-9) << c.send;
        Bytes answer(64);
        ASSERT_EQ(FT_Read(a, answer.data(), static_cast<DWORD>(answer.size()), &done), FT_OK);
        answer.resize(done);
        EXPECT_EQ(answer, Hex(c.answer)) << c.send << (c.highSpeed ? " on an FT2232H" : " on an FT2232D");
        FT_Close(a);
    }
}

// An FT2232D's channel B has no MPSSE engine: it takes the mode request and
// stays a serial port, so the pin settings, the read-back, a bad opcode and a
// clocked pulse written to it drive no pin, answer nothing and take no time.
TEST_F(SimTest, OnlyTheFt2232hHasAnEngineOnChannelB)
{
    struct Case {
        bool        highSpeed;
        bool        mpsse;
        uint8_t     lowValue, lowDir;
        const char* answer;
        double      clockedMs;
    };
    const Case cases[] = {
        {true, true, 0x22, 0xA2, "22 FA AA", 16 * 0.0305},
        {false, false, 0x00, 0x00, "", 0.0},
    };
    for (const Case& c : cases) {
        Rebuild();
        sim::SetHighSpeedChip(c.highSpeed);
        const char* chip = c.highSpeed ? "FT2232H" : "FT2232D";
        DWORD devices = 0;
        FT_HANDLE b = nullptr;
        ASSERT_EQ(FT_CreateDeviceInfoList(&devices), FT_OK);
        ASSERT_EQ(FT_Open(1, &b), FT_OK);
        ASSERT_EQ(FT_SetBitMode(b, 0x00, FT_BITMODE_RESET), FT_OK);
        EXPECT_EQ(FT_SetBitMode(b, 0xA2, FT_BITMODE_MPSSE), FT_OK) << chip;
        EXPECT_EQ(sim::Channel(1).mpsse, c.mpsse) << chip;

        Bytes bytes = Hex("80 22 A2 81 AA 86 B6 00 11 01 00 FF FF");
        DWORD done = 0;
        const double start = sim::NowMs();
        ASSERT_EQ(FT_Write(b, bytes.data(), static_cast<DWORD>(bytes.size()), &done), FT_OK);
        EXPECT_EQ(done, bytes.size());
        EXPECT_NEAR(sim::NowMs() - start, c.clockedMs, 1e-9) << chip;
        EXPECT_EQ(sim::PinState(1).lowValue, c.lowValue) << chip;
        EXPECT_EQ(sim::PinState(1).lowDir, c.lowDir) << chip;
        Bytes answer(16);
        ASSERT_EQ(FT_Read(b, answer.data(), static_cast<DWORD>(answer.size()), &done), FT_OK);
        answer.resize(done);
        EXPECT_EQ(answer, Hex(c.answer)) << chip;
        FT_Close(b);
    }
}

// With USB timing the board tells when answer bytes are complete and when the
// chip's buffer has taken in what the host wrote.
TEST_F(LayerTest, UsbTimingFollowsTheClocking)
{
    constexpr double kByteMs = 8 * 0.0305;
    sim::SetUsbTiming(true);
    Send("80 00 00 86 B6 00");

    double start = sim::NowMs();
    Send("20 02 00");
    ASSERT_EQ(sim::PendingBytes(0), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(sim::ReadyAtMs(0, i) - start, (i + 1) * kByteMs, 1e-9) << "byte " << i;
    EXPECT_EQ(sim::ReadyBytes(0, start + 2.5 * kByteMs), 2u);
    EXPECT_EQ(sim::ReadyAtMs(0, 3), std::numeric_limits<double>::infinity());
    sim::DropPending(0);

    // 1,024 data bytes: a 4 KiB buffer takes them all at once; a 384-byte one
    // once all but 384 of the 1,027 bytes are in the engine, when the 640th
    // data byte starts clocking.
    start = sim::NowMs();
    std::string pulse = "11 FF 03";
    for (int i = 0; i < 1024; ++i)
        pulse += " 00";
    Send(pulse);
    const double host = sim::HostNowMs();
    EXPECT_EQ(sim::BufferRoomAtMs(0, 4096), host);
    const double room = sim::BufferRoomAtMs(0, 384);
    EXPECT_NEAR(room - start, 639 * kByteMs, 1e-9);
    // The host that waited that long finds the room there.
    sim::PassTime(room - host);
    EXPECT_EQ(sim::BufferRoomAtMs(0, 384), sim::HostNowMs());
}

TEST_F(OpenBoardTest, GatePulseTakesItsLengthInBoardTime)
{
    const double start = sim::NowMs();
    ASSERT_TRUE(board.PulseB(250.0f));
    EXPECT_NEAR(sim::NowMs() - start, 2 * 1026 * 8 * 0.0305, 1e-6);
    EXPECT_EQ(sim::PinState(1).lowValue & 0x02, 0) << "the pulse line ends low";
}

TEST_F(SimTest, BoardTimeFollowsTheWallClockUnlessTurnedOff)
{
    sim::SetRealTime(true);
    const double start = sim::NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(sim::NowMs() - start, 19.0);
    sim::SetRealTime(false);
    const double frozen = sim::NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sim::NowMs(), frozen);
}

TEST_F(SimTest, TraceFileHasOneUpperCaseLinePerCall)
{
    const std::string path = ::testing::TempDir() + "korva_sim_trace.txt";
    std::remove(path.c_str());
    setenv("KORVA_SIM_TRACE", path.c_str(), 1);
    Rebuild();
    {
        cUsbBoard board(65535);
        ASSERT_TRUE(board.Open(2));
        uint8_t value = 0;
        ASSERT_TRUE(board.ReadRegister(&value, 0x13, 0));
        board.Close();
    }
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, sim::TraceLines());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "devices 2");
    EXPECT_EQ(lines[1], "A: open");
    EXPECT_EQ(lines[8], "A> 80 1A 9B 82 00 00 86 B6 00 80 1A 9B");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A< 01"), lines.end());
    EXPECT_EQ(lines[lines.size() - 2], "A: close");
    EXPECT_EQ(lines.back(), "B: close");
    unsetenv("KORVA_SIM_TRACE");
    std::remove(path.c_str());
}

TEST_F(SimTest, StaleAndUnknownHandlesFail)
{
    DWORD devices = 0;
    FT_HANDLE a = nullptr, again = nullptr;
    ASSERT_EQ(FT_CreateDeviceInfoList(&devices), FT_OK);
    ASSERT_EQ(FT_Open(0, &a), FT_OK);
    EXPECT_NE(FT_Open(0, &again), FT_OK) << "a channel opens once";
    EXPECT_NE(FT_Open(2, &again), FT_OK);
    EXPECT_EQ(FT_Close(a), FT_OK);
    DWORD pending = 0;
    EXPECT_EQ(FT_GetQueueStatus(a, &pending), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Close(a), FT_INVALID_HANDLE);

    // After Reset, handles from before are unknown to the new board.
    ASSERT_EQ(FT_Open(1, &a), FT_OK);
    Rebuild();
    EXPECT_EQ(FT_ResetDevice(a), FT_INVALID_HANDLE);
}

TEST(LibFtdiBackend, NoChipMeansNoDevices)
{
    d2xx::Backend& usb = d2xx::LibFtdiBackend();
    DWORD devices = 99;
    usb.CreateDeviceInfoList(&devices);
    EXPECT_EQ(devices, 0u);
    FT_HANDLE h = nullptr;
    EXPECT_NE(usb.Open(0, &h), FT_OK);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(usb.ResetDevice(&devices), FT_INVALID_HANDLE);
}
