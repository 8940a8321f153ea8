// Two stations zapping from one serial-number file on the lab's drive: two
// processes, each with its main window and its own simulated board, propose
// from the same file and then press "Program ZAP" at the same moment. Only
// one pair of chips may get the numbers; the other station is told to
// propose again and burns nothing.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"

#include <chrono>
#include <cstdlib>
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

// One station, run only as a child of the test below: proposes from the
// file, says so, waits for the signal, zaps, and writes down what came of it:
// the numbers its chips read, then every message it showed, a line each.
class ZappingStation : public FrameTest {
protected:
    ZappingStation() { autoMake = false; }
};

TEST_F(ZappingStation, DISABLED_ProposesThenZapsOnTheSignal)
{
    const char* folderText = std::getenv(kFolderVariable);
    const char* name = std::getenv(kNameVariable);
    ASSERT_TRUE(folderText && name);
    const fs::path folder = folderText;
    sim::SetChipKind(sim::ChipKind::KRV21A);
    sim::SetSerials(kBlank, kBlank);
    MakeFrame();
    dialogs.filePath = (folder / "SN.txt").string();
    Click(frame->FindWindow(ID_PROPOSE_SN));
    ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
    WriteAll(folder / (std::string(name) + ".proposed"), "");

    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "go"); }, std::chrono::seconds(60)));
    dialogs.texts.clear();
    Click(frame->GetProgramZapButton());

    std::string result = std::to_string(sim::Serial(0)) + " " + std::to_string(sim::Serial(1)) + "\n";
    for (const std::string& text : dialogs.texts)
        result += text + "\n";
    WriteAll(folder / (std::string(name) + ".result"), result);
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

    pid_t StartStation(const std::string& name)
    {
        setenv(kFolderVariable, folder.c_str(), 1);
        setenv(kNameVariable, name.c_str(), 1);
        const std::string filter = std::string("--gtest_filter=") + kStationScenario;
        char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("--gtest_also_run_disabled_tests"),
                        const_cast<char*>(filter.c_str()), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        unsetenv(kFolderVariable);
        unsetenv(kNameVariable);
        return pid;
    }

    // The station's exit code, or -1 if it hung and was stopped.
    int Finish(pid_t pid)
    {
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(120))) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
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
