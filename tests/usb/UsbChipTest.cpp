// The chip as the real-board path meets it: answers that reach the host in
// parts, a read nobody answers, the purges, the drain before a frame; and what
// each chip variant does on its own, through libftdi1 alone (the program opens
// only an FT2232H): the H's commands, MPSSE on channel B, the buffer from the
// host. Each UsbChipScenario.DISABLED_* test is one run with the USB stand-in
// preloaded; the UsbChip tests start them and read the board's trace.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <libftdi1/ftdi.h>
#include <sstream>
#include <string>
#include <vector>

#include "controller/UsbBoard.h"
#include "platform/d2xx/ftd2xx.h"
#include "tests/support/Joined.h"
#include "tests/usb/UsbPathSupport.h"

using namespace usbpath;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr UCHAR kDriverLatencyMs = 16;
// How long our backend's FT_Read waits for an answer before it gives up.
constexpr double kReadDeadlineMs = 1000.0;

void Send(FT_HANDLE h, Bytes bytes)
{
    DWORD written = 0;
    ASSERT_EQ(FT_Write(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written), FT_OK);
    ASSERT_EQ(written, bytes.size());
}

// Channel A in MPSSE mode at the driver's clock, every pin an input: no chip is
// selected and the data line floats high, so every byte clocked in is 0xFF.
FT_HANDLE OpenChannelA(UCHAR latencyMs)
{
    DWORD devices = 0;
    FT_HANDLE a = nullptr;
    if (FT_CreateDeviceInfoList(&devices) != FT_OK || devices != 2 || FT_Open(0, &a) != FT_OK)
        return nullptr;
    if (FT_ResetDevice(a) != FT_OK || FT_SetLatencyTimer(a, latencyMs) != FT_OK
        || FT_SetBitMode(a, 0x00, FT_BITMODE_RESET) != FT_OK || FT_SetBitMode(a, 0x00, FT_BITMODE_MPSSE) != FT_OK) {
        FT_Close(a);
        return nullptr;
    }
    Send(a, {0x80, 0x00, 0x00, 0x86, 0xB6, 0x00});
    return a;
}

// FT_Read of `count` bytes, all 0xFF.
void ExpectWholeAnswer(FT_HANDLE a, DWORD count)
{
    Bytes answer(count);
    DWORD got = 0;
    ASSERT_EQ(FT_Read(a, answer.data(), count, &got), FT_OK);
    EXPECT_EQ(got, count) << "the read gave up before the rest of the answer came";
    answer.resize(got);
    EXPECT_EQ(answer, Bytes(got, 0xFF));
}

Bytes Repeated(Bytes head, size_t times, uint8_t fill, const Bytes& tail)
{
    head.insert(head.end(), times, fill);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// One channel of the chip through libftdi1 alone, in MPSSE mode as far as the
// chip takes it, with the driver's latency timer.
ftdi_context* OpenWithLibftdi(ftdi_interface channel)
{
    ftdi_context* ftdi = ftdi_new();
    if (ftdi == nullptr)
        return nullptr;
    if (ftdi_set_interface(ftdi, channel) != 0 || ftdi_usb_open(ftdi, 0x0403, 0x6010) != 0
        || ftdi_set_latency_timer(ftdi, kDriverLatencyMs) != 0 || ftdi_set_bitmode(ftdi, 0x00, BITMODE_RESET) != 0
        || ftdi_set_bitmode(ftdi, 0x00, BITMODE_MPSSE) != 0) {
        ftdi_free(ftdi);   // closes what it opened
        return nullptr;
    }
    return ftdi;
}

void SendWithLibftdi(ftdi_context* ftdi, Bytes bytes)
{
    ASSERT_EQ(ftdi_write_data(ftdi, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()))
        << ftdi_get_error_string(ftdi);
}

// Whatever the chip has to say: libftdi1 reads until a packet brings nothing.
void ReadAllWithLibftdi(ftdi_context* ftdi)
{
    uint8_t answer[64];
    EXPECT_GE(ftdi_read_data(ftdi, answer, sizeof answer), 0) << ftdi_get_error_string(ftdi);
}

} // namespace

// ---------------------------------------------------------------------------
// Scenarios, run only inside a child process with the stand-in preloaded

