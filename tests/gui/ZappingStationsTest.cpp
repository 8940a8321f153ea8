// Two stations zapping from one serial-number file on the lab's drive: two
// processes, each with its main window and its own simulated board, propose
// from the same file and then press "Program ZAP" at the same moment. Only
// one pair of chips may get the numbers; the other station is told to
// propose again and burns nothing. A station that proposes while the other
// zaps waits for it, and proposes the numbers after the ones it burned.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "production/SerialNumbers.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlank = 0xFFFFFF;
const char kFolderVariable[] = "KORVA_TEST_STATION_FOLDER";
const char kNameVariable[] = "KORVA_TEST_STATION_NAME";
const char kStationScenario[] = "ZappingStation.DISABLED_ProposesThenZapsOnTheSignal";
const char kKillVariable[] = "KORVA_TEST_STATION_KILLED_AT";
const char kKilledScenario[] = "ZappingStation.DISABLED_IsKilledWhileItBurns";
const char kFlushVariable[] = "KORVA_TEST_STATION_FLUSH_MS";
const char kProposingScenario[] = "ZappingStation.DISABLED_ProposesWhileAnotherZaps";

// Each flush of the station takes this long, as on a slow file server.
int g_flushMs = 0;

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (g_flushMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_flushMs));
    return real(fd);
}

// One station, run only as a child of the test below: proposes from the
// file, says so, waits for the signal, zaps, and writes down what came of it:
// the numbers its chips read, then every message it showed, a line each.
class ZappingStation : public FrameTest {
protected:
    ZappingStation() { autoMake = false; }

    // Proposes from the folder's shared file for a pair of blank chips; true
    // once "Program ZAP" may be pressed.
    bool ProposeOnBlankChips(const fs::path& folder)
    {
        sim::SetChipKind(sim::ChipKind::KRV21A);
        sim::SetSerials(kBlank, kBlank);
        MakeFrame();
        dialogs.filePath = (folder / "SN.txt").string();
        Click(frame->FindWindow(ID_PROPOSE_SN));
        return frame->GetProgramZapButton()->IsEnabled();
    }
};

TEST_F(ZappingStation, DISABLED_ProposesThenZapsOnTheSignal)
{
    const char* folderText = std::getenv(kFolderVariable);
    const char* name = std::getenv(kNameVariable);
    ASSERT_TRUE(folderText && name);
    const fs::path folder = folderText;
    if (const char* flushMs = std::getenv(kFlushVariable))
        g_flushMs = std::atoi(flushMs);
    ASSERT_TRUE(ProposeOnBlankChips(folder));
    WriteAll(folder / (std::string(name) + ".proposed"), "");

    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "go"); }, std::chrono::seconds(60)));
    dialogs.texts.clear();
    Click(frame->GetProgramZapButton());

    std::string result = std::to_string(sim::Serial(0)) + " " + std::to_string(sim::Serial(1)) + "\n";
    for (const std::string& text : dialogs.texts)
        result += text + "\n";
    WriteAll(folder / (std::string(name) + ".result"), result);
}

// A station that proposes while another zaps, run only as a child of the test
// below: its file dialog is answered at a moment the other station's records
// are going in, while the file's last line starts with the held-back "?".
// It writes down the numbers it proposed, whether it may zap them, and every
// message it showed, a line each.
TEST_F(ZappingStation, DISABLED_ProposesWhileAnotherZaps)
{
    const char* folderText = std::getenv(kFolderVariable);
    const char* name = std::getenv(kNameVariable);
    ASSERT_TRUE(folderText && name);
    const fs::path folder = folderText;
    const fs::path file = folder / "SN.txt";
    dialogs.beforeAnswer = [&](wxDialog* dialog) {
        auto* chooser = static_cast<wxFileDialog*>(dialog);
        chooser->SetPath(file.string());
        for (int i = 0; i < 200 && chooser->GetPath() != file.string(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        WriteAll(folder / (std::string(name) + ".proposing"), "");
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<sSnLine> lines = SplitSnLines(ReadAll(file));
                return !lines.empty() && !lines.back().text.empty() && lines.back().text[0] == kSnHeldBack;
            },
            std::chrono::seconds(60)));
    };
    ProposeOnBlankChips(folder);

    std::string result = std::to_string(g_sensor[0].proposedSerial) + " " + std::to_string(g_sensor[1].proposedSerial)
        + (frame->GetProgramZapButton()->IsEnabled() ? " may be zapped\n" : " may not be zapped\n");
    for (const std::string& text : dialogs.texts)
        result += text + "\n";
    WriteAll(folder / (std::string(name) + ".result"), result);
}

