// The log members against the dashboard controls they read (ids 10021, 10023,
// 10024) and the procedure radio box (10036).
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Joined.h"
#include "tests/support/LogLines.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "production/LogFile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kFirstInstant = 1601467200;   // Wed Sep 30 12:00:00 2020 UTC
std::time_t g_fakeNow;

// Every reading of the clock moves it on by one second, so a line built from
// two readings would show it.
std::time_t AdvancingClock()
{
    return g_fakeNow++;
}

std::string StampAt(std::time_t instant)
{
    return LogTimeStamp(instant, UtcTimeOf(instant));
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

} // namespace

class LogFilesTest : public WorkingDirFrameTest {
protected:
    void SetUp() override
    {
        oldClock = LogClock();
        g_fakeNow = kFirstInstant;
        LogClock() = {AdvancingClock, UtcTimeOf};

        WorkingDirFrameTest::SetUp();
        g_sensorType = SENSOR_KRV21A;
        g_typeSuffix[SENSOR_KRV21A] = "_21A";
        g_typeSuffix[SENSOR_KRV31A] = "_31A";
        for (int k = 0; k < kSensorCount; ++k) {
            g_sensor[k].populated = 1;
            g_sensor[k].serialNumber = 1200 + k;
            g_sensor[k].socketNumber = 253;
        }
        frame->GetProcedureRadio()->SetSelection(6);
    }

    void TearDown() override
    {
        WorkingDirFrameTest::TearDown();
        LogClock() = oldClock;
    }

    std::vector<std::string> DirectoryEntries()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    sLogClock oldClock{};
};

TEST_F(LogFilesTest, HeaderOnceThenOneLinePerCycleInBothFilesAcrossRuns)
{
    frame->OpenLogFiles();
    EXPECT_EQ(g_logPath, "KRV_21A_1200");
    EXPECT_EQ(g_compLogPath, "KRV_21A_1200_COMPENSATED");
    EXPECT_EQ(ReadAll(dir / "KRV_21A_1200"), MainLogHeader() + "\r\n");
    EXPECT_EQ(ReadAll(dir / "KRV_21A_1200_COMPENSATED"), CompensatedLogHeader() + "\r\n");

    g_regImage[0][0x09] = 200;
    g_sensor[0].chipId = 0x02;
    g_sensor[0].fsens = 41234.4;
    g_sensor[0].rads = 3.5;
    g_s0s1Avg = 1234.5;
    frame->WriteLogLine();
    frame->WriteLogLine();
    frame->CloseLogFiles();

    // The next run with the same name carries on under the same header.
    frame->OpenLogFiles();
    frame->WriteLogLine();
    frame->CloseLogFiles();

    const auto main = CrLfLines(ReadAll(dir / "KRV_21A_1200"));
    const auto comp = CrLfLines(ReadAll(dir / "KRV_21A_1200_COMPENSATED"));
    ASSERT_EQ(main.size(), 4u);
    ASSERT_EQ(comp.size(), 4u);
    EXPECT_EQ(main[0], MainLogHeader());
    EXPECT_EQ(comp[0], CompensatedLogHeader());
    for (size_t i = 1; i < main.size(); ++i) {
        SCOPED_TRACE(i);
        const auto m = Fields(main[i]);
        const auto c = Fields(comp[i]);
        ASSERT_EQ(m.size(), 32u);
        ASSERT_EQ(c.size(), 14u);
        // One instant per cycle, shared by both files; the clock is read once.
        const std::string stamp = StampAt(kFirstInstant + static_cast<std::time_t>(i) - 1);
        EXPECT_EQ(m.back(), stamp);
        EXPECT_EQ(c.back(), stamp);
        EXPECT_EQ(m[4], "512");
        EXPECT_EQ(m[5], "200");
        EXPECT_EQ(m[8], " 41234");
        EXPECT_EQ(m[12], "1200");
        EXPECT_EQ(m[26], "1201");
        EXPECT_EQ(m[27], "253");
        EXPECT_EQ(c[1], "3.500000");
        EXPECT_EQ(c[12], "1234.500000");
    }
    EXPECT_EQ(main[1].substr(main[1].size() - StampAt(kFirstInstant).size()),
              "Wed Sep 30 12:00:00 20201601467200");
}

