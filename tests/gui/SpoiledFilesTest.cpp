// Production files that something else has replaced between two steps of a
// run: by garbage, by an empty file, by a folder, a FIFO, a link to an endless
// device, a file far too large. Whatever the step, the
// program must go on, say what is wrong, and lose nothing: the thing in the
// file's place stays as it is, and no value in force is dropped.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "production/FileAccess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlank = 0xFFFFFF;

// What takes the file's place: a file of `bytes`, or a thing that is no file.
// An oversize file starts with `bytes` and runs on past the size bound.
enum class eSpoilKind { File, Folder, Fifo, LinkToDevZero, Oversize };

struct Spoil {
    const char* name;
    std::string bytes;
    eSpoilKind kind;
};

const std::string kPairFile =
    "KRV21A_COMP_FILE\r\nMODE,0\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
    "1200,412.9,0,1201,300.5,0\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n0.5\t,-0.2\r\n"
    "#0, LINEAR\r\nA1,B1,A2,B2\r\n1,0,1,0\r\n#1, LUT\r\nX1,Y1,X2,Y2\r\n40000,50000,40000,50000\r\n#EOLUT\r\n";
const std::string kSnFile = "KRV21A_SN_FILE\r\n1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";

// `good` is the file the step expects: an oversize file begins with it, so
// only its size is wrong.
std::vector<Spoil> Spoils(const std::string& good)
{
    return {
        // Binary bytes that are no text in any encoding, with NULs and no line end.
        {"binary garbage", std::string("\0\xFF\xFE\x80\xC3\x28\0\x01", 8) + std::string(70000, '\xA5'),
         eSpoilKind::File},
        // Text in good order, just not this kind of file.
        {"text garbage", "#GENERAL\r\n1200;;;\r\n,,,,\r\n#SET TO ZERO\r\n\r\n", eSpoilKind::File},
        {"empty file", "", eSpoilKind::File},
        {"folder", "", eSpoilKind::Folder},
        // Opened as a file, these would wait for a writer or never end.
        {"FIFO", "", eSpoilKind::Fifo},
        {"link to /dev/zero", "", eSpoilKind::LinkToDevZero},
        {"file over the size bound", good, eSpoilKind::Oversize},
    };
}

// Whether the spoil is a regular file: the search under the file's name takes
// only those for the file.
bool IsRegular(const Spoil& spoil)
{
    return spoil.kind == eSpoilKind::File || spoil.kind == eSpoilKind::Oversize;
}

void Apply(const Spoil& spoil, const fs::path& path)
{
    fs::remove_all(path);
    switch (spoil.kind) {
    case eSpoilKind::File:          WriteAll(path, spoil.bytes); break;
    case eSpoilKind::Folder:        fs::create_directory(path); break;
    case eSpoilKind::Fifo:          MakeFifo(path); break;
    case eSpoilKind::LinkToDevZero: MakeLinkToDevZero(path); break;
    case eSpoilKind::Oversize:      MakeOversizeFile(path, spoil.bytes, kProductionFileMaxBytes); break;
    }
}

// The spoiled thing is still there as it was put.
void ExpectUntouched(const Spoil& spoil, const fs::path& path)
{
    switch (spoil.kind) {
    case eSpoilKind::File:
        EXPECT_EQ(ReadAll(path), spoil.bytes);
        break;
    case eSpoilKind::Folder:
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_TRUE(fs::is_empty(path));
        break;
    case eSpoilKind::Fifo:
        EXPECT_TRUE(fs::is_fifo(path));
        break;
    case eSpoilKind::LinkToDevZero:
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
        break;
    case eSpoilKind::Oversize: {
        EXPECT_EQ(fs::file_size(path), kProductionFileMaxBytes + 1);
        std::ifstream in(path, std::ios::binary);
        std::string head(spoil.bytes.size(), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, spoil.bytes);
        break;
    }
    }
}

} // namespace

class SpoiledFilesTest : public WorkingDirFrameTest {
protected:
    SpoiledFilesTest() { autoMake = false; }

    // A fresh frame over a fresh board for each case of a table.
    void Rebuild(uint32_t serial0, uint32_t serial1)
    {
        delete frame;
        frame = nullptr;
        ResetMeasurementState();
        sim::Reset();
        sim::SetRealTime(false);
        sim::SetChipKind(sim::ChipKind::KRV21A);
        sim::SetSerials(serial0, serial1);
        dialogs.texts.clear();
        dialogs.captions.clear();
        dialogs.answer = wxID_OK;
        dialogs.filePath.clear();
        log->errors.clear();
        MakeFrame();
    }

    size_t Entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

};