// A station killed while it burns, run only as a child of the test below: it
// proposes and zaps, and dies (SIGKILL, as at a crash or a power cut) at the
// point of the burn its parent names.
TEST_F(ZappingStation, DISABLED_IsKilledWhileItBurns)
{
    const char* folderText = std::getenv(kFolderVariable);
    const char* at = std::getenv(kKillVariable);
    ASSERT_TRUE(folderText && at);
    const std::string point = at;
    ASSERT_TRUE(ProposeOnBlankChips(folderText));

    // A chip is armed by TZAP in its zap-control register; its bits then go
    // in on channel A, and after the last chip the registers are read back.
    int armed = 0;
    int bitWrites = 0;
    sim::SetTraceObserver([&](const std::string& line) {
        if (line.rfind("A>", 0) == 0 && line.find(" 54 02") != std::string::npos) {
            ++armed;
            if (point == "after the first chip" && armed == 2)
                raise(SIGKILL);
        } else if (armed == 1 && line.rfind("A>", 0) == 0) {
            if (point == "amid the first chip's fuses" && ++bitWrites == 12)
                raise(SIGKILL);
        } else if (armed == 2 && line.rfind("A<", 0) == 0 && point == "at the read-back") {
            raise(SIGKILL);
        }
    });
    Click(frame->GetProgramZapButton());
    ADD_FAILURE() << "the station was not killed " << point;
}

class ZappingStationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korva-stations-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    pid_t StartStation(const std::string& name, const char* scenario = kStationScenario, int flushMs = 0)
    {
        if (flushMs > 0)
            setenv(kFlushVariable, std::to_string(flushMs).c_str(), 1);
        setenv(kFolderVariable, folder.c_str(), 1);
        setenv(kNameVariable, name.c_str(), 1);
        const std::string filter = std::string("--gtest_filter=") + scenario;
        char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("--gtest_also_run_disabled_tests"),
                        const_cast<char*>(filter.c_str()), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        unsetenv(kFolderVariable);
        unsetenv(kNameVariable);
        unsetenv(kFlushVariable);
        return pid;
    }

    // The station's exit code, or -1 if it hung and was stopped; with
    // `killedBy`, the signal that ended it (0 for none).
    int Finish(pid_t pid, int* killedBy = nullptr)
    {
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(120))) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        if (killedBy)
            *killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

TEST_F(ZappingStationsTest, TwoStationsZappingFromOneProposalBurnOnePair)
{
    const std::string before = "KRV21A_SN_FILE\r\n1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";
    WriteAll(folder / "SN.txt", before);
    const pid_t stations[2] = {StartStation("a"), StartStation("b")};
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder / "a.proposed") && fs::exists(folder / "b.proposed"); },
                        std::chrono::seconds(90)));
    WriteAll(folder / "go", "");
    EXPECT_EQ(Finish(stations[0]), 0);
    EXPECT_EQ(Finish(stations[1]), 0);

    const std::string burned = "1201 1202\nSet VZAP to 7.0V and press OK\nZAPPING completed\n";
    const std::string refused = "16777215 16777215\nSet VZAP to 7.0V and press OK\n"
                                "Can't program ZAP!! The file has changed since the serial numbers were proposed "
                                "from it: " + (folder / "SN.txt").string()
                                + "\nPress \"Propose SN numbers \" again.\nNothing was programmed.\n";
    const std::string results[2] = {ReadAll(folder / "a.result"), ReadAll(folder / "b.result")};
    EXPECT_TRUE((results[0] == burned && results[1] == refused) || (results[0] == refused && results[1] == burned))
        << "station a:\n" << results[0] << "station b:\n" << results[1];

    const std::vector<sSnLine> lines = SplitSnLines(ReadAll(folder / "SN.txt"));
    ASSERT_EQ(lines.size(), 4u) << "one record per chip burned";
    EXPECT_EQ(lines[2].text.rfind("1201;", 0), 0u) << lines[2].text;
    EXPECT_EQ(lines[3].text.rfind("1202;", 0), 0u) << lines[3].text;
}