TEST_F(LogFilesTest, SettingsAreLoggedAsTheControlsHoldThemAndSensorOneAsItsRecordStands)
{
    frame->GetSystemClkText()->ChangeValue("32 .7 kHz");
    frame->GetGateTimeSpin()->SetValue(777);
    g_sensor[1].populated = 0;
    g_sensor[1].fsens = 100.0;
    g_sensor[1].temp = -4;

    frame->OpenLogFiles();
    frame->WriteLogLine();

    const auto main = CrLfLines(ReadAll(dir / "KRV_21A_1200"));
    const auto comp = CrLfLines(ReadAll(dir / "KRV_21A_1200_COMPENSATED"));
    ASSERT_EQ(main.size(), 2u);
    ASSERT_EQ(comp.size(), 2u);
    const auto m = Fields(main[1]);
    ASSERT_EQ(m.size(), 32u);
    EXPECT_EQ(m[22], "   100");
    EXPECT_EQ(m[28], "777");
    EXPECT_EQ(m[29], "32 .7 kHz");
    EXPECT_EQ(m[30], "6");
    const auto c = Fields(comp[1]);
    ASSERT_EQ(c.size(), 14u);
    EXPECT_EQ(c[6], "-4");
    EXPECT_EQ(c[11], "1201");
}

TEST_F(LogFilesTest, AnotherSensorPairOrKindStartsNewFiles)
{
    frame->OpenLogFiles();
    frame->WriteLogLine();
    const std::string firstRun = ReadAll(dir / "KRV_21A_1200");

    g_sensor[0].serialNumber = 1300;
    frame->OpenLogFiles();
    frame->WriteLogLine();
    g_sensorType = SENSOR_KRV31A;
    frame->OpenLogFiles();

    EXPECT_EQ(ReadAll(dir / "KRV_21A_1200"), firstRun);
    EXPECT_EQ(CrLfLines(ReadAll(dir / "KRV_21A_1300")).size(), 2u);
    EXPECT_EQ(CrLfLines(ReadAll(dir / "KRV_21A_1300_COMPENSATED")).size(), 2u);
    EXPECT_EQ(ReadAll(dir / "KRV_31A_1300"), MainLogHeader() + "\r\n");
    EXPECT_EQ(g_compLogPath, "KRV_31A_1300_COMPENSATED");
}

TEST_F(LogFilesTest, SensorZeroNotPopulatedNamesCreatesAndWritesNothing)
{
    g_sensor[0].populated = 0;
    g_logPath = "earlier";
    g_compLogPath = "earlier_COMPENSATED";

    frame->OpenLogFiles();
    EXPECT_EQ(g_logPath, "earlier");
    EXPECT_EQ(g_compLogPath, "earlier_COMPENSATED");

    frame->WriteLogLine();
    frame->CloseLogFiles();
    EXPECT_TRUE(DirectoryEntries().empty());
}

TEST_F(LogFilesTest, UnwritableWorkingDirectoryKeepsTheRunGoingWithOneMessagePerRun)
{
    // Even root cannot create a file in a working directory that is gone.
    fs::remove(dir);
    frame->Timer()->Start(2500, wxTIMER_CONTINUOUS);

    frame->OpenLogFiles();
    EXPECT_EQ(g_logPath, "KRV_21A_1200");
    EXPECT_EQ(StatusText(), "Cannot write log files KRV_21A_1200, KRV_21A_1200_COMPENSATED");

    frame->SetStatusText("reading");
    for (int tick = 0; tick < 3; ++tick)
        frame->WriteLogLine();
    EXPECT_EQ(StatusText(), "reading");
    EXPECT_TRUE(frame->Timer()->IsRunning());
    frame->CloseLogFiles();

    // A new run tells the technician again.
    frame->OpenLogFiles();
    EXPECT_EQ(StatusText(), "Cannot write log files KRV_21A_1200, KRV_21A_1200_COMPENSATED");
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_TRUE(log->errors.empty());
    frame->Timer()->Stop();
}

