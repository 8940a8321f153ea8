// The lab's files as they lie on its drive: reached through a symbolic link,
// or made read-only. Set to Zero and zapping change the file the link names and
// keep the link; a file this user may not write is left whole and nothing that
// needs it is done.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <sys/stat.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlank = 0xFFFFFF;   // every fuse intact

// Compensation file for the pair 1200 and 1201, whose set-to-zero offsets are 0.5 and -0.2.
const std::string kPairFile =
    "KRV21A_COMP_FILE\r\nMODE,0\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
    "1200,412.9,0,1201,300.5,0\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n0.5\t,-0.2\r\n"
    "#0, LINEAR\r\nA1,B1,A2,B2\r\n1,0,1,0\r\n#1, LUT\r\nX1,Y1,X2,Y2\r\n40000,50000,40000,50000\r\n#EOLUT\r\n";
// The same file after Set to Zero: only the offsets line changes, to 0.5 + 0.25 = 0.75 and -0.2 +
// 0.5 = 0.3, written with six decimals.
const std::string kPairFileAfter =
    "KRV21A_COMP_FILE\r\nMODE,0\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
    "1200,412.9,0,1201,300.5,0\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n0.750000\t,0.300000\r\n"
    "#0, LINEAR\r\nA1,B1,A2,B2\r\n1,0,1,0\r\n#1, LUT\r\nX1,Y1,X2,Y2\r\n40000,50000,40000,50000\r\n#EOLUT\r\n";
// Serial-number file holding one record, for 1200; zapping is expected to append 1201 and 1202
// after it.
const std::string kSnFile = "KRV21A_SN_FILE\r\n1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";

// Read for owner, group and others, with no write bit for anyone.
const auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

} // namespace

// autoMake is off so each test can lay out its files before MakeFrame builds the frame, which
// loads the compensation file.
class LabFilesTest : public WorkingDirFrameTest {
protected:
    LabFilesTest() { autoMake = false; }

    void SetUp() override
    {
        WorkingDirFrameTest::SetUp();
        // Open to the unprivileged file user, so only a file's own mode refuses it.
        fs::permissions(dir, fs::perms::all);
        // lab stands for the lab's drive; files there are reached through links made in dir.
        lab = dir / "lab";
        fs::create_directory(lab);
        fs::permissions(lab, fs::perms::all);
        sim::SetChipKind(sim::ChipKind::KRV21A);
    }

    // Set to Zero + Yes with results 0.25 and 0.5 over offsets 0.5 and -0.2.
    void SetToZero()
    {
        for (int s = 0; s < kSensorCount; ++s) {
            g_sensor[s].compensationOn = 1;
            g_sensor[s].tid = 0.25 * (s + 1);
        }
        dialogs.texts.clear();
        dialogs.answer = wxID_YES;
        Click(frame->FindWindow(ID_SET_TO_ZERO));
        EXPECT_DOUBLE_EQ(g_sensor[0].radsOffset, 0.75);
        EXPECT_DOUBLE_EQ(g_sensor[1].radsOffset, 0.3);
    }

    // Proposes serials from the given file by answering OK to the file dialog. It then clears the
    // dialog texts and simulated records, so later checks see only what the zap itself does.
    void ProposeFrom(const fs::path& file)
    {
        dialogs.answer = wxID_OK;
        dialogs.filePath = file.string();
        Click(frame->FindWindow(ID_PROPOSE_SN));
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
        dialogs.texts.clear();
        sim::ClearRecords();
    }

    fs::path lab;
};

TEST_F(LabFilesTest, SetToZeroThroughALinkWritesTheLabsFileAndKeepsTheLink)
{
    WriteAll(lab / "COMP_KRV_1200.txt", kPairFile);
    // A relative link, resolved from dir, to the lab's copy.
    fs::create_symlink(fs::path("lab") / "COMP_KRV_1200.txt", dir / "COMP_KRV_1200.txt");
    MakeFrame();
    ASSERT_EQ(g_compFileLoaded, 1);

    SetToZero();

    EXPECT_EQ(dialogs.texts, std::vector<std::string>{"Save Zero value to file?"});
    EXPECT_TRUE(fs::is_symlink(dir / "COMP_KRV_1200.txt"));
    EXPECT_EQ(ReadAll(lab / "COMP_KRV_1200.txt"), kPairFileAfter);
    EXPECT_EQ(std::distance(fs::directory_iterator(lab), {}), 1) << "no temporary file left";
}

// Set to Zero is run as a user who cannot write the read-only file, so the file's mode alone
// refuses the write.
TEST_F(LabFilesTest, SetToZeroOnAReadOnlyFileSaysSoAndLeavesIt)
{
    WriteAll(dir / "COMP_KRV_1200.txt", kPairFile);
    fs::permissions(dir / "COMP_KRV_1200.txt", kReadOnly);
    MakeFrame();
    ASSERT_EQ(g_compFileLoaded, 1);
    {
        UnprivilegedFileUser user;
        SetToZero();
    }
    // The save prompt, then the error.
    ASSERT_EQ(dialogs.texts.size(), 2u);
    EXPECT_EQ(dialogs.texts[1], "The file could not be written!! Offset values not saved!\n"
                                "Cannot write COMP_KRV_1200.txt: Permission denied");
    EXPECT_EQ(ReadAll(dir / "COMP_KRV_1200.txt"), kPairFile);
    // The new offsets still take effect in the panel, even though the file kept the old ones.
    EXPECT_EQ(frame->GetZeroOffsetText(0)->GetValue(), "0.750000") << "the offsets in force are shown";
}

