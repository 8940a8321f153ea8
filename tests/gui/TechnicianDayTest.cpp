// A technician's day on the simulated board, for each chip model, through the
// event table: start-up beside the pair's compensation file, a logged reading
// with a configuration change, "Auto target" and "Set to Zero", then a
// serial-number proposal and zapping of the unprogrammed pair. Afterwards the
// files are read back as a lab's script would read them.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlank = 0xFFFFFF;   // every fuse intact
constexpr const char* kPrecaution =
    "Charge disabled as precaution due to configuration change. Please set ECH to 1 again if needed.";

// The lab's calibration of the pair.
constexpr double kHzPerRad[2]  = {412.9, 300.5};
constexpr int    kWholeHzPerRad[2] = {412, 300};   // what the sensitivity spin holds
constexpr double kOffset[2]    = {0.5, -0.2};
constexpr double kLinearA[2]   = {1.0002, 0.9995};
constexpr double kLinearB[2]   = {-3.0, 7.0};

struct Day {
    const char* name;
    sim::ChipKind kind;
    const char* compKey;
    const char* snKey;
    const char* lastRecord;
    const char* suffix;
    uint32_t proposed[2];
    const char* chip;
    // What "Auto target" puts into registers 9 (TARG), 0x0A (THRES) and 0x0B
    // (TDIV) from each sensor's reference count over the 250 ms gate.
    uint8_t autoTarget[2];
    uint8_t autoThreshold[2];
    uint8_t autoTdiv;
};

// Names the day in test listings instead of its bytes.
void PrintTo(const Day& day, std::ostream* out)
{
    *out << day.chip;
}

// "Auto target" by hand: the references of 50000 and 48000 Hz count about 12500
// and 12000 over the 250 ms gate, and 20000 Hz over that gate is 5000 counts.
// - KRV-21A: below 32000 counts, so TDIV 3 and 128 counts a unit: 97 and 93 whole
//   units (12416 and 11904 counts), targets 98 and 94, thresholds
//   trunc(97 - 5000 / 128) = 57 and trunc(93 - 39.06) = 53; register 0x0B was 0x42.
// - KRV-31A: below 31700 counts, so TDIV 1 and 1024 counts a unit: 12 units
//   (12288) is the nearest to both counts, threshold trunc(12 - 5000 / 1024) = 7;
//   the top bits of registers 9 and 0x0A were clear, register 0x0B was 0xC8.
const Day kDays[] = {
    {"Krv21a", sim::ChipKind::KRV21A, "KRV21A_COMP_FILE", "KRV21A_SN_FILE",
     "1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment", "_21A", {1201, 1202}, "KRV-21A",
     {98, 94}, {57, 53}, 0x43},
    {"Krv31a", sim::ChipKind::KRV31A, "KRV31A_COMP_FILE", "KRV31A_SN_FILE",
     "383;2020-09-30 - 14:05:09;KRV-31A;253;Qzd;QVR;No comment", "_31A", {512, 513}, "KRV-31A",
     {12, 12}, {7, 7}, 0xC9},
};

std::string CompensationText(const Day& day)
{
    return std::string(day.compKey) + "\r\nMODE,0\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
           "16777215,412.9,0,16777215,300.5,0\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n0.5\t,-0.2\r\n"
           "#0, LINEAR\r\nA1,B1,A2,B2\r\n1.0002,-3,0.9995,7\r\n#1, LUT\r\nX1,Y1,X2,Y2\r\n"
           "40000,50000,40000,50000\r\n#EOLUT\r\n";
}

// Tab-separated fields as a script splits them: empty fields kept, so a line
// ending in a tab has an empty last field.
std::vector<std::string> TabFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

double Number(const std::string& field)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (*end == ' ')
        ++end;
    EXPECT_TRUE(end != begin && *end == '\0') << "not a number: '" << field << "'";
    return value;
}