TEST_F(LogFilesTest, AFileThatCannotBeAppendedToLosesOnlyItsOwnLines)
{
    fs::create_directory(dir / "KRV_21A_1200_COMPENSATED");

    frame->OpenLogFiles();
    frame->WriteLogLine();
    frame->WriteLogLine();

    EXPECT_EQ(CrLfLines(ReadAll(dir / "KRV_21A_1200")).size(), 3u);
    EXPECT_EQ(StatusText(), "Cannot write log file KRV_21A_1200_COMPENSATED");
}

// Through the button: with "Log to file" ticked, START strobes and reads the
// chips once more so the file names carry the serial numbers read now, opens
// both logs, and STOP closes them; the next run appends under the same header.
TEST_F(LogFilesTest, StartReadingWithLogToFileOpensBothLogsAndStopClosesThem)
{
    auto strobes = [] {
        long count = 0;
        for (const auto& w : sim::Writes(1))
            for (size_t i = 0; i + 3 <= w.size(); ++i)
                count += w[i] == 0x80 && w[i + 1] == 0x80 && w[i + 2] == 0xA2;
        return count;
    };
    sim::SetSerials(4711, 4712);
    frame->GetLogToFileCheck()->SetValue(true);
    wxButton* start = frame->GetStartReadingButton();

    sim::ClearRecords();
    Click(start);
    EXPECT_EQ(strobes(), 2) << "one before the read, one as the reading starts";
    ASSERT_EQ(sim::Reads(0).size(), 2u) << "both sensors read before the first tick";
    EXPECT_EQ(g_logPath, "KRV_21A_4711");
    EXPECT_EQ(ReadAll(dir / "KRV_21A_4711"), MainLogHeader() + "\r\n");
    EXPECT_EQ(ReadAll(dir / "KRV_21A_4711_COMPENSATED"), CompensatedLogHeader() + "\r\n");
    EXPECT_FALSE(frame->GetLogToFileCheck()->IsEnabled());

    for (int tick = 1; tick <= 4; ++tick)
        Tick();
    Click(start);
    EXPECT_FALSE(frame->Timer()->IsRunning());
    EXPECT_TRUE(frame->GetLogToFileCheck()->IsEnabled());
    EXPECT_EQ(CrLfLines(ReadAll(dir / "KRV_21A_4711")).size(), 2u);
    EXPECT_EQ(CrLfLines(ReadAll(dir / "KRV_21A_4711_COMPENSATED")).size(), 2u);

    Click(start);
    for (int tick = 1; tick <= 4; ++tick)
        Tick();
    Click(start);
    const auto main = CrLfLines(ReadAll(dir / "KRV_21A_4711"));
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[0], MainLogHeader());
    EXPECT_NE(main[2], MainLogHeader());
    EXPECT_EQ(CrLfLines(ReadAll(dir / "KRV_21A_4711_COMPENSATED")).size(), 3u);
}

// A log line and a plot point record a reading the chips gave in that cycle.
// A cycle whose frames did not all arrive has no reading: the records still
// hold the cycle before's, and a line of them would be a reading nobody made.
class LoggedReadFaultTest : public LogFilesTest {
protected:
    void SetUp() override
    {
        LogFilesTest::SetUp();
        // Every reading differs from the one before, so a line written twice shows.
        sim::SetDoseRate(1.0);
        frame->GetLogToFileCheck()->SetValue(true);
        Click(frame->GetStartReadingButton());
        for (int tick = 1; tick <= 4; ++tick)
            Tick();
        ASSERT_EQ(Lines(), 1u);
    }

    // Data lines so far, the same in both logs.
    size_t Lines()
    {
        const size_t main = LogDataLines(dir / g_logPath);
        EXPECT_EQ(LogDataLines(dir / g_compLogPath), main);
        return main;
    }

    size_t Points() { return g_plotSensor1X.size(); }
    std::string Board() { return frame->GetBoardStatusLabel()->GetLabel().ToStdString(); }
    std::string Spi() { return frame->GetSpiStatusLabel()->GetLabel().ToStdString(); }

    void ExpectEveryLineANewReading()
    {
        const auto repeated = RepeatedReadings(dir / g_logPath);
        EXPECT_TRUE(repeated.empty()) << Joined(repeated);
    }