// Sixty bytes clocked in over 14.6 ms with a 2 ms latency timer: the chip
// sends what it has at every expiry, so the answer comes in several parts.
TEST(UsbChipScenario, DISABLED_AnswerClockedInAcrossExpiries)
{
    FT_HANDLE a = OpenChannelA(2);
    ASSERT_NE(a, nullptr);
    Send(a, {0x20, 0x3B, 0x00});
    ExpectWholeAnswer(a, 60);
    FT_Close(a);
}

// Five bytes, 200 bytes clocked out (48.8 ms), five more: the latency timer
// expires at least twice between the parts with nothing to send.
TEST(UsbChipScenario, DISABLED_AnswerWithAPause)
{
    FT_HANDLE a = OpenChannelA(kDriverLatencyMs);
    ASSERT_NE(a, nullptr);
    Send(a, Repeated({0x20, 0x04, 0x00, 0x11, 0xC7, 0x00}, 200, 0x00, {0x20, 0x04, 0x00}));
    ExpectWholeAnswer(a, 10);
    FT_Close(a);
}

// A read the chip leaves short gives up after the backend's deadline, and the
// board's clock has moved on by about as much as the wall clock.
TEST(UsbChipScenario, DISABLED_UnansweredRead)
{
    // The last poll starts before the deadline and ends at the next expiry of
    // the latency timer; the rest is the machine's.
    constexpr double kSlackMs = 100.0;
    struct Case {
        const char* what;
        Bytes       send;
        DWORD       asked;
        DWORD       answered;
    };
    const Case cases[] = {
        {"nothing was asked of the chip", {}, 4, 0},
        {"two pin reads of four answers", {0x81, 0x81}, 4, 2},
    };
    FT_HANDLE a = OpenChannelA(kDriverLatencyMs);
    ASSERT_NE(a, nullptr);
    for (const Case& c : cases) {
        if (!c.send.empty())
            Send(a, c.send);
        const StandinCounts before = ReadStandinCounts();
        const auto start = std::chrono::steady_clock::now();
        Bytes answer(c.asked);
        DWORD got = 0;
        ASSERT_EQ(FT_Read(a, answer.data(), c.asked, &got), FT_OK) << c.what;
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double boardMs = (ReadStandinCounts() - before).boardMs;
        EXPECT_EQ(got, c.answered) << c.what;
        EXPECT_GE(wallMs, kReadDeadlineMs) << c.what;
        EXPECT_GE(boardMs, kReadDeadlineMs) << c.what;
        EXPECT_LE(boardMs, kReadDeadlineMs + kSlackMs) << c.what << ": the board ran on without the host";
    }
    FT_Close(a);
}

// The FT2232H's own commands: an FT2232D answers each as a bad command.
TEST(UsbChipScenario, DISABLED_HighSpeedCommands)
{
    ftdi_context* ftdi = OpenWithLibftdi(INTERFACE_A);
    ASSERT_NE(ftdi, nullptr);
    SendWithLibftdi(ftdi, {0x80, 0x00, 0x00, 0x86, 0xB6, 0x00, 0x8A, 0x8B, 0x8C, 0x8D, 0x96, 0x97});
    ReadAllWithLibftdi(ftdi);
    ftdi_free(ftdi);
}

// Channel B set up as the driver sets it, then asked for its pins and sent a
// bad command. The request for MPSSE mode goes through on either chip.
TEST(UsbChipScenario, DISABLED_ChannelBCommands)
{
    ftdi_context* ftdi = OpenWithLibftdi(INTERFACE_B);
    ASSERT_NE(ftdi, nullptr);
    SendWithLibftdi(ftdi, {0x80, 0x22, 0xA2, 0x86, 0xB6, 0x00, 0x81, 0xAA});
    ReadAllWithLibftdi(ftdi);
    ftdi_free(ftdi);
}

// A gate pulse's worth of clocked bytes on channel A; prints how long the host
// waited for room in the chip's buffer, and how long the call took.
TEST(UsbChipScenario, DISABLED_LongWrite)
{
    ftdi_context* ftdi = OpenWithLibftdi(INTERFACE_A);
    ASSERT_NE(ftdi, nullptr);
    SendWithLibftdi(ftdi, {0x80, 0x00, 0x00, 0x86, 0xB6, 0x00});
    const StandinCounts before = ReadStandinCounts();
    const auto start = std::chrono::steady_clock::now();
    SendWithLibftdi(ftdi, Repeated({0x11, 0xFF, 0x03}, 1024, 0x00, {}));
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("write-wait %.3f %.3f\n", (ReadStandinCounts() - before).writeWaitMs, wallMs);
    ftdi_free(ftdi);
}