// A station that dies after a fuse may have been blown, and before it could
// read the chips back, has still given out its numbers: they stand in the
// file, marked as failed zaps, and the next station burns the two after them.
TEST_F(ZappingStationsTest, AStationKilledWhileItBurnsGivesItsNumbersToNoOtherChip)
{
    const std::string before = "KRV21A_SN_FILE\r\n1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";
    for (const char* point : {"amid the first chip's fuses", "after the first chip", "at the read-back"}) {
        SCOPED_TRACE(point);
        WriteAll(folder / "SN.txt", before);
        fs::remove(folder / "go");
        fs::remove(folder / "b.proposed");
        setenv(kKillVariable, point, 1);
        const pid_t killed = StartStation("a", kKilledScenario);
        unsetenv(kKillVariable);
        int signal = 0;
        Finish(killed, &signal);
        ASSERT_EQ(signal, SIGKILL) << "the station died by the kill";

        const pid_t next = StartStation("b");
        ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "b.proposed"); }, std::chrono::seconds(90)));
        WriteAll(folder / "go", "");
        EXPECT_EQ(Finish(next), 0);
        EXPECT_EQ(ReadAll(folder / "b.result"), "1203 1204\nSet VZAP to 7.0V and press OK\nZAPPING completed\n");

        const std::vector<sSnLine> lines = SplitSnLines(ReadAll(folder / "SN.txt"));
        ASSERT_EQ(lines.size(), 6u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lines[2 + i].text.rfind(std::to_string(1201 + i) + ";", 0), 0u) << lines[2 + i].text;
        for (int i : {2, 3})
            EXPECT_NE(lines[i].text.find(";Qzd;QVR;ZAP ERROR!!!!-No comment"), std::string::npos) << lines[i].text;
        for (int i : {4, 5})
            EXPECT_NE(lines[i].text.find(";Qzd;QVR;No comment"), std::string::npos) << lines[i].text;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 4)
            << "beside the file only what the second station wrote for this test";
    }
}

// A station that proposes while another adds its records reads the file only
// once the other is done: it is not told a zapping was cut off (the file's
// last line starts with "?" while the records go in, for as long as a flush
// takes on a file server), and it proposes the numbers after the two burned.
TEST_F(ZappingStationsTest, AStationProposingWhileAnotherZapsWaitsForItAndProposesTheNextNumbers)
{
    const std::string before = "KRV21A_SN_FILE\r\n1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";
    WriteAll(folder / "SN.txt", before);
    constexpr int kSlowFlushMs = 300;
    const pid_t zapping = StartStation("a", kStationScenario, kSlowFlushMs);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "a.proposed"); }, std::chrono::seconds(90)));
    const pid_t proposing = StartStation("b", kProposingScenario);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder / "b.proposing"); }, std::chrono::seconds(90)));
    WriteAll(folder / "go", "");
    EXPECT_EQ(Finish(zapping), 0);
    EXPECT_EQ(Finish(proposing), 0);

    EXPECT_EQ(ReadAll(folder / "a.result"), "1201 1202\nSet VZAP to 7.0V and press OK\nZAPPING completed\n");
    EXPECT_EQ(ReadAll(folder / "b.result"), "1203 1204 may be zapped\nChoose a file to open\n");
    const std::vector<sSnLine> lines = SplitSnLines(ReadAll(folder / "SN.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].text.rfind("1202;", 0), 0u) << lines[3].text;
}