    // The simulated chips' 1200 and 1201 in every line: columns 13 and 27 of
    // the main log, 6 and 12 of the compensated one.
    void ExpectTheChipsSerialNumbersOnEveryLine()
    {
        const auto expect = [](const fs::path& log, size_t first, size_t second) {
            const std::vector<std::string> lines = CrLfLines(ReadAll(log));
            for (size_t i = 1; i < lines.size(); ++i) {
                const std::vector<std::string> fields = Fields(lines[i]);
                ASSERT_GT(fields.size(), second) << lines[i];
                EXPECT_EQ(fields[first], "1200") << log << " line " << i;
                EXPECT_EQ(fields[second], "1201") << log << " line " << i;
            }
        };
        expect(dir / g_logPath, 12, 26);
        expect(dir / g_compLogPath, 5, 11);
    }
};

namespace {

// Far more transfers than a tick makes; only a runaway loop reaches it.
constexpr long kTickTransferLimit = 2000;

struct ReadFault {
    const char*           what;
    bool                  sensorOneRead;
    std::function<void()> inject;        // before the tick
    const char*           board;         // the board status after it
};

} // namespace

// One frame that fails: its tick records nothing, the next records again. The
// board counts as gone when the last read of the tick got no answer at all.
TEST_F(LoggedReadFaultTest, ACycleWithAFailedReadAddsNoLineAndNoPlotPoint)
{
    const ReadFault faults[] = {
        {"sensor 0's read fails, sensor 1 answers", true, [] { sim::FailTransfer(2); }, "Board connected"},
        {"the only read fails", false, [] { sim::FailTransfer(2); }, "Board disconnected"},
        {"nothing answers the only read", false, [] { sim::ShortenNextRead(0); }, "Board disconnected"},
        {"the only answer comes short", false, [] { sim::ShortenNextRead(10); }, "Board connected"},
    };
    for (const ReadFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        g_sensor[1].populated = fault.sensorOneRead;
        const size_t lines = Lines();
        const size_t points = Points();
        const double average = g_sensor[0].diffAvgState;
        fault.inject();
        Tick();
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(Points(), points);
        EXPECT_EQ(g_sensor[0].diffAvgState, average) << "the running average took the old reading again";
        EXPECT_EQ(Spi(), "SPI has some errors");
        EXPECT_EQ(Board(), fault.board);

        Tick();
        EXPECT_EQ(Lines(), lines + 1);
        EXPECT_EQ(Points(), points + 1);
        EXPECT_EQ(Spi(), "SPI communication OK");
        EXPECT_EQ(Board(), "Board connected");
    }
    ExpectEveryLineANewReading();
}

// The cable pulled after each transfer of a logged tick in turn. The tick it
// comes out in keeps its line only if both frames were in by then; no tick
// after it adds one, and the board shows as gone until "Reconnect" brings
// clean, logged readings back from the fourth tick on.
TEST_F(LoggedReadFaultTest, APulledCableAddsNoLineUntilReconnectBringsReadingsBack)
{
    long pulledAt = 0;
    for (; pulledAt < kTickTransferLimit; ++pulledAt) {
        SCOPED_TRACE(testing::Message() << "pulled after " << pulledAt << " transfers");
        const size_t lines = Lines();
        const size_t points = Points();
        sim::SetUnplugAfter(pulledAt);
        Tick();
        if (!sim::Unplugged()) {
            sim::SetUnplugAfter(-1);
            break;   // the tick made fewer transfers than that
        }
        const size_t read = Spi() == "SPI communication OK" ? 1 : 0;
        for (int tick = 0; tick < 3; ++tick) {
            Tick();
            EXPECT_EQ(Board(), "Board disconnected");
            EXPECT_EQ(Spi(), "SPI has some errors");
        }
        EXPECT_EQ(Lines(), lines + read);
        EXPECT_EQ(Points(), points + read);

        Click(frame->GetReconnectButton());
        ASSERT_EQ(Board(), "Board connected");
        for (int tick = 1; tick <= 4; ++tick)
            Tick();
        EXPECT_EQ(Lines(), lines + read + 1);
        EXPECT_EQ(Points(), points + read + 1);
        EXPECT_EQ(Spi(), "SPI communication OK");
        EXPECT_EQ(Board(), "Board connected");
        if (HasFailure())
            break;   // one index told is enough
    }
    EXPECT_GE(pulledAt, 8) << "two reads of four transfers each at least";
    EXPECT_LT(pulledAt, kTickTransferLimit);
    ExpectEveryLineANewReading();
}

