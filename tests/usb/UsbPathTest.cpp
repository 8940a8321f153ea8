// The real-board path in the suite: the program and the main window driven
// through our libftdi1 backend and Debian's libftdi1 down to the USB stand-in,
// compared with the same runs on the simulated board behind the D2XX layer.
//
// Each UsbPathScenario.DISABLED_* test is one run; the UsbPath tests start it in
// a child process on the path they need and judge its exit and the board's
// trace. The scenarios never touch the simulated board's C++ interface: on the
// real path that is not the board libftdi1 talks to.
#include "tests/support/GuiTest.h"
#include "tests/support/Joined.h"
#include "tests/support/LogLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <libusb.h>
#include <sstream>

#include "frame/State.h"
#include "tests/usb/UsbPathSupport.h"

using namespace usbpath;

namespace {

constexpr const char* kBoardDisconnected = "Board disconnected";
constexpr const char* kSpiErrors = "SPI has some errors";
constexpr const char* kSpiOk = "SPI communication OK";

// Counts that are whole numbers of edges in every window, so a reading does not
// depend on where in a window the board's clock happens to stand.
const Settings kSteadyChips = {{"KORVA_SIM_DOSE_RATE", "0"}};

// Enough of a trace line for its call and first bytes.
constexpr size_t kTraceLineWidth = 100;

std::vector<unsigned> Bytes(const std::string& line)
{
    std::vector<unsigned> bytes;
    for (size_t at = 3; at + 2 <= line.size(); at += 3)
        bytes.push_back(static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16)));
    return bytes;
}

// The chips count oscillator edges between two instants of the board's clock.
// Where those instants fall differs between the paths (on the real one reads
// wait for the latency timer, on the simulated board waits pass at once), so
// in a burst read of the status registers a count (REFCNT at 0x03-0x05, SENSCNT
// at 0x06-0x08) may be one edge apart. Its flags, and every other byte, may not.
bool SameTransfer(const std::string& usb, const std::string& simulated)
{
    if (usb == simulated)
        return true;
    if (usb.compare(0, 3, "A< ") != 0 || simulated.compare(0, 3, "A< ") != 0)
        return false;
    const std::vector<unsigned> a = Bytes(usb), b = Bytes(simulated);
    if (a.size() != b.size() || a.size() < 9)
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool countByte = i >= 3 && i <= 8;
        const unsigned mask = countByte ? 0xFC : 0xFF;   // the top of a count: bits 0-1 of 0x05 and 0x08
        if (countByte && i != 5 && i != 8)
            continue;
        if ((a[i] & mask) != (b[i] & mask))
            return false;
    }
    for (size_t low : {3, 6}) {
        const long countA = a[low] | a[low + 1] << 8 | (a[low + 2] & 0x03) << 16;
        const long countB = b[low] | b[low + 1] << 8 | (b[low + 2] & 0x03) << 16;
        if (std::labs(countA - countB) > 1)
            return false;
    }
    return true;
}

// Where the real path's transfers part from the simulated board's, or "".
std::string Difference(const std::vector<std::string>& usb, const std::vector<std::string>& simulated,
                       bool countsMayDiffer = false)
{
    const size_t n = std::max(usb.size(), simulated.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string a = i < usb.size() ? usb[i] : "(end)";
        const std::string b = i < simulated.size() ? simulated[i] : "(end)";
        if (a == b || (countsMayDiffer && SameTransfer(a, b)))
            continue;
        return "line " + std::to_string(i) + "\n  real path:  " + a.substr(0, 120)
            + "\n  simulated:  " + b.substr(0, 120);
    }
    return "";
}

std::string Scenario(const char* name)
{
    return std::string("UsbPathScenario.DISABLED_") + name;
}

} // namespace

// ---------------------------------------------------------------------------
// Scenarios, run only inside a child process

class UsbPathScenario : public FrameTest {
protected:
    UsbPathScenario() { autoMake = false; }

    // As FrameTest, but the board is whatever the environment gives this process.
    void SetUp() override
    {
        ResetMeasurementState();
        log = new LogCapture();
        oldLog = wxLog::SetActiveTarget(log);
        dialogs.Register();
    }