TEST_F(LabFilesTest, ZappingThroughALinkRecordsInTheLabsFileAndKeepsTheLink)
{
    sim::SetSerials(kBlank, kBlank);
    WriteAll(lab / "SN.txt", kSnFile);
    // An absolute link, unlike the relative one in the compensation test.
    fs::create_symlink(lab / "SN.txt", dir / "SN.txt");
    MakeFrame();
    ProposeFrom(dir / "SN.txt");

    Click(frame->GetProgramZapButton());

    EXPECT_EQ(dialogs.texts.back(), "ZAPPING completed");
    // The first chip gets the next serial after 1200.
    EXPECT_EQ(sim::Serial(0), 1201u);
    EXPECT_TRUE(fs::is_symlink(dir / "SN.txt"));
    const std::string after = ReadAll(lab / "SN.txt");
    // The original record stays at the start of the file, and the new records follow it.
    EXPECT_EQ(after.compare(0, kSnFile.size(), kSnFile), 0);
    EXPECT_NE(after.find("\r\n1201;"), std::string::npos) << after;
    EXPECT_NE(after.find("\r\n1202;"), std::string::npos) << after;
    EXPECT_EQ(std::distance(fs::directory_iterator(lab), {}), 1) << "no temporary file left";
}

// With the file unwritable, the zap is refused before any chip transfer.
TEST_F(LabFilesTest, AReadOnlySerialNumberFileIsNotZappedInto)
{
    sim::SetSerials(kBlank, kBlank);
    WriteAll(dir / "SN.txt", kSnFile);
    fs::permissions(dir / "SN.txt", kReadOnly);
    MakeFrame();
    ProposeFrom(dir / "SN.txt");
    {
        UnprivilegedFileUser user;
        Click(frame->GetProgramZapButton());
    }
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0], "Can't program ZAP!! Cannot write " + (dir / "SN.txt").string()
                                    + ": Permission denied\nNothing was programmed.");
    EXPECT_TRUE(sim::Transfers().empty()) << "the chips were not touched";
    EXPECT_EQ(sim::Serial(0), kBlank);
    EXPECT_EQ(sim::Serial(1), kBlank);
    EXPECT_EQ(ReadAll(dir / "SN.txt"), kSnFile);
}

// A file the lab made read-only for everyone, or gave a second name, is left
// as it is by Set to Zero and by zapping, whoever runs the program: root
// writes through any mode, and nothing tells whether a second name is to
// take the change too or keep the file as it was.
TEST_F(LabFilesTest, AFileLeftReadOnlyOrWithASecondNameIsNotRewritten)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        std::string problem;   // %s: the file
    };
    const Case cases[] = {
        {"read-only for everyone", [](const fs::path& f) { fs::permissions(f, kReadOnly); },
         geteuid() == 0 ? "Read-only for everyone: %s" : "Cannot write %s: Permission denied"},
        {"a second name", [](const fs::path& f) { fs::create_hard_link(f, f.parent_path() / "second-name.txt"); },
         "The file has 2 names (hard links), and whether the others are meant to change with it cannot be told: %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's frame is deleted, so MakeFrame loads the freshly written files.
        if (frame) {
            delete frame;
            frame = nullptr;
        }
        fs::remove_all(lab);
        fs::create_directory(lab);
        // Removed rather than overwritten, so the new file carries no mode or extra link from the
        // previous case.
        fs::remove(dir / "COMP_KRV_1200.txt");
        WriteAll(dir / "COMP_KRV_1200.txt", kPairFile);
        WriteAll(lab / "SN.txt", kSnFile);
        ResetMeasurementState();
        sim::Reset();
        sim::SetRealTime(false);
        sim::SetChipKind(sim::ChipKind::KRV21A);   // chips 1200 and 1201, the pair's file
        MakeFrame();
        ASSERT_EQ(g_compFileLoaded, 1);
        ProposeFrom(lab / "SN.txt");
        // The condition is applied only now, so loading and proposing worked on ordinary files.
        c.make(dir / "COMP_KRV_1200.txt");
        c.make(lab / "SN.txt");

        SetToZero();
        EXPECT_EQ(dialogs.texts, (std::vector<std::string>{
                                     "Save Zero value to file?",
                                     "The file could not be written!! Offset values not saved!\n"
                                         + wxString::Format(wxString(c.problem), "COMP_KRV_1200.txt").ToStdString()}));
        EXPECT_EQ(ReadAll(dir / "COMP_KRV_1200.txt"), kPairFile);

        dialogs.texts.clear();
        sim::ClearRecords();
        Click(frame->GetProgramZapButton());
        EXPECT_EQ(dialogs.texts, std::vector<std::string>{
                                     "Can't program ZAP!! "
                                     + wxString::Format(wxString(c.problem), (lab / "SN.txt").string()).ToStdString()
                                     + "\nNothing was programmed."});
        EXPECT_TRUE(sim::Transfers().empty()) << "the chips were not touched";
        EXPECT_EQ(ReadAll(lab / "SN.txt"), kSnFile);
        // Clears the second name the hard-link case left in dir; the one in lab goes with
        // remove_all in the next round.
        fs::remove(dir / "second-name.txt");
    }
}