namespace {

// Where the read of a sensor's answer stands among a clean tick's transfers:
// what sim::FailTransfer counts to make that read fail. Runs the tick.
long AnswerReadOfATick(const std::function<void()>& tick, int sensor)
{
    sim::ClearRecords();
    tick();
    const std::vector<sim::Transfer> transfers = sim::Transfers();
    int answers = 0;
    for (size_t i = 0; i < transfers.size(); ++i)
        if (transfers[i].channel == 0 && !transfers[i].write && answers++ == sensor)
            return static_cast<long>(i);
    ADD_FAILURE() << "no read of sensor " << sensor << "'s answer in a tick";
    return 0;
}

} // namespace

// Driver errors in a row: sensor 2's answer stays queued when its read fails,
// and the next tick's drain fails after five of its bytes. The sixteen bytes
// left would make the first 16 of sensor 1's next frame. That frame is a
// failed read too: no line, no change to the images, and the serial numbers
// shown and logged stay the chips' own, also in the ticks after "Reconnect",
// where the serial-number registers are taken in afresh.
TEST_F(LoggedReadFaultTest, TwoDriverErrorsInARowLogNoFrameMadeOfAnotherAnswer)
{
    const long sensor2Answer = AnswerReadOfATick([this] { Tick(); }, 1);
    for (bool afterReconnect : {false, true}) {
        SCOPED_TRACE(afterReconnect ? "in the first ticks after Reconnect" : "while reading");
        if (afterReconnect)
            Click(frame->GetReconnectButton());
        const size_t lines = Lines();
        const sRegImage images[kSensorCount] = {g_regImage[0], g_regImage[1]};

        sim::FailTransfer(sensor2Answer);
        Tick();
        ASSERT_EQ(sim::PendingBytes(0), 21u) << "sensor 2's answer waits in the input";
        sim::FailTransfer(5);
        Tick();
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(Spi(), "SPI has some errors");
        for (int k = 0; k < kSensorCount; ++k)
            for (int a = 0x09; a <= 0x14; ++a)
                EXPECT_EQ(g_regImage[k][a], images[k][a]) << "sensor " << k + 1 << ", register " << a;

        for (int tick = 0; tick < 5; ++tick)
            Tick();
        EXPECT_GT(Lines(), lines);
        EXPECT_EQ(Spi(), "SPI communication OK");
        EXPECT_EQ(frame->GetSerialLabel(0)->GetLabel(), "SN: 1200");
        EXPECT_EQ(frame->GetSerialLabel(1)->GetLabel(), "SN: 1201");
    }

    ExpectTheChipsSerialNumbersOnEveryLine();
    ExpectEveryLineANewReading();
}

// Gated chips count only while the board's gate pulse runs, and the tick reads
// what the pulse of the tick before latched. One failed transfer at each place
// of a tick in turn, a few ticks apart: a failed pulse leaves the counters of
// the gate before, which the next tick must not record a second time.
TEST_F(LoggedReadFaultTest, AFailedTransferAnywhereInAGatedTickNeverLogsAReadingTwice)
{
    for (auto& image : g_regImage)
        image[0x0E] |= 0x01;   // WMODE: gated by the board
    frame->GetGateTimeSpin()->SetValue(100);
    Tick();   // writes the mode and sends the first gate
    ASSERT_EQ(g_sensor[0].externalGate, 1);
    ASSERT_EQ(g_sensor[1].externalGate, 1);

    sim::ClearRecords();
    Tick();
    const size_t transfers = sim::Transfers().size();
    ASSERT_GE(transfers, 10u) << "two reads, two writes and the two transfers of the pulse";
    const size_t before = Lines();
    for (size_t failed = 0; failed < transfers; ++failed) {
        SCOPED_TRACE(testing::Message() << "transfer " << failed << " of the tick fails");
        sim::FailTransfer(static_cast<long>(failed));
        for (int tick = 0; tick < 3; ++tick)
            Tick();
    }
    EXPECT_EQ(Spi(), "SPI communication OK");
    EXPECT_GE(Lines(), before + transfers) << "a fault costs a tick's line or two, not more";
    ExpectEveryLineANewReading();
}