    // Log files only where a run asks for them; they lie in the run's own folder.
    void StartReading(bool logToFile = false)
    {
        frame->GetLogToFileCheck()->SetValue(logToFile);
        g_sensor[0].populated = g_sensor[1].populated = 1;
        Click(frame->GetStartReadingButton());
        ASSERT_EQ(frame->GetStartReadingButton()->GetLabel(), "READING...");
    }

    std::string Spi() { return frame->GetSpiStatusLabel()->GetLabel().ToStdString(); }
    std::string Board() { return frame->GetBoardStatusLabel()->GetLabel().ToStdString(); }

    // Start-up and a Reconnect that both fail, then ticks that must not try again.
    void TwoFailedOpens()
    {
        MakeFrame();
        EXPECT_EQ(Board(), kBoardDisconnected);
        Click(frame->GetReconnectButton());
        EXPECT_EQ(Board(), kBoardDisconnected);
        EXPECT_FALSE(frame->GetStartReadingButton()->IsEnabled());
        for (int i = 0; i < 3; ++i)
            Tick();
    }
};

TEST_F(UsbPathScenario, DISABLED_StartUp)
{
    MakeFrame();
    EXPECT_EQ(Board(), "Board connected");
    EXPECT_TRUE(log->errors.empty());
}

TEST_F(UsbPathScenario, DISABLED_ReadingRun)
{
    MakeFrame();
    ASSERT_EQ(Board(), "Board connected");
    const char* chip = std::getenv("KORVA_SIM_CHIP");
    const bool is31A = chip != nullptr && std::strcmp(chip, "KRV-31A") == 0;
    EXPECT_EQ(g_sensorType, is31A ? SENSOR_KRV31A : SENSOR_KRV21A);

    StartReading();
    // Long enough for the chips to finish a counting window after the start
    // wrote their configuration: a real wait on the real path, board time on
    // the simulated one.
    FT_Wait(300);
    for (int i = 0; i < 3; ++i) {
        Tick();
        EXPECT_EQ(Spi(), kSpiOk) << "tick " << i;
    }
    Click(frame->GetStartReadingButton());
    EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "START READING");
    EXPECT_TRUE(log->errors.empty());
}

TEST_F(UsbPathScenario, DISABLED_PulledCable)
{
    MakeFrame();
    ASSERT_EQ(Board(), "Board connected");
    StartReading();
    bool noticed = false;
    for (int i = 0; i < 40 && !noticed; ++i) {
        const auto before = std::chrono::steady_clock::now();
        Tick();
        // A read that gets nothing must give up instead of hanging the window.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "tick " << i;
        noticed = Spi() == kSpiErrors || Board() == kBoardDisconnected;
    }
    ASSERT_TRUE(noticed) << "the pulled cable never showed";
    EXPECT_EQ(Board(), kBoardDisconnected);
    EXPECT_EQ(Spi(), kSpiErrors);

    Click(frame->GetReconnectButton());
    EXPECT_EQ(Board(), "Board connected");
    EXPECT_EQ(StatusText(), "Controller connected");
    Tick();
    EXPECT_EQ(Spi(), kSpiOk);
}