TEST_F(SpoiledFilesTest, CompensationFileAtStartUpAndAtSetToZero)
{
    const fs::path pairFile = dir / "COMP_KRV_1200.txt";
    const std::string notRecognized = "File not recognized!! Can't load compensation values!";
    for (const Spoil& spoil : Spoils(kPairFile)) {
        SCOPED_TRACE(spoil.name);

        // Start-up finds it in the pair's file's place; reading works without it.
        Apply(spoil, pairFile);
        Rebuild(1200, 1201);
        if (!IsRegular(spoil)) {
            EXPECT_TRUE(dialogs.texts.empty());
            EXPECT_EQ(StatusText(), "No Compensation file found");
        } else {
            EXPECT_EQ(dialogs.texts, std::vector<std::string>{notRecognized});
        }
        EXPECT_EQ(g_compFileLoaded, 0);
        frame->GetLogToFileCheck()->SetValue(false);
        Click(frame->GetStartReadingButton());
        ASSERT_TRUE(frame->Timer()->IsRunning());
        EXPECT_GT(frame->Timer()->GetInterval(), 0);
        for (int n = 0; n < 4; ++n) {
            sim::AdvanceTime(1000);
            Tick();
        }
        EXPECT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI communication OK");
        EXPECT_GT(g_sensor[0].fref, 0.0);
        Click(frame->GetStartReadingButton());
        ExpectUntouched(spoil, pairFile);

        // Loaded at start-up, spoiled before Set to Zero: the new offsets stay in
        // force and the thing in the file's place is left alone.
        fs::remove_all(pairFile);
        WriteAll(pairFile, kPairFile);
        Rebuild(1200, 1201);
        ASSERT_EQ(g_compFileLoaded, 1);
        for (int s = 0; s < kSensorCount; ++s) {
            g_sensor[s].compensationOn = 1;
            g_sensor[s].tid = 0.25 * (s + 1);
        }
        Apply(spoil, pairFile);
        dialogs.answer = wxID_YES;   // the file dialog of a missing file counts that as cancelled
        Click(frame->FindWindow(ID_SET_TO_ZERO));
        ASSERT_GE(dialogs.texts.size(), 2u);
        EXPECT_EQ(dialogs.texts[0], "Save Zero value to file?");
        if (!IsRegular(spoil)) {
            EXPECT_EQ(dialogs.texts[1], "Choose a file to open");
            EXPECT_EQ(StatusText(), "No Compensation file found");
        } else {
            EXPECT_EQ(dialogs.texts[1], "File not recognized!! Can't save offset values!");
        }
        EXPECT_EQ(dialogs.texts.size(), 2u);
        EXPECT_DOUBLE_EQ(g_sensor[0].radsOffset, 0.75);
        EXPECT_DOUBLE_EQ(g_sensor[1].radsOffset, 0.3);
        EXPECT_EQ(frame->GetZeroOffsetText(0)->GetValue(), "0.750000");
        ExpectUntouched(spoil, pairFile);
        EXPECT_EQ(Entries(), 1u) << "no temporary file left";
    }
}

TEST_F(SpoiledFilesTest, SerialNumberFileAtProposalAndAtZapping)
{
    const fs::path snFile = dir / "SN.txt";
    for (const Spoil& spoil : Spoils(kSnFile)) {
        SCOPED_TRACE(spoil.name);

        // Chosen for a proposal: nothing is proposed.
        Rebuild(kBlank, kBlank);
        Apply(spoil, snFile);
        dialogs.filePath = snFile.string();
        Click(frame->FindWindow(ID_PROPOSE_SN));
        ASSERT_EQ(dialogs.texts.size(), 2u);
        EXPECT_EQ(dialogs.texts[1], "File not recognized!! Can't propose serial numbers!");
        EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());
        EXPECT_EQ(frame->GetZapLogText()->GetValue(), "");
        ExpectUntouched(spoil, snFile);

        // Spoiled between the proposal and zapping: no chip is burned without its record.
        Rebuild(kBlank, kBlank);
        fs::remove_all(snFile);
        WriteAll(snFile, kSnFile);
        dialogs.filePath = snFile.string();
        Click(frame->FindWindow(ID_PROPOSE_SN));
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
        Apply(spoil, snFile);
        dialogs.texts.clear();
        sim::ClearRecords();
        Click(frame->GetProgramZapButton());
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(dialogs.texts[0].rfind("Can't program ZAP!!", 0), 0u) << dialogs.texts[0];
        EXPECT_TRUE(sim::Transfers().empty()) << "the chips were not touched";
        EXPECT_EQ(sim::Serial(0), kBlank);
        EXPECT_EQ(sim::Serial(1), kBlank);
        ExpectUntouched(spoil, snFile);
        EXPECT_EQ(Entries(), 1u) << "no temporary file left";
    }
}