// libftdi1's two purges, each as it names them, on answers and half commands.
TEST(UsbChipScenario, DISABLED_Purges)
{
    ftdi_context* ftdi = OpenWithLibftdi(INTERFACE_A);
    ASSERT_NE(ftdi, nullptr);

    struct Case {
        const char* what;
        Bytes       before;                  // written before the purge
        int (*purge)(ftdi_context*);
        Bytes       after;                   // written after it
        int         answers;                 // bytes the host then reads
    };
    const Case cases[] = {
        {"a made answer survives a purge of the host's data", {0x81}, ftdi_tcoflush, {}, 1},
        {"a purge of the chip's data drops the answer", {0x81}, ftdi_tciflush, {}, 0},
        // Without the purge, 80 1A 81 would set the pins and answer nothing.
        {"a purge of the host's data drops half a command", {0x80, 0x1A}, ftdi_tcoflush, {0x81}, 1},
        {"a purge of the chip's data keeps half a command", {0x80, 0x1A}, ftdi_tciflush, {0x81}, 0},
    };
    for (const Case& c : cases) {
        Bytes before = c.before, after = c.after;
        ASSERT_EQ(ftdi_write_data(ftdi, before.data(), static_cast<int>(before.size())),
                  static_cast<int>(before.size())) << c.what;
        ASSERT_EQ(c.purge(ftdi), 0) << c.what;
        if (!after.empty()) {
            ASSERT_EQ(ftdi_write_data(ftdi, after.data(), static_cast<int>(after.size())),
                      static_cast<int>(after.size())) << c.what;
        }
        uint8_t answer[16];
        EXPECT_EQ(ftdi_read_data(ftdi, answer, sizeof answer), c.answers) << c.what;
    }
    ftdi_usb_close(ftdi);
    ftdi_free(ftdi);
}

// Answers nobody read, as a frame cut short leaves them, made well after the
// chip's last packet and left long enough for a driver that keeps asking to
// have them: the drain before the next frame takes them without waiting for the
// latency timer, and the frame reads its own answer.
TEST(UsbChipScenario, DISABLED_StaleBytesBeforeAFrame)
{
    cUsbBoard board(65535);
    ASSERT_TRUE(board.Open(2));
    FT_Wait(3 * kDriverLatencyMs);
    for (uint8_t readPins : {0x81, 0x81, 0x83})
        board.Queue(readPins);
    ASSERT_TRUE(board.Flush(0));
    FT_Wait(3 * kDriverLatencyMs);

    const StandinCounts before = ReadStandinCounts();
    uint8_t registers[21] = {};
    ASSERT_TRUE(board.ReadRegisters(registers, 0x00, sizeof registers, 0));
    EXPECT_EQ(registers[0x13], 0x01) << "KRV-21A's chip identity";
    EXPECT_EQ(registers[0x05] >> 4, 0x5) << "REFCNT's signature";
    EXPECT_EQ(registers[0x08] >> 4, 0xA) << "SENSCNT's signature";
    EXPECT_EQ((ReadStandinCounts() - before).timerWaits, 1) << "only the answer waits for the timer";
    board.Close();
}

// ---------------------------------------------------------------------------
// The runs