// Reads nobody answers during a logged reading: channel A's engine is left
// waiting for the rest of a command cut short on its way (as a lost packet
// would leave it) and takes every byte after it as data to clock out, the read
// commands of the next frames among them. Each read then gives up after the
// read time-out with nothing. Those ticks add no line to either log and no
// plot point, and the board shows as gone; "Reconnect" sets the engine up
// afresh and brings logged readings back.
TEST_F(UsbPathScenario, DISABLED_UnansweredReads)
{
    MakeFrame();
    ASSERT_EQ(Board(), "Board connected");
    ASSERT_NO_FATAL_FAILURE(StartReading(true));
    const auto lines = [] {
        const size_t main = LogDataLines(g_logPath);
        EXPECT_EQ(LogDataLines(g_compLogPath), main);
        return main;
    };
    // The chips finish a counting window after the start wrote their configuration.
    FT_Wait(300);
    for (int i = 0; i < 5; ++i)
        Tick();
    ASSERT_EQ(Spi(), kSpiOk);
    ASSERT_EQ(lines(), 2u) << "the fourth and fifth ticks";
    ASSERT_EQ(g_plotSensor1X.size(), 2u);

    // A clock-out of 65,536 bytes with none of them sent.
    cUsbBoard& board = frame->Board();
    for (uint8_t byte : {0x11, 0xFF, 0xFF})
        board.Queue(byte);
    ASSERT_TRUE(board.Flush(0));
    for (int i = 0; i < 2; ++i) {
        const auto before = std::chrono::steady_clock::now();
        Tick();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "tick " << i;
        EXPECT_EQ(Spi(), kSpiErrors) << "tick " << i;
        EXPECT_EQ(Board(), kBoardDisconnected) << "tick " << i;
    }
    EXPECT_EQ(lines(), 2u);
    EXPECT_EQ(g_plotSensor1X.size(), 2u);

    Click(frame->GetReconnectButton());
    EXPECT_EQ(Board(), "Board connected");
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Spi(), kSpiOk);
    EXPECT_EQ(Board(), "Board connected");
    EXPECT_EQ(lines(), 4u) << "again from the fourth tick after the reconnect";
    EXPECT_EQ(g_plotSensor1X.size(), 4u);
    Click(frame->GetStartReadingButton());
    const auto repeated = RepeatedReadings(g_logPath);
    EXPECT_TRUE(repeated.empty()) << Joined(repeated);
}

// Ticks a real program would run, one reading period apart, each printing
// what the stand-in spared the host during it.
TEST_F(UsbPathScenario, DISABLED_TickCosts)
{
    MakeFrame();
    ASSERT_EQ(Board(), "Board connected");
    StartReading();
    for (int i = 0; i < 3; ++i) {
        // The shortest reading period: the chip's latency timer has run out and
        // a gate pulse from the tick before has ended.
        FT_Wait(600);
        const StandinCounts before = ReadStandinCounts();
        const auto start = std::chrono::steady_clock::now();
        Tick();
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const StandinCounts spent = ReadStandinCounts() - before;
        std::printf("tick-cost %ld %.3f %.3f %.3f\n", spent.timerWaits, spent.latencyMs, spent.writeWaitMs, wallMs);
        EXPECT_EQ(Spi(), kSpiOk) << "tick " << i;
    }
}

// Another program holds channel A: every open fails, one line each on stderr.
TEST_F(UsbPathScenario, DISABLED_ChannelHeldElsewhere)
{
    DWORD devices = 0;
    ASSERT_EQ(FT_CreateDeviceInfoList(&devices), FT_OK);
    FT_HANDLE held = nullptr;
    ASSERT_EQ(FT_Open(0, &held), FT_OK);
    TwoFailedOpens();
    FT_Close(held);
}

// The bus holds no chip the program can use (KORVA_SIM_USB_VARIANT and
// KORVA_SIM_USB_CHIPS say which): every open refuses it.
TEST_F(UsbPathScenario, DISABLED_NotTheBoard)
{
    TwoFailedOpens();
}

// The board's chip stalls the baud rate, the last request of libftdi1's open,
// made after the kernel's serial driver was detached.
TEST_F(UsbPathScenario, DISABLED_ChipStallsTheBaudRate)
{
    constexpr int kBaudRateRequest = 0x03;
    using Stall = void (*)(int);
    auto stall = reinterpret_cast<Stall>(dlsym(RTLD_DEFAULT, "korva_usb_standin_stall_request"));
    ASSERT_NE(stall, nullptr) << "the stand-in is not preloaded";
    stall(kBaudRateRequest);
    TwoFailedOpens();
}

TEST_F(UsbPathScenario, DISABLED_NoBoard)
{
    MakeFrame();
    EXPECT_EQ(Board(), kBoardDisconnected);
    // Detection's search for the compensation file writes the status field last.
    EXPECT_EQ(StatusText(), "No Compensation file found");
    EXPECT_FALSE(frame->GetStartReadingButton()->IsEnabled());
    ASSERT_EQ(log->errors.size(), 1u);
    EXPECT_EQ(log->errors[0], "Controller not connected, please check USB and press 'Reconnect' button.");
}