std::vector<std::string> Twice(const std::vector<std::string>& perSensor, const std::vector<std::string>& tail)
{
    std::vector<std::string> all = perSensor;
    all.insert(all.end(), perSensor.begin(), perSensor.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

const std::vector<std::string> kMainHeader =
    Twice({"0x0B", "0x0C", "0x0D", "0x0E", "0x0F", "TARG", "THRES", "TEMP", "FSENS", "FREF", "RCHEV", "RCHCNT",
           "SN", "SOCKET"},
          {"TGATE", "FCK", "PROC", ""});
const std::vector<std::string> kCompHeader =
    Twice({"TEMP", "RADS", "RADS_AVG", "RADS_OFFSET", "HZ/RAD", "SN"}, {"S0_S1_AVG", ""});

// Main-log columns from 0 of sensor s; the compensated log's likewise.
int MainColumn(int s, int column) { return 14 * s + column; }
int CompColumn(int s, int column) { return 6 * s + column; }
enum { kMainFsens = 8, kMainFref = 9, kMainSn = 12, kMainFck = 29 };
enum { kCompRads = 1, kCompRadsOffset = 3, kCompHzPerRad = 4, kCompSn = 5 };

} // namespace

class TechnicianDayTest : public WorkingDirFrameTest, public ::testing::WithParamInterface<Day> {
protected:
    TechnicianDayTest() { autoMake = false; }

    size_t LineCount(const fs::path& path) { return CrLfLines(ReadAll(path)).size(); }

    // One tick a second after the last; returns how many lines each log gained.
    std::pair<size_t, size_t> TimedTick()
    {
        const size_t main = LineCount(mainLog), comp = LineCount(compLog);
        sim::AdvanceTime(1000);
        Tick();
        return {LineCount(mainLog) - main, LineCount(compLog) - comp};
    }

    // Runs `count` ticks; every tick logs one line in both logs or none.
    void Ticks(int count)
    {
        for (int n = 0; n < count; ++n) {
            const auto [main, comp] = TimedTick();
            EXPECT_LE(main, 1u) << "tick " << ticks;
            EXPECT_EQ(main, comp) << "tick " << ticks;
            ++ticks;
            loggedRows += main;
        }
    }

    fs::path mainLog, compLog;
    int ticks = 0;
    size_t loggedRows = 0;
};

TEST_P(TechnicianDayTest, FilesOfTheDayReadBackAsTheLabExpects)
{
    const Day& day = GetParam();
    const fs::path compFile = dir / "COMP_KRV_16777215.txt";
    const fs::path snFile = dir / "SN.txt";
    const std::string compOriginal = CompensationText(day);
    const std::string snOriginal = std::string(day.snKey) + "\r\n" + day.lastRecord + "\r\n";
    WriteAll(compFile, compOriginal);
    WriteAll(snFile, snOriginal);

    // An unprogrammed pair under a steady dose-free signal.
    sim::SetChipKind(day.kind);
    sim::SetSerials(kBlank, kBlank);
    sim::SetDoseRate(0.0);
    sim::SetFrequencies(0, 50000, 45000);
    sim::SetFrequencies(1, 48000, 44000);
    MakeFrame();
    ASSERT_EQ(StatusText(), "Compensation file loaded");
    ASSERT_EQ(g_compFileLoaded, 1);

    // START READING with "Log to file".
    frame->GetLogToFileCheck()->SetValue(true);
    Click(frame->GetStartReadingButton());
    ASSERT_TRUE(frame->Timer()->IsRunning());
    ASSERT_EQ(g_logPath, "KRV" + std::string(day.suffix) + "_16777215");
    mainLog = dir / g_logPath;
    compLog = dir / g_compLogPath;
    ASSERT_EQ(LineCount(mainLog), 1u);
    ASSERT_EQ(LineCount(compLog), 1u);

    Ticks(3);
    EXPECT_EQ(loggedRows, 0u) << "the first three ticks log nothing";
    Ticks(3);
    EXPECT_EQ(loggedRows, 3u);
    EXPECT_EQ(g_plotSensor1X.size(), 3u);
    EXPECT_EQ(g_plotDiff2Y.size(), 3u);
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");

    // Charging on, then a configuration change takes it off again on screen and chip.
    for (int s = 0; s < kSensorCount; ++s) {
        frame->GetEchCheck(s)->SetValue(false);
        Click(frame->GetEchCheck(s));
    }
    Ticks(1);
    for (int s = 0; s < kSensorCount; ++s)
        ASSERT_TRUE(sim::Register(s, 0x0D) & 0x40) << s;
    Spin(frame->GetRechargeThresholdSpin(0), frame->GetRechargeThresholdSpin(0)->GetValue() + 1);
    EXPECT_EQ(StatusText(), kPrecaution);
    Ticks(2);
    for (int s = 0; s < kSensorCount; ++s) {
        EXPECT_FALSE(frame->GetEchCheck(s)->GetValue()) << s;
        EXPECT_FALSE(sim::Register(s, 0x0D) & 0x40) << s;
    }

    // "Auto target" reaches the chips with the next tick and stays there.
    Click(frame->FindWindow(ID_AUTO_TARGET));
    Ticks(3);
    for (int s = 0; s < kSensorCount; ++s) {
        EXPECT_EQ(sim::Register(s, 0x09), day.autoTarget[s]) << s;
        EXPECT_EQ(sim::Register(s, 0x0A), day.autoThreshold[s]) << s;
        EXPECT_EQ(sim::Register(s, 0x0B), day.autoTdiv) << s;
        EXPECT_EQ(frame->GetRechargeTargetSpin(s)->GetValue(), day.autoTarget[s]) << s;
    }
    EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");

    // "Set to Zero", answered Yes, moves each offset by the result shown.
    const size_t rowsBeforeZero = loggedRows;
    double newOffset[2];
    for (int s = 0; s < kSensorCount; ++s) {
        ASSERT_EQ(g_sensor[s].compensationOn, 1) << s;
        EXPECT_DOUBLE_EQ(g_sensor[s].radsOffset, kOffset[s]);
        newOffset[s] = kOffset[s] + g_sensor[s].tid;
    }
    dialogs.answer = wxID_YES;
    dialogs.texts.clear();
    Click(frame->FindWindow(ID_SET_TO_ZERO));
    dialogs.answer = wxID_OK;
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{"Save Zero value to file?"});
    // The plots start again, and the log with them after three ticks.
    Ticks(5);
    EXPECT_EQ(loggedRows, rowsBeforeZero + 2);

    // STOP.
    Click(frame->GetStartReadingButton());
    EXPECT_FALSE(frame->Timer()->IsRunning());
    const size_t rowsAtStop = loggedRows;

    // Proposal and zapping.
    dialogs.filePath = snFile.string();
    dialogs.texts.clear();
    Click(frame->FindWindow(ID_PROPOSE_SN));
    ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
    dialogs.texts.clear();
    Click(frame->GetProgramZapButton());
    ASSERT_FALSE(dialogs.texts.empty());
    EXPECT_EQ(dialogs.texts.back(), "ZAPPING completed");
    for (int s = 0; s < kSensorCount; ++s)
        EXPECT_EQ(sim::Serial(s), day.proposed[s]) << s;

    // The main log: the header, then one row of 31 fields and a time stamp per logged tick.
    const std::vector<std::string> main = CrLfLines(ReadAll(mainLog));
    const std::vector<std::string> comp = CrLfLines(ReadAll(compLog));
    ASSERT_EQ(main.size(), rowsAtStop + 1);
    ASSERT_EQ(comp.size(), rowsAtStop + 1);
    EXPECT_EQ(TabFields(main[0]), kMainHeader);
    EXPECT_EQ(TabFields(comp[0]), kCompHeader);
    const std::regex stamp(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4}-?\d+)");
    for (size_t row = 1; row < main.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const std::vector<std::string> m = TabFields(main[row]);
        const std::vector<std::string> c = TabFields(comp[row]);
        ASSERT_EQ(m.size(), 32u);
        ASSERT_EQ(c.size(), 14u);
        EXPECT_TRUE(std::regex_match(m.back(), stamp)) << m.back();
        EXPECT_EQ(m.back(), c.back()) << "one instant per tick in both logs";
        for (size_t f = 0; f + 1 < m.size(); ++f)
            if (f != kMainFck)
                Number(m[f]);
        EXPECT_EQ(m[kMainFck], frame->GetSystemClkText()->GetValue().ToStdString());

        for (int s = 0; s < kSensorCount; ++s) {
            SCOPED_TRACE("sensor " + std::to_string(s));
            EXPECT_EQ(m[MainColumn(s, kMainSn)], "16777215");
            EXPECT_EQ(c[CompColumn(s, kCompSn)], "16777215");
            EXPECT_NEAR(Number(c[CompColumn(s, kCompHzPerRad)]), kHzPerRad[s], 1e-9);
            const double offset = row <= rowsBeforeZero ? kOffset[s] : newOffset[s];
            EXPECT_NEAR(Number(c[CompColumn(s, kCompRadsOffset)]), offset, 1e-6);
            // The dose from the logged frequencies through the file's line and
            // sensitivity. The frequencies are logged to the whole hertz, which
            // leaves the dose within 0.004 rad; the file's fractional hertz per
            // rad would move it by more than 0.02.
            const double fsens = Number(m[MainColumn(s, kMainFsens)]);
            const double fref = Number(m[MainColumn(s, kMainFref)]);
            ASSERT_GT(fref, 40000.0);
            const double dose = (fref * kLinearA[s] + kLinearB[s] - fsens) / kWholeHzPerRad[s];
            EXPECT_NEAR(Number(c[CompColumn(s, kCompRads)]) + offset, dose, 0.005);
        }
    }

    // The compensation file: only the "#SET TO ZERO" data line changed.
    const std::vector<std::string> compBefore = CrLfLines(compOriginal);
    const std::vector<std::string> compAfter = CrLfLines(ReadAll(compFile));
    ASSERT_EQ(compAfter.size(), compBefore.size());
    size_t zeroLine = 0;
    for (size_t i = 0; i < compBefore.size(); ++i) {
        if (compBefore[i] == "#SET TO ZERO")
            zeroLine = i + 2;
    }
    ASSERT_NE(zeroLine, 0u);
    for (size_t i = 0; i < compBefore.size(); ++i) {
        if (i != zeroLine) {
            EXPECT_EQ(compAfter[i], compBefore[i]) << "line " << i;
        }
    }
    const std::vector<std::string> offsets = [&] {
        std::vector<std::string> parts;
        std::stringstream in(compAfter[zeroLine]);
        for (std::string part; std::getline(in, part, ',');)
            parts.push_back(part);
        return parts;
    }();
    ASSERT_EQ(offsets.size(), 2u) << compAfter[zeroLine];
    for (int s = 0; s < kSensorCount; ++s) {
        ASSERT_EQ(offsets[s].find('\t'), s == 0 ? offsets[s].size() - 1 : std::string::npos) << offsets[s];
        EXPECT_NEAR(std::strtod(offsets[s].c_str(), nullptr), newOffset[s], 1e-6) << s;
    }

    // The serial-number file: the old bytes, then exactly the two new records.
    const std::string snAfter = ReadAll(snFile);
    ASSERT_EQ(snAfter.compare(0, snOriginal.size(), snOriginal), 0) << "old bytes changed";
    const std::vector<std::string> added = CrLfLines(snAfter.substr(snOriginal.size()));
    ASSERT_EQ(added.size(), 2u);
    for (int s = 0; s < kSensorCount; ++s) {
        const std::regex record(std::to_string(day.proposed[s]) + R"(;\d{4}-\d\d-\d\d - \d\d:\d\d:\d\d;)" +
                                day.chip + ";\\d+;Qzd;QVR;No comment");
        EXPECT_TRUE(std::regex_match(added[s], record)) << added[s];
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TechnicianDayTest, ::testing::ValuesIn(kDays),
                         [](const ::testing::TestParamInfo<Day>& info) { return std::string(info.param.name); });