namespace {

void ExpectPassed(const ChildRun& run, const std::string& what)
{
    ASSERT_TRUE(run.finished) << what << " hung\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << what << " failed\n" << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

ChildRun RunChipScenario(const std::string& name, const Settings& settings)
{
    return RunScenario("UsbChipScenario.DISABLED_" + name, Path::Usb, settings, 30);
}

// Enough of a trace line for its call and first bytes.
constexpr size_t kTraceLineWidth = 100;

// The data bytes of each "A<" line.
std::vector<size_t> ReadLengths(const std::vector<std::string>& trace)
{
    std::vector<size_t> lengths;
    for (const std::string& line : LinesWith(trace, "A<"))
        lengths.push_back((line.size() - 2) / 3);
    return lengths;
}

} // namespace

struct SplitCase {
    const char* scenario;
    size_t      bytes;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.scenario; }

class UsbChipSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(UsbChipSplit, ReadWaitsForEveryPartOfTheAnswer)
{
    const SplitCase& c = GetParam();
    const ChildRun run = RunChipScenario(c.scenario, {});
    ExpectPassed(run, c.scenario);
    const std::vector<size_t> parts = ReadLengths(run.trace);
    EXPECT_GE(parts.size(), 2u) << "the answer came whole" << Joined(run.trace, kTraceLineWidth);
    size_t total = 0;
    for (size_t part : parts)
        total += part;
    EXPECT_EQ(total, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Answers, UsbChipSplit,
                         ::testing::Values(SplitCase{"AnswerClockedInAcrossExpiries", 60},
                                           SplitCase{"AnswerWithAPause", 10}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.scenario);
                         });

TEST(UsbChip, UnansweredReadCostsTheDeadlineInBoardTime)
{
    ExpectPassed(RunChipScenario("UnansweredRead", {}), "the unanswered reads");
}

// What each variant answers, as the trace shows it: the reads on one channel.
struct VariantCase {
    const char*              scenario;
    const char*              variant;
    const char*              channel;   // "A<" or "B<"
    std::vector<std::string> reads;     // transfer lines of reads on it
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.scenario << " on an " << c.variant; }

class UsbChipVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(UsbChipVariant, AnswersAsItsChipDoes)
{
    const VariantCase& c = GetParam();
    const ChildRun run = RunChipScenario(c.scenario, {{"KORVA_SIM_USB_VARIANT", c.variant}});
    ExpectPassed(run, c.variant);
    EXPECT_EQ(LinesWith(TransferLines(run.trace), c.channel), c.reads) << Joined(run.trace, kTraceLineWidth);
}

INSTANTIATE_TEST_SUITE_P(
    BothVariants, UsbChipVariant,
    ::testing::Values(VariantCase{"HighSpeedCommands", "FT2232H", "A<", {}},
                      VariantCase{"HighSpeedCommands", "FT2232D", "A<", {"A< FA 8A FA 8B FA 8C FA 8D FA 96 FA 97"}},
                      // The pins set and read back, the bad command answered.
                      VariantCase{"ChannelBCommands", "FT2232H", "B<", {"B< 22 FA AA"}},
                      // No engine on B: the bytes leave as serial characters.
                      VariantCase{"ChannelBCommands", "FT2232D", "B<", {}}),
    [](const ::testing::TestParamInfo<VariantCase>& info) {
        return std::string(info.param.scenario) + "_" + info.param.variant;
    });

// A write waits for room in the chip's buffer from the host: an FT2232H's 4 KiB
// take the 1,027 bytes at once; an FT2232D's 384 bytes let the host go once all
// but 384 of them have gone into the engine, when the 640th data byte starts
// clocking, 639 x 8 x 30.5 us after the first.
struct BufferCase {
    const char* variant;
    double      writeWaitMs;
};

void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.variant; }

class UsbChipBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(UsbChipBuffer, LongWriteWaitsForRoomInTheChip)
{
    const BufferCase& c = GetParam();
    const ChildRun run = RunChipScenario("LongWrite", {{"KORVA_SIM_USB_VARIANT", c.variant}});
    ExpectPassed(run, c.variant);
    double writeWaitMs = -1.0, wallMs = 0.0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        std::sscanf(line.c_str(), "write-wait %lf %lf", &writeWaitMs, &wallMs);
    ASSERT_GE(writeWaitMs, 0.0) << run.output;
    // The stand-in counts only what it spared the host: the host's own time in
    // the call passes on the wall clock.
    EXPECT_LE(writeWaitMs, c.writeWaitMs + 1e-6);
    EXPECT_GE(writeWaitMs + wallMs, c.writeWaitMs - 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothVariants, UsbChipBuffer,
                         ::testing::Values(BufferCase{"FT2232H", 0.0}, BufferCase{"FT2232D", 639 * 8 * 0.0305}),
                         [](const ::testing::TestParamInfo<BufferCase>& info) {
                             return std::string(info.param.variant);
                         });

TEST(UsbChip, PurgesDropWhatLibftdiNamesThem)
{
    ExpectPassed(RunChipScenario("Purges", {}), "the purges");
}

TEST(UsbChip, DrainBeforeAFrameTakesStaleAnswers)
{
    const ChildRun run = RunChipScenario("StaleBytesBeforeAFrame", {});
    ExpectPassed(run, "the stale answers");
    // The drain's queue count fetched them in one packet; the frame then got 21.
    EXPECT_EQ(ReadLengths(run.trace), (std::vector<size_t>{3, 21})) << Joined(run.trace, kTraceLineWidth);
}