// The stand-in as libftdi1 meets it, one libusb call at a time.
class UsbPathRawScenario : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(libusb_init(&ctx), 0); }
    void TearDown() override
    {
        for (libusb_device_handle* h : handles) {
            libusb_release_interface(h, 0);
            libusb_close(h);
        }
        libusb_exit(ctx);
    }

    libusb_device_handle* OpenBoard()
    {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        libusb_device_handle* h = nullptr;
        libusb_config_descriptor* config = nullptr;
        if (count >= 1 && libusb_get_config_descriptor(list[0], 0, &config) == 0) {
            packetSize = config->interface[0].altsetting[0].endpoint[0].wMaxPacketSize;
            libusb_free_config_descriptor(config);
        }
        // As libftdi1 does, take the channel from the kernel's serial driver first.
        if (count >= 1 && libusb_open(list[0], &h) == 0 && libusb_set_auto_detach_kernel_driver(h, 1) == 0
            && libusb_claim_interface(h, 0) == 0)
            handles.push_back(h);
        else if (h != nullptr)
            libusb_close(h), h = nullptr;
        libusb_free_device_list(list, 1);
        return h;
    }

    static int Vendor(libusb_device_handle* h, uint8_t request, uint16_t value)
    {
        return libusb_control_transfer(h, 0x40, request, value, 1, nullptr, 0, 1000);
    }

    static int Out(libusb_device_handle* h, std::vector<uint8_t> bytes)
    {
        int done = 0;
        const int rc = libusb_bulk_transfer(h, 0x02, bytes.data(), static_cast<int>(bytes.size()), &done, 1000);
        return rc < 0 ? rc : done;
    }

    static int In(libusb_device_handle* h, std::vector<uint8_t>& buffer)
    {
        int got = 0;
        const int rc = libusb_bulk_transfer(h, 0x81, buffer.data(), static_cast<int>(buffer.size()), &got, 5000);
        buffer.resize(rc < 0 ? 0 : static_cast<size_t>(got));
        return rc;
    }

    libusb_context* ctx = nullptr;
    std::vector<libusb_device_handle*> handles;
    size_t packetSize = 0;   // of the board's bulk endpoints
};

TEST_F(UsbPathRawScenario, DISABLED_Packets)
{
    libusb_device_handle* h = OpenBoard();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Vendor(h, 0x0B, 0x0200), 0);   // MPSSE mode
    const size_t packet = packetSize;
    ASSERT_GT(packet, 2u);

    // A hundred answers: a full packet goes out at once, the rest when the
    // latency timer expires; every packet starts with the two status bytes.
    // The first transfer asks for one packet only.
    ASSERT_EQ(Out(h, std::vector<uint8_t>(100, 0x81)), 100);   // read the low pins, 100 times
    size_t answers = 0;
    for (int transfer = 0; transfer < 4 && answers < 100; ++transfer) {
        std::vector<uint8_t> buffer(transfer == 0 ? packet : 4096);
        ASSERT_EQ(In(h, buffer), 0);
        ASSERT_GE(buffer.size(), 2u);
        for (size_t at = 0; at < buffer.size(); at += packet) {
            EXPECT_EQ(buffer[at + 1], 0x60) << "status bytes at " << at;
            answers += std::min(packet, buffer.size() - at) - 2;
        }
    }
    EXPECT_EQ(answers, 100u);

    std::vector<uint8_t> nothing(4096);
    ASSERT_EQ(In(h, nothing), 0);
    EXPECT_EQ(nothing.size(), 2u) << "no data: the status bytes alone";

    uint8_t latency = 0;
    ASSERT_EQ(Vendor(h, 0x09, 5), 0);
    ASSERT_EQ(libusb_control_transfer(h, 0xC0, 0x0A, 0, 1, &latency, 1, 1000), 1);
    EXPECT_EQ(latency, 5);
    EXPECT_EQ(libusb_control_transfer(h, 0x40, 0x7F, 0, 1, nullptr, 0, 1000), LIBUSB_ERROR_PIPE)
        << "a request the chip does not know stalls";
}