// USB errors in bursts, at random places of gated ticks, with a "Reconnect"
// now and then (the serial numbers are taken in afresh after it): no line
// repeats a reading and every line and the dashboard keep the chips' serial
// numbers. A fixed seed, so a failure can be replayed.
TEST_F(LoggedReadFaultTest, RandomBurstsOfDriverErrorsLogOnlyTheChipsOwnReadings)
{
    for (auto& image : g_regImage)
        image[0x0E] |= 0x01;   // WMODE: gated by the board
    frame->GetGateTimeSpin()->SetValue(100);
    Tick();
    std::mt19937 random(20261215);
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    constexpr int kTicks = 400;
    const size_t before = Lines();
    for (int tick = 1; tick <= kTicks; ++tick) {
        if (tick % 100 == 0)
            Click(frame->GetReconnectButton());
        if (chance(40))   // somewhere in the tick, a drain, a select, a read or a pulse
            sim::FailTransfer(static_cast<long>(random() % 16));
        if (chance(20))
            sim::ShortenNextRead(static_cast<long>(random() % 21));
        Tick();
    }
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_EQ(frame->GetSerialLabel(0)->GetLabel(), "SN: 1200");
    EXPECT_EQ(frame->GetSerialLabel(1)->GetLabel(), "SN: 1201");
    EXPECT_GT(Lines(), before + kTicks / 4) << "faults cost the ticks they hit, not the run";
    ExpectTheChipsSerialNumbersOnEveryLine();
    ExpectEveryLineANewReading();
}

// With the cable pulled during the start-up the board opened but nothing
// answered since: no serial number has been read. START with "Log to file"
// names no file after the 0 in the records; it says why and leaves the reading
// stopped. After "Reconnect" START names the files after sensor 1's number.
class StartWithoutAnswerTest : public WorkingDirFrameTest {
protected:
    StartWithoutAnswerTest() { autoMake = false; }
};

TEST_F(StartWithoutAnswerTest, NamesNoLogFileUntilTheChipsHaveAnsweredAfterReconnect)
{
    sim::SetSerials(1400, 1401);
    sim::SetUnplugAfter(4);   // the set-up of both channels, then nothing
    MakeFrame();
    ASSERT_TRUE(sim::Unplugged());
    wxButton* start = frame->GetStartReadingButton();
    ASSERT_TRUE(start->IsEnabled());
    ASSERT_EQ(frame->GetSerialLabel(0)->GetLabel(), "SN: 0");
    frame->GetLogToFileCheck()->SetValue(true);

    Click(start);
    EXPECT_EQ(start->GetLabel(), "START READING");
    EXPECT_FALSE(frame->Timer()->IsRunning());
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_NE(dialogs.texts[0].find("Reading not started: the sensors did not answer"), std::string::npos)
        << dialogs.texts[0];
    EXPECT_TRUE(fs::is_empty(dir)) << "no log file and nothing else";

    Click(frame->GetReconnectButton());
    ASSERT_EQ(frame->GetBoardStatusLabel()->GetLabel(), "Board connected");
    Click(start);
    ASSERT_EQ(start->GetLabel(), "READING...");
    EXPECT_EQ(g_logPath, "KRV_21A_1400");
    for (int tick = 1; tick <= 4; ++tick)
        Tick();
    Click(start);
    EXPECT_EQ(LogDataLines(dir / "KRV_21A_1400"), 1u);
    EXPECT_EQ(LogDataLines(dir / "KRV_21A_1400_COMPENSATED"), 1u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KRV_21A_1400", "KRV_21A_1400_COMPENSATED"}));
    EXPECT_EQ(dialogs.texts.size(), 1u);
}