TEST_F(UsbPathRawScenario, DISABLED_Unplug)
{
    libusb_device_handle* old = OpenBoard();
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(Vendor(old, 0x0B, 0x0200), 0);
    ASSERT_EQ(Out(old, {0x81}), 1);   // the one transfer before the cable goes
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(In(old, buffer), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(Out(old, {0x81}), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(Vendor(old, 0x09, 16), LIBUSB_ERROR_NO_DEVICE);

    libusb_device_handle* again = OpenBoard();   // enumerating finds it plugged in again
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Vendor(again, 0x0B, 0x0200), 0);
    EXPECT_EQ(Out(again, {0x81}), 1);
    EXPECT_EQ(Out(old, {0x81}), LIBUSB_ERROR_NO_DEVICE) << "a handle from before stays dead";
}

// ---------------------------------------------------------------------------
// The comparisons

namespace {

void ExpectFinished(const ChildRun& run, const std::string& what)
{
    ASSERT_TRUE(run.finished) << what << " hung\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << what << " failed\n" << run.output;
}

} // namespace

TEST(UsbPath, ProgramStartsOnTheStandinWithTheSimulatedBoardsTransfers)
{
    const ChildRun usb = RunProgramStartUp(Path::Usb, kSteadyChips);
    const ChildRun simulated = RunProgramStartUp(Path::Simulated, kSteadyChips);
    ASSERT_TRUE(usb.finished) << "no quiet start-up on the real path" << Joined(usb.trace, kTraceLineWidth)
                              << "\n" << usb.output;
    ASSERT_TRUE(simulated.finished) << Joined(simulated.trace, kTraceLineWidth) << "\n" << simulated.output;

    // Both channels opened and set up through the vendor requests.
    for (const char* line : {"A: open", "A: latency 16", "B: open", "B: latency 16", "B: bitmode 9B 02"})
        EXPECT_EQ(LinesWith(usb.trace, line).size(), 1u) << line << Joined(usb.trace, kTraceLineWidth);
    const auto transfers = TransferLines(usb.trace);
    EXPECT_FALSE(LinesWith(transfers, "A<").empty()) << "start-up reads the chips";
    // Start-up reads chips fresh from power-up, whose counts do not depend on time.
    EXPECT_EQ(Difference(transfers, TransferLines(simulated.trace)), "");
}

class UsbPathReading : public ::testing::TestWithParam<const char*> {};

std::string ChipName(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param[4] == '2' ? "Krv21a" : "Krv31a";
}

TEST_P(UsbPathReading, ReadingRunSendsAndReceivesWhatTheSimulatedBoardDoes)
{
    Settings settings = kSteadyChips;
    settings.push_back({"KORVA_SIM_CHIP", GetParam()});
    const ChildRun simulated = RunScenario(Scenario("ReadingRun"), Path::Simulated, settings);
    const ChildRun usb = RunScenario(Scenario("ReadingRun"), Path::Usb, settings);
    ExpectFinished(usb, "the real path");
    ExpectFinished(simulated, "the simulated board");

    const auto transfers = TransferLines(usb.trace);
    // Three ticks of two burst reads each, on top of the start-up reads.
    EXPECT_GE(LinesWith(transfers, "A<").size(), 8u);
    EXPECT_EQ(Difference(transfers, TransferLines(simulated.trace), true), "");
    // The vendor requests reach the chip as the D2XX calls do.
    EXPECT_EQ(Difference(LinesWith(usb.trace, ": bitmode"), LinesWith(simulated.trace, ": bitmode")), "");
    EXPECT_EQ(Difference(LinesWith(usb.trace, ": latency"), LinesWith(simulated.trace, ": latency")), "");
}

INSTANTIATE_TEST_SUITE_P(BothChipKinds, UsbPathReading, ::testing::Values("KRV-21A", "KRV-31A"), ChipName);

// What a tick may wait for on the real path, worked out from the controller
// protocol with both sensors populated:
// - ReadAllSensors makes one burst read per sensor, and no send-immediate
//   command is ever sent, so each answer waits for the chip's 16 ms latency
//   timer once: two timer waits, about 2 x 16 = 32 ms. Nothing else in a tick
//   reads, so nothing else may wait for the timer: not the queue counts of the
//   drain before each read, not the end of an answer.
// - The select waits (2 ms a frame, four frames) are the program's own sleeps,
//   not the stand-in's to count.
// - KRV-21A chips start in "Gating" mode, so a tick ends with two gate pulses
//   of the 250 ms "Gate time": two transfers of 1,029 bytes, which the FT2232H's
//   4 KiB buffer takes at once. KRV-31A chips count over their own window: no
//   pulse. Either way no write waits for room in the chip.
constexpr long   kTimerWaitsPerTick = 2;
constexpr double kLatencyTimerMs = 16.0;

class UsbPathTickCost : public ::testing::TestWithParam<const char*> {};

TEST_P(UsbPathTickCost, TickWaitsForTheLatencyTimerOncePerSensorRead)
{
    Settings settings = kSteadyChips;
    settings.push_back({"KORVA_SIM_CHIP", GetParam()});
    const ChildRun run = RunScenario(Scenario("TickCosts"), Path::Usb, settings);
    ExpectFinished(run, "the ticks");

    std::istringstream lines(run.output);
    int ticks = 0;
    for (std::string line; std::getline(lines, line);) {
        long waits = 0;
        double latencyMs = 0.0, writeWaitMs = 0.0, wallMs = 0.0;
        if (std::sscanf(line.c_str(), "tick-cost %ld %lf %lf %lf", &waits, &latencyMs, &writeWaitMs, &wallMs) != 4)
            continue;
        ++ticks;
        EXPECT_EQ(waits, kTimerWaitsPerTick) << line;
        // A host held up between a poll and its frame can find the timer expiring
        // in the middle of the answer: its rest then waits for one more expiry.
        EXPECT_GT(latencyMs, 0.0) << line;
        EXPECT_LE(latencyMs, (kTimerWaitsPerTick + 1) * kLatencyTimerMs) << line;
        EXPECT_EQ(writeWaitMs, 0.0) << line;
    }
    EXPECT_EQ(ticks, 3) << run.output;
}

INSTANTIATE_TEST_SUITE_P(BothChipKinds, UsbPathTickCost, ::testing::Values("KRV-21A", "KRV-31A"), ChipName);

namespace {

std::vector<std::string> OutputLines(const ChildRun& run)
{
    std::vector<std::string> lines;
    std::istringstream text(run.output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

long Count(const std::vector<std::string>& trace, const std::string& line)
{
    return std::count(trace.begin(), trace.end(), line);
}

} // namespace

// Why an open failed reaches the standard error output, once for each open that
// failed (start-up and Reconnect), and never from a tick; the board stays
// disconnected, channel B is never opened and nothing reaches either channel.
// A chip that is not the board is refused from its descriptors alone: no
// channel of any chip opened, no kernel driver detached, no reset and no baud
// rate, so an instrument's USB-serial cable keeps its serial port.
struct OpenFailureCase {
    const char* name;
    const char* scenario;
    Settings    bus;
    const char* reason;    // in each line
    bool        refused;   // nothing on the bus may be touched
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class UsbPathOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(UsbPathOpenFailure, TellsWhyOnceEachTimeAndDrivesNothing)
{
    const OpenFailureCase& c = GetParam();
    const ChildRun run = RunScenario(Scenario(c.scenario), Path::Usb, c.bus);
    ExpectFinished(run, c.name);
    const std::vector<std::string> reported = LinesWith(OutputLines(run), "korva:");
    EXPECT_EQ(reported.size(), 2u) << "start-up and Reconnect\n" << run.output;
    for (const std::string& line : reported) {
        EXPECT_EQ(line.rfind("korva: opening device 0 (", 0), 0u) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }

    EXPECT_EQ(Count(run.trace, "A: open"), Count(run.trace, "A: close")) << "A left open"
                                                                         << Joined(run.trace, kTraceLineWidth);
    EXPECT_TRUE(LinesWith(run.trace, "B: open").empty()) << Joined(run.trace, kTraceLineWidth);
    EXPECT_TRUE(LinesWith(run.trace, ": bitmode").empty()) << Joined(run.trace, kTraceLineWidth);
    EXPECT_TRUE(TransferLines(run.trace).empty()) << Joined(run.trace, kTraceLineWidth);
    if (c.refused) {
        for (const char* call : {": open", ": detach", ": reset", ": baudrate", ": attach", ": close"})
            EXPECT_TRUE(LinesWith(run.trace, call).empty()) << call << Joined(run.trace, kTraceLineWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UsbPathOpenFailure,
    ::testing::Values(OpenFailureCase{"ChannelHeldElsewhere", "ChannelHeldElsewhere", {},
                                      "failed: unable to claim usb device", false},
                      // Its channel B has no MPSSE engine.
                      OpenFailureCase{"Ft2232d", "NotTheBoard", {{"KORVA_SIM_USB_VARIANT", "FT2232D"}},
                                      "refused, nothing opened: the chip is an FT2232C/D (0403:6010, bcdDevice "
                                      "5.00, 2 interfaces), which has an MPSSE engine on channel A only; 1 FTDI "
                                      "chip found, and the board needs both channels of one FT2232H",
                                      true},
                      // Two instruments' cables: two devices, as many as the board's channels.
                      OpenFailureCase{"TwoSerialChips", "NotTheBoard",
                                      {{"KORVA_SIM_USB_VARIANT", "FT232R"}, {"KORVA_SIM_USB_CHIPS", "2"}},
                                      "refused, nothing opened: the chip is an FT232R or FT245R (0403:6001, "
                                      "bcdDevice 6.00, 1 interface), which has no MPSSE engine; 2 FTDI chips found",
                                      true}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) { return std::string(info.param.name); });

// An open of the board's chip that fails after libftdi1 detached the kernel's
// serial driver binds it again, each time: the channel is left as it was found.
TEST(UsbPath, FailedOpenGivesTheChannelBackToTheSerialDriver)
{
    const ChildRun run = RunScenario(Scenario("ChipStallsTheBaudRate"), Path::Usb, {});
    ExpectFinished(run, "the stalled baud rate");
    const std::vector<std::string> reported = LinesWith(OutputLines(run), "korva:");
    EXPECT_EQ(reported.size(), 2u) << run.output;
    for (const std::string& line : reported)
        EXPECT_NE(line.find("failed: set baudrate failed"), std::string::npos) << line;

    const std::vector<std::string> channelA = LinesWith(run.trace, "A: ");
    EXPECT_EQ(Count(channelA, "A: detach"), 2) << Joined(channelA);
    EXPECT_EQ(Count(channelA, "A: attach"), 2) << Joined(channelA);
    ASSERT_FALSE(channelA.empty());
    EXPECT_EQ(channelA.back(), "A: attach") << "the driver is bound at the end" << Joined(channelA);
    EXPECT_TRUE(LinesWith(run.trace, "B: ").empty()) << Joined(run.trace, kTraceLineWidth);
}

class UsbPathCable : public ::testing::TestWithParam<Path> {};

TEST_P(UsbPathCable, PulledCableDuringATickShowsAndReconnectRecovers)
{
    const ChildRun startUp = RunScenario(Scenario("StartUp"), GetParam(), kSteadyChips);
    ExpectFinished(startUp, "the start-up");
    // Pulled a little way into the reading, in the middle of some tick.
    Settings settings = kSteadyChips;
    settings.push_back({"KORVA_SIM_UNPLUG_AFTER", std::to_string(CountedTransfers(startUp.trace) + 23)});
    const ChildRun run = RunScenario(Scenario("PulledCable"), GetParam(), settings);
    ExpectFinished(run, "the pulled-cable run");
    EXPECT_FALSE(LinesWith(run.trace, " error").empty()) << Joined(run.trace, kTraceLineWidth);
    // The reconnect opened both channels again.
    EXPECT_EQ(LinesWith(run.trace, "A: open").size(), 2u) << Joined(run.trace, kTraceLineWidth);
    EXPECT_EQ(LinesWith(run.trace, "B: open").size(), 2u);
}

// On the real path each unanswered read is a read time-out of our libftdi1
// backend; on the simulated board it comes back empty at once.
TEST_P(UsbPathCable, UnansweredReadsAddNoLineAndReconnectRecovers)
{
    // Every reading differs from the one before, so a line written twice shows.
    const ChildRun run = RunScenario(Scenario("UnansweredReads"), GetParam(), {{"KORVA_SIM_DOSE_RATE", "1"}});
    ExpectFinished(run, "the unanswered reads");
    EXPECT_TRUE(LinesWith(run.trace, " error").empty()) << "no library call failed" << Joined(run.trace, kTraceLineWidth);
    EXPECT_EQ(LinesWith(run.trace, "A: open").size(), 2u) << Joined(run.trace, kTraceLineWidth);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, UsbPathCable, ::testing::Values(Path::Usb, Path::Simulated),
                         [](const ::testing::TestParamInfo<Path>& info) {
                             return std::string(PathName(info.param));
                         });

struct BusCase {
    const char* name;
    const char* chips;
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.chips << " FTDI chips"; }

class UsbPathBus : public ::testing::TestWithParam<BusCase> {};

// The controller takes exactly two devices; every interface of every FTDI chip
// counts, so a second chip makes four and nothing is opened.
TEST_P(UsbPathBus, BoardIsDisconnectedAndNothingOpened)
{
    const ChildRun run = RunScenario(Scenario("NoBoard"), Path::Usb, {{"KORVA_SIM_USB_CHIPS", GetParam().chips}});
    ExpectFinished(run, GetParam().name);
    EXPECT_TRUE(LinesWith(run.trace, ": open").empty()) << Joined(run.trace, kTraceLineWidth);
    EXPECT_TRUE(TransferLines(run.trace).empty()) << Joined(run.trace, kTraceLineWidth);
}

INSTANTIATE_TEST_SUITE_P(Buses, UsbPathBus,
                         ::testing::Values(BusCase{"NoChip", "0"}, BusCase{"TwoChips", "2"}),
                         [](const ::testing::TestParamInfo<BusCase>& info) {
                             return std::string(info.param.name);
                         });

// The stand-in as libftdi1 meets it: each row one scenario on one variant, with
// the reads the board saw (lengths of the "A<" lines' data).
struct RawCase {
    const char*         scenario;
    const char*         variant;
    const char*         unplugAfter;   // nullptr: the cable stays in
    std::vector<size_t> reads;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.scenario << " on an " << c.variant; }

const RawCase kRawCases[] = {
    // A full packet of answers at once, the rest at the timer.
    {"Packets", "FT2232D", nullptr, {62, 38}},
    // A 512-byte packet holds them all: one short packet at the timer.
    {"Packets", "FT2232H", nullptr, {100}},
    // The one read after the cable went fails on the board.
    {"Unplug", "FT2232H", "1", {}},
};

class UsbPathRaw : public ::testing::TestWithParam<RawCase> {};

TEST_P(UsbPathRaw, StandinAnswersAsTheChipDoes)
{
    const RawCase& c = GetParam();
    Settings settings = {{"KORVA_SIM_USB_VARIANT", c.variant}};
    if (c.unplugAfter != nullptr)
        settings.push_back({"KORVA_SIM_UNPLUG_AFTER", c.unplugAfter});
    const std::string name = std::string("UsbPathRawScenario.DISABLED_") + c.scenario;
    const ChildRun run = RunScenario(name, Path::Usb, settings, 30);
    ExpectFinished(run, name);
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    std::vector<size_t> reads;
    for (const std::string& line : LinesWith(run.trace, "A<"))
        reads.push_back((line.size() - 2) / 3);
    EXPECT_EQ(reads, c.reads) << Joined(run.trace, kTraceLineWidth);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UsbPathRaw, ::testing::ValuesIn(kRawCases),
                         [](const ::testing::TestParamInfo<RawCase>& info) {
                             return std::string(info.param.scenario) + "_" + info.param.variant;
                         });
