// Loading compensation files into the records and the compensation page, and
// Set to Zero writing the zero offsets back, on the simulated board (serial
// numbers 1200 and 1201) with a scratch working directory.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "platform/d2xx/SimBoard.h"
#include "production/FileAccess.h"

namespace fs = std::filesystem;

namespace {

// The texts the program's message boxes are expected to show. Most checks compare them whole; the
// Set to Zero cases compare only their start.
const char kNotRecognized[]  = "File not recognized!! Can't load compensation values!";
const char kSerialMismatch[] = "Serial numbers of the file don't match!! Can't load compensation values!";
const char kQuestion[]       = "Save Zero value to file?";

// The file of the simulated pair: mixed line ends, a table of three rows.
const std::string kPairFile =
    "KRV21A_COMP_FILE\r\n"
    "MODE,0\r\n"
    "made by the lab\n"
    "#GENERAL\r\n"
    "SN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
    "1200,412.9,-3,1201,300.5,4\r\n"
    "#SET TO ZERO\r"
    "OFF1,OFF2\r\n"
    "0.5\t,-0.2\r\n"
    "#0, LINEAR\n"
    "A1,B1,A2,B2\r\n"
    "1.23456789,-12.5,0.99,7\r\n"
    "#1, LUT\r\n"
    "X1,Y1,X2,Y2\r\n"
    "45123.456,45000,44000,44100\r\n"
    "40000,40100,39000,39050\r\n"
    "35000,35200,34000,34010\r\n"
    "#EOLUT\r\n"
    "after the table\r\n";

// Replaces only the first occurrence of `from`. If the fixture lacks it, the test is marked failed
// but goes on with the text unchanged, so one bad case does not stop the others.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "fixture has no " << from;
        return text;
    }
    // `replace` edits `text` in place and returns a reference to it, which is returned here by
    // value.
    return text.replace(at, from.size(), to);
}

// Answers dialogs in the order given (then OK), and records what they showed.
class ScriptedDialogs : public wxModalDialogHook {
public:
    // What a file dialog was given, recorded on entry before any path is chosen in it.
    struct FileDialogSeen {
        std::string title, directory, file, wildcard;
        long style;
    };
    // The path handed to every file dialog; left empty, the dialog keeps the path it was opened
    // with.
    wxString filePath;
    // These three vectors grow together, one entry per message box in the order shown. Tests clear
    // `messages` between steps, but `captions` and `styles` keep growing.
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<long> styles;
    std::vector<FileDialogSeen> fileDialogs;

    // Replaces the script and starts again at its first answer. Answers are used by message boxes
    // and file dialogs alike, in the order the dialogs come.
    void Answer(std::vector<int> inOrder)
    {
        answers = std::move(inOrder);
        next = 0;
    }

protected:
    // A hook's `Enter` that returns anything other than `wxID_NONE` keeps the dialog from showing,
    // and its `ShowModal` returns that value, so no dialog here ever waits for input.
    int Enter(wxDialog* dialog) override
    {
        // Message boxes are only recorded; file dialogs are recorded and also given `filePath`.
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().ToStdString());
            captions.push_back(box->GetTitle().ToStdString());
            styles.push_back(box->GetMessageDialogStyle());
        } else if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
            fileDialogs.push_back({file->GetMessage().ToStdString(), file->GetDirectory().ToStdString(),
                                   file->GetFilename().ToStdString(), file->GetWildcard().ToStdString(),
                                   file->GetWindowStyle()});
            ChoosePath(file);
        }
        // Once the scripted answers run out, every further dialog returns `wxID_OK`.
        if (next < answers.size())
            return answers[next++];
        return wxID_OK;
    }
    // `Enter` opened nothing, so there is nothing to undo on exit.
    void Exit(wxDialog*) override {}

private:
    // The toolkit's chooser selects a file only once it has loaded the folder,
    // which takes a few turns of the main loop.
    void ChoosePath(wxFileDialog* file)
    {
        // With no path set, the dialog's own directory and file are left as they are.
        if (filePath.empty())
            return;
        file->SetPath(filePath);
        // Waits at most 400 turns of 5 ms each, roughly two seconds, and stops as soon as the
        // dialog reports the path. If it never does, the test goes on with whatever path the
        // dialog gives.
        for (int turn = 0; turn < 400 && file->GetPath() != filePath; ++turn) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }

    // Dialog results to return, used in order from `next`.
    std::vector<int> answers;
    size_t next = 0;
};

} // namespace

// The frame is made by each test itself (`autoMake` is off), so a test can put files into the
// scratch directory before start-up searches it.
class CompensationFileTest : public WorkingDirFrameTest {
protected:
    CompensationFileTest() { autoMake = false; }

    // The base fixture's `dialogs` hook is unregistered before the scripted one is registered, so
    // only the script answers. `TearDown` restores them in the reverse order.
    void SetUp() override
    {
        WorkingDirFrameTest::SetUp();
        dialogs.Unregister();
        scripted.Register();
    }

    void TearDown() override
    {
        scripted.Unregister();
        dialogs.Register();
        WorkingDirFrameTest::TearDown();
    }

    // Named for sensor 1's serial number 1200 only; a file named for 1201 is not found at
    // start-up.
    fs::path PairFile() const { return dir / "COMP_KRV_1200.txt"; }

    // Loads `text` through the page's button, as if chosen in the dialog.
    void LoadThroughDialog(const std::string& text)
    {
        // Each load writes the same `chosen.txt` again, replacing the one before.
        const fs::path chosen = dir / "chosen.txt";
        WriteAll(chosen, text);
        scripted.filePath = chosen.string();
        // The button opens the file dialog, and the hook puts `filePath` into it.
        Click(frame->FindWindow(ID_LOAD_COMPENSATION_FILE));
    }

    void PressSetToZero() { Click(frame->FindWindow(ID_SET_TO_ZERO)); }

    // Offsets 0.5 and -0.2 in force, results 0.03 and -0.01 shown, compensation
    // on, and a plot history to be reset.
    void PrepareSetToZero()
    {
        // Offset plus shown result gives the offsets Set to Zero must leave: 0.5 + 0.03 = 0.53 and
        // -0.2 + (-0.01) = -0.21.
        g_sensor[0].radsOffset = 0.5;
        g_sensor[1].radsOffset = -0.2;
        g_sensor[0].tid = 0.03;
        g_sensor[1].tid = -0.01;
        g_sensor[0].compensationOn = 1;
        g_sensor[1].compensationOn = 1;
        g_cycleCount = 9.0;
        // A one-point plot history and a cycle count of 9, so a reset is visible as an empty
        // history and a count of 0.
        g_plotDiff1X.assign(1, 9.0);
        g_plotDiff1Y.assign(1, 0.03);
        // Cleared so the checks after a press see only that press's message boxes.
        scripted.messages.clear();
    }

    void ExpectNewOffsetsShownAndPlotsReset()
    {
        EXPECT_DOUBLE_EQ(g_sensor[0].radsOffset, 0.53);
        EXPECT_DOUBLE_EQ(g_sensor[1].radsOffset, -0.21);
        // The page shows offsets with six decimals: 0.53 becomes "0.530000".
        EXPECT_EQ(frame->GetZeroOffsetText(0)->GetValue(), "0.530000");
        EXPECT_EQ(frame->GetZeroOffsetText(1)->GetValue(), "-0.210000");
        EXPECT_EQ(g_cycleCount, 0.0);
        EXPECT_TRUE(g_plotDiff1X.empty());
    }

    ScriptedDialogs scripted;
};

TEST_F(CompensationFileTest, StartUpLoadsThePairsFileAndTheConversionUsesIt)
{
    WriteAll(PairFile(), kPairFile);
    MakeFrame();

    EXPECT_TRUE(scripted.messages.empty());
    EXPECT_EQ(StatusText(), "Compensation file loaded");
    EXPECT_EQ(g_compFileLoaded, 1);
    EXPECT_DOUBLE_EQ(g_sensor[0].hzPerRad, 412.9);
    EXPECT_DOUBLE_EQ(g_sensor[1].radsOffset, -0.2);
    EXPECT_DOUBLE_EQ(g_sensor[0].linearA, 1.23456789);
    ASSERT_EQ(g_lutRows, 3);
    EXPECT_DOUBLE_EQ(g_lut[2].y[1], 34010.0);

    // The page as the file should fill it. A is shown with six decimals (1.23456789 → "1.234568"),
    // LUT values shortened (45123.456 → "45123.5"), and the sensitivity spin holds a whole number
    // (412.9 → 412). The thermometer offsets are the file's TOFF values.
    const struct {
        int s;
        const char *a, *b, *zero, *lut;
        int sensitivity, thermometer;
    } page[] = {
        {0, "1.234568", "-12.500000", "0.500000", "45123.5,45000\n40000,40100\n35000,35200\n", 412, -3},
        {1, "0.990000", "7.000000", "-0.200000", "44000,44100\n39000,39050\n34000,34010\n", 300, 4},
    };
    for (const auto& p : page) {
        SCOPED_TRACE(p.s);
        // Selection 0 comes from the file's "MODE,0" line.
        EXPECT_EQ(frame->GetCompensationModeCombo(p.s)->GetSelection(), 0);
        EXPECT_EQ(frame->GetLinearAText(p.s)->GetValue(), p.a);
        EXPECT_EQ(frame->GetLinearBText(p.s)->GetValue(), p.b);
        EXPECT_EQ(frame->GetZeroOffsetText(p.s)->GetValue(), p.zero);
        EXPECT_EQ(frame->GetLutText(p.s)->GetValue(), p.lut);
        EXPECT_EQ(frame->GetSensitivitySpin(p.s)->GetValue(), p.sensitivity);
        EXPECT_EQ(frame->GetThermometerOffsetSpin(p.s)->GetValue(), p.thermometer);
        EXPECT_TRUE(frame->GetCompensationCheck(p.s)->GetValue());
        EXPECT_TRUE(frame->GetAveragingCheck(p.s)->GetValue());
        EXPECT_TRUE(frame->GetThermometerCheck(p.s)->GetValue());
    }

    // The next cycle compensates with the six-decimal coefficients and the
    // whole-number sensitivity, and subtracts the file's zero offset.
    // A KRV-21A has counted nothing until the first tick's gate pulse.
    for (int tick = 0; tick < 2; ++tick) {
        // Two ticks, because on the first a KRV-21A has counted nothing yet.
        sim::AdvanceTime(1000);
        Tick();
    }
    for (int s = 0; s < kSensorCount; ++s) {
        SCOPED_TRACE(s);
        const sSensor& rec = g_sensor[s];
        EXPECT_EQ(rec.compensationOn, 1);
        // The values shown on the page, not the file's, are expected in the arithmetic: 1.234568
        // rather than 1.23456789, and 412 rather than 412.9.
        const double a = s == 0 ? 1.234568 : 0.99;
        const double b = s == 0 ? -12.5 : 7.0;
        const double sensitivity = s == 0 ? 412.0 : 300.0;
        ASSERT_GT(rec.fref, 0.0);
        // Linear compensation of the reference, then rads = (compensated reference - sensor) /
        // sensitivity, and the result less the file's zero offset.
        EXPECT_DOUBLE_EQ(rec.frefComp, rec.fref * a + b);
        EXPECT_DOUBLE_EQ(rec.rads, (rec.frefComp - rec.fsens) / sensitivity);
        EXPECT_DOUBLE_EQ(rec.tid, rec.radsAvg - (s == 0 ? 0.5 : -0.2));
    }
}

TEST_F(CompensationFileTest, ANegativeThermometerOffsetStaysInForceThroughTheReadingAndTheLog)
{
    // Sensor 1's file offset is -3, sensor 2's 4; the chips read 31 and 28 degrees.
    WriteAll(PairFile(), kPairFile);
    // With offsets -3 and 4, the shown temperatures should be 31 - (-3) = 34 and 28 - 4 = 24.
    sim::SetTemperature(0, 31.0);
    sim::SetTemperature(1, 28.0);
    MakeFrame();
    ASSERT_EQ(StatusText(), "Compensation file loaded");

    frame->GetLogToFileCheck()->SetValue(true);
    Click(frame->GetStartReadingButton());
    // Taken while the reading runs; both are paths relative to the scratch directory.
    const std::string mainLog = g_logPath, compensatedLog = g_compLogPath;
    for (int tick = 1; tick <= 4; ++tick) {
        sim::AdvanceTime(1000);
        Tick();
    }
    // The second click on START stops the reading, so the logs can be read.
    Click(frame->GetStartReadingButton());

    // Every display refresh copies the spin back into the record: it must hold -3.
    EXPECT_EQ(frame->GetThermometerOffsetSpin(0)->GetValue(), -3);
    EXPECT_EQ(g_sensor[0].tempOffset, -3);
    EXPECT_EQ(g_sensor[1].tempOffset, 4);
    EXPECT_EQ(frame->GetTemperatureLabel(0)->GetLabel(), wxString(L"34 \u00B0C"));
    EXPECT_EQ(frame->GetTemperatureLabel(1)->GetLabel(), wxString(L"24 \u00B0C"));

    // Collects each field that a tab ends; text after the last tab is not included.
    auto fields = [](const std::string& line) {
        std::vector<std::string> result;
        for (size_t start = 0, tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            result.push_back(line.substr(start, tab - start));
        return result;
    };
    const auto main = CrLfLines(ReadAll(dir / mainLog));
    const auto compensated = CrLfLines(ReadAll(dir / compensatedLog));
    // Each log holds exactly two CR LF lines, and the second is the one checked.
    ASSERT_EQ(main.size(), 2u);
    ASSERT_EQ(compensated.size(), 2u);
    const auto m = fields(main[1]);
    const auto c = fields(compensated[1]);
    ASSERT_GE(m.size(), 22u);
    ASSERT_GE(c.size(), 7u);
    // TEMP of the main log is the raw byte, of the compensated log raw - offset.
    EXPECT_EQ(m[7], "31");
    EXPECT_EQ(c[0], "34");
    EXPECT_EQ(m[21], "28");
    EXPECT_EQ(c[6], "24");
}

TEST_F(CompensationFileTest, StartUpWithoutTheFileSaysSoAndLeavesThePage)
{
    WriteAll(dir / "COMP_KRV_1201.txt", kPairFile);   // named for sensor 2: not searched
    MakeFrame();
    EXPECT_EQ(StatusText(), "No Compensation file found");
    EXPECT_EQ(g_compFileLoaded, 0);
    EXPECT_FALSE(frame->GetCompensationCheck(0)->GetValue());
    EXPECT_EQ(frame->GetLinearAText(0)->GetValue(), "1");
    // Without a file, the page keeps its defaults: A of "1" and a LUT of "40000,50000".
    EXPECT_EQ(frame->GetLutText(0)->GetValue(), "40000,50000");
}

TEST_F(CompensationFileTest, DialogLoadsOnlyAsFarAsTheFileAllows)
{
    // `mode` is the selectors' state after the load. They are set to 1 first, so 1 means the load
    // left them alone. `complete` marks a load that reached the LUT.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
        double hzPerRad0, hzPerRad1, radsOffset1, linearA0;
        int mode;            // selection of both mode selectors afterwards
        bool complete;
    };
    // The fixture cut off just before its LUT section; everything above it still loads.
    const std::string noLut = kPairFile.substr(0, kPairFile.find("#1, LUT"));
    // Cases that stop partway keep what was read before the stop. A mismatched sensor 2 leaves
    // sensor 1's 412.9; a missing LINEAR section leaves both sensitivities and the offset. A mode
    // index of 7 leaves the selectors at `wxNOT_FOUND` yet still loads completely.
    const Case cases[] = {
        {"complete", kPairFile, {}, 412.9, 300.5, -0.2, 1.23456789, 0, true},
        {"mode index 1", Replaced(kPairFile, "MODE,0", "MODE,1"), {}, 412.9, 300.5, -0.2, 1.23456789, 1, true},
        {"mode index 7", Replaced(kPairFile, "MODE,0", "MODE,7"), {}, 412.9, 300.5, -0.2, 1.23456789,
         wxNOT_FOUND, true},
        {"key with a trailing blank", Replaced(kPairFile, "KRV21A_COMP_FILE", "KRV21A_COMP_FILE "),
         {kNotRecognized}, 0, 0, 0, 0, 1, false},
        {"KRV-31A key", Replaced(kPairFile, "KRV21A", "KRV31A"), {kNotRecognized}, 0, 0, 0, 0, 1, false},
        {"empty file", "", {kNotRecognized}, 0, 0, 0, 0, 1, false},
        {"does not decode", Replaced(kPairFile, "made by", "made \xE9 by"), {kNotRecognized}, 0, 0, 0, 0, 1,
         false},
        {"no #GENERAL", Replaced(kPairFile, "#GENERAL", "#GENERAL "), {}, 0, 0, 0, 0, 1, false},
        {"sensor 2 of another pair", Replaced(kPairFile, "1201,300.5", "1202,300.5"), {kSerialMismatch},
         412.9, 0, 0, 0, 1, false},
        {"no #SET TO ZERO", Replaced(kPairFile, "#SET TO ZERO", "#SET TO ZER0"), {}, 412.9, 300.5, 0, 0, 1,
         false},
        {"no #0, LINEAR", Replaced(kPairFile, "#0, LINEAR", "#0,LINEAR"), {}, 412.9, 300.5, -0.2, 0, 1, false},
        {"no #1, LUT", noLut, {}, 412.9, 300.5, -0.2, 1.23456789, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from cleared records on a fresh frame.
        ResetMeasurementState();
        scripted.messages.clear();
        scripted.fileDialogs.clear();
        log->errors.clear();
        delete frame;
        MakeFrame();
        // Zeroed so that a count of 3 can only come from this load.
        g_lutRows = 0;
        for (int s = 0; s < kSensorCount; ++s)
            frame->GetCompensationModeCombo(s)->SetSelection(1);
        // A marker status text, so a failed load can be seen to leave the status alone.
        frame->SetStatusText("before", 0);

        LoadThroughDialog(c.text);

        ASSERT_EQ(scripted.fileDialogs.size(), 1u);
        const auto& seen = scripted.fileDialogs[0];
        EXPECT_EQ(seen.title, "Choose a file to open");
        EXPECT_EQ(seen.wildcard, "Text files (*.txt)|*.txt");
        // An open dialog that does not require the chosen file to exist.
        EXPECT_FALSE(seen.style & wxFD_FILE_MUST_EXIST);
        EXPECT_FALSE(seen.style & wxFD_SAVE);
        EXPECT_EQ(scripted.messages, c.messages);
        for (const std::string& caption : scripted.captions)
            EXPECT_EQ(caption, "Info");
        // Only the case whose bytes do not decode logs exactly one error; no other case logs any.
        EXPECT_EQ(log->errors.size(), std::string(c.name) == "does not decode" ? 1u : 0u) << (log->errors.empty() ? "" : log->errors[0]);

        EXPECT_DOUBLE_EQ(g_sensor[0].hzPerRad, c.hzPerRad0);
        EXPECT_DOUBLE_EQ(g_sensor[1].hzPerRad, c.hzPerRad1);
        EXPECT_DOUBLE_EQ(g_sensor[1].radsOffset, c.radsOffset1);
        EXPECT_DOUBLE_EQ(g_sensor[0].linearA, c.linearA0);
        for (int s = 0; s < kSensorCount; ++s)
            EXPECT_EQ(frame->GetCompensationModeCombo(s)->GetSelection(), c.mode);
        EXPECT_EQ(g_compFileLoaded, c.complete ? 1 : 0);
        EXPECT_EQ(g_lutRows, c.complete ? 3 : 0);
        EXPECT_EQ(StatusText(), c.complete ? "Compensation file loaded" : "before");
        EXPECT_EQ(frame->GetLinearAText(0)->GetValue(), c.complete ? "1.234568" : "1");
        EXPECT_EQ(frame->GetCompensationCheck(1)->GetValue(), c.complete);
    }
}

TEST_F(CompensationFileTest, SecondLoadLeavesTheEnableBoxesAndCancelLeavesEverything)
{
    MakeFrame();
    LoadThroughDialog(kPairFile);
    ASSERT_EQ(g_compFileLoaded, 1);
    // Unchecked by hand, to see whether a second load resets them.
    frame->GetAveragingCheck(0)->SetValue(false);
    frame->GetThermometerCheck(1)->SetValue(false);

    LoadThroughDialog(Replaced(kPairFile, "412.9", "500"));
    EXPECT_EQ(frame->GetSensitivitySpin(0)->GetValue(), 500);
    EXPECT_FALSE(frame->GetAveragingCheck(0)->GetValue());
    EXPECT_FALSE(frame->GetThermometerCheck(1)->GetValue());
    EXPECT_TRUE(frame->GetCompensationCheck(0)->GetValue());

    // Cancelled from the menu while reading: nothing changes, the timer runs on.
    frame->Timer()->Start(5000, wxTIMER_CONTINUOUS);
    g_timerPeriodMs = 1234;
    scripted.Answer({wxID_CANCEL});
    // Changed by hand, so any reload would show as a value other than 77.
    frame->GetSensitivitySpin(0)->SetValue(77);
    wxCommandEvent menu(wxEVT_MENU, ID_MENU_LOAD_COMPENSATION);
    frame->ProcessWindowEvent(menu);
    // Three file dialogs in all: two loads and the cancelled one from the menu.
    EXPECT_EQ(scripted.fileDialogs.size(), 3u);
    EXPECT_EQ(frame->GetSensitivitySpin(0)->GetValue(), 77);
    EXPECT_TRUE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->Timer()->GetInterval(), 1234);
    frame->Timer()->Stop();
}

TEST_F(CompensationFileTest, StartingALoggedReadingSearchesTheFileAgain)
{
    MakeFrame();
    ASSERT_EQ(StatusText(), "No Compensation file found");
    WriteAll(PairFile(), kPairFile);

    // Starting and stopping a reading without logging does not look for the file.
    frame->GetLogToFileCheck()->SetValue(false);
    Click(frame->GetStartReadingButton());
    Click(frame->GetStartReadingButton());
    EXPECT_EQ(g_compFileLoaded, 0);

    frame->GetLogToFileCheck()->SetValue(true);
    // With logging on, START searches the directory again and loads the pair's file.
    Click(frame->GetStartReadingButton());
    EXPECT_EQ(g_compFileLoaded, 1);
    EXPECT_EQ(frame->GetLinearBText(1)->GetValue(), "7.000000");
    Click(frame->GetStartReadingButton());
}

TEST_F(CompensationFileTest, SetToZeroRewritesOnlyTheDataLine)
{
    WriteAll(PairFile(), kPairFile);
    MakeFrame();
    frame->Timer()->Start(5000, wxTIMER_CONTINUOUS);
    PrepareSetToZero();
    // Yes to the question. The pair's file is in the directory, so no file dialog should open.
    scripted.Answer({wxID_YES});

    PressSetToZero();

    EXPECT_EQ(scripted.messages, std::vector<std::string>{kQuestion});
    EXPECT_TRUE(scripted.styles[0] & wxYES_NO);
    EXPECT_EQ(scripted.captions[0], "Info");
    EXPECT_TRUE(scripted.fileDialogs.empty());
    // Only the data line changes: the offsets gain six decimals, and the tab before the comma and
    // the CR LF stay.
    EXPECT_EQ(ReadAll(PairFile()), Replaced(kPairFile, "0.5\t,-0.2\r\n", "0.530000\t,-0.210000\r\n"));
    ExpectNewOffsetsShownAndPlotsReset();
    EXPECT_TRUE(frame->Timer()->IsRunning());
    frame->Timer()->Stop();
}

TEST_F(CompensationFileTest, SetToZeroKeepsTheNewOffsetsWhateverBecomesOfTheFile)
{
    // Sensor 2's serial changed to 1301, so the file belongs to another pair.
    const std::string otherPair = Replaced(kPairFile, "1201,300.5", "1301,300.5");
    // 248 characters plus ".txt" make a name of 252. By the case's name, the temporary file for it
    // cannot be written.
    const std::string longName = std::string(248, 'C') + ".txt";
    struct Case {
        const char* name;
        std::string fileInFolder;   // the pair's file, if any
        std::vector<int> answers;
        std::string chosen;         // file offered in the dialog
        std::vector<std::string> messages;
        std::string status;
    };
    // In every case the file on disk must stay as it was, while the new offsets still take effect.
    const Case cases[] = {
        {"answered No", kPairFile, {wxID_NO}, "", {kQuestion}, ""},
        {"another pair's file", otherPair, {wxID_YES},  "",
         {kQuestion, "Serial numbers of the file don't match!! Can't save offset values!"}, ""},
        {"other model's key", Replaced(kPairFile, "KRV21A", "KRV31A"), {wxID_YES}, "",
         {kQuestion, "File not recognized!! Can't save offset values!"}, ""},
        {"#GENERAL gone", Replaced(kPairFile, "#GENERAL\r\n", "GENERAL\r\n"), {wxID_YES}, "",
         {kQuestion, "No #GENERAL section in the file!! Can't save offset values!"}, ""},
        {"#SET TO ZERO gone", Replaced(kPairFile, "#SET TO ZERO\r", "#SET TO ZERO \r"), {wxID_YES}, "",
         {kQuestion, "No #SET TO ZERO section in the file!! Can't save offset values!"}, ""},
        {"no file, dialog cancelled", "", {wxID_YES, wxID_CANCEL}, "", {kQuestion},
         "No Compensation file found"},
        {"no file, temporary file cannot be written", "", {wxID_YES, wxID_OK}, longName,
         {kQuestion, "The file could not be written!! Offset values not saved!"}, "No Compensation file found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the directory up anew: the pair's file only if the case has one, and a
        // chosen file only if the dialog is to offer it.
        fs::remove(PairFile());
        if (!c.fileInFolder.empty())
            WriteAll(PairFile(), c.fileInFolder);
        if (!c.chosen.empty())
            WriteAll(dir / c.chosen, kPairFile);
        ResetMeasurementState();
        delete frame;
        MakeFrame();
        frame->SetStatusText("", 0);
        PrepareSetToZero();
        scripted.Answer(c.answers);
        // An empty path leaves the file dialog as it opened.
        scripted.filePath = c.chosen.empty() ? wxString() : wxString((dir / c.chosen).string());

        PressSetToZero();

        ASSERT_GE(scripted.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(scripted.messages[i].substr(0, c.messages[i].size()), c.messages[i]);
        EXPECT_EQ(scripted.messages.size(), c.messages.size());
        EXPECT_EQ(StatusText(), c.status);
        if (!c.fileInFolder.empty()) {
            EXPECT_EQ(ReadAll(PairFile()), c.fileInFolder);
        }
        if (!c.chosen.empty()) {
            EXPECT_EQ(ReadAll(dir / c.chosen), kPairFile);
        }
        ExpectNewOffsetsShownAndPlotsReset();
        // Nothing is left beside the files the case put there: the count of entries equals the
        // count of files written.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
                  (c.fileInFolder.empty() ? 0 : 1) + (c.chosen.empty() ? 0 : 1));
        // Removed so the next case's count of entries starts right.
        if (!c.chosen.empty())
            fs::remove(dir / c.chosen);
    }
}

TEST_F(CompensationFileTest, SetToZeroWithoutCompensationChangesNothing)
{
    WriteAll(PairFile(), kPairFile);
    MakeFrame();
    for (int off : {0, 1}) {
        SCOPED_TRACE(off);
        PrepareSetToZero();
        // Compensation is off for one sensor at a time; either one is enough to refuse.
        g_sensor[off].compensationOn = 0;
        // `ChangeValue` sets the text without sending a text event. The marker shows whether the
        // press touches the field.
        frame->GetZeroOffsetText(0)->ChangeValue("shown");

        PressSetToZero();

        EXPECT_EQ(scripted.messages, std::vector<std::string>{"Please load compensation file first"});
        EXPECT_DOUBLE_EQ(g_sensor[0].radsOffset, 0.5);
        EXPECT_DOUBLE_EQ(g_sensor[1].radsOffset, -0.2);
        EXPECT_EQ(frame->GetZeroOffsetText(0)->GetValue(), "shown");
        EXPECT_EQ(g_cycleCount, 9.0);
        EXPECT_EQ(ReadAll(PairFile()), kPairFile);
    }
}

// A technician who may write the pair's file but does not own it, nor may
// make a new file like it (the lab's shared folder, root:nogroup 2775 with
// the file root:nogroup 664 and the station another member of the group; a
// folder that takes no new file): the offsets are stored, and the file stays
// the lab's, with its owner, group and mode, nothing left beside it.
TEST_F(CompensationFileTest, SetToZeroStoresTheOffsetsWhereTheTechnicianMayWriteAndLeavesTheFileTheLabs)
{
    // Changing a file's owner and group and then writing it as another user needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the file to another user and then write it as a third";
    // The same id serves as the group of the file and the directory in the first case.
    constexpr gid_t kLabGroup = UnprivilegedFileUser::kId;   // nogroup, the station's group
    struct Case {
        const char* name;
        gid_t group;        // of the file and the folder, both root's
        mode_t fileMode;
        mode_t folderMode;
    };
    // First case: a group-writable file in a setgid directory of that group. Second: a
    // world-writable file in a directory that no one but root may add to.
    const Case cases[] = {
        {"the lab's shared folder, the station in the file's group", kLabGroup, 0664, 02775},
        {"a folder that takes no new file", 0, 0666, 0555},
    };
    MakeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is set back to 0700 before the case's file is written again.
        chmod(dir.c_str(), 0700);
        fs::remove(PairFile());
        WriteAll(PairFile(), kPairFile);
        ASSERT_EQ(chown(PairFile().c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(PairFile().c_str(), c.fileMode), 0);
        ASSERT_EQ(chown(dir.c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
        // Owner, group, mode and inode before the press, to compare with after it.
        struct stat was {};
        ASSERT_EQ(stat(PairFile().c_str(), &was), 0);
        PrepareSetToZero();
        scripted.Answer({wxID_YES});
        {
            // The press runs while `station` is in scope, and that scope ends before the checks.
            UnprivilegedFileUser station;
            PressSetToZero();
        }

        EXPECT_EQ(scripted.messages, std::vector<std::string>{kQuestion});
        EXPECT_EQ(ReadAll(PairFile()), Replaced(kPairFile, "0.5\t,-0.2\r\n", "0.530000\t,-0.210000\r\n"));
        struct stat is {};
        ASSERT_EQ(stat(PairFile().c_str(), &is), 0);
        EXPECT_EQ(is.st_uid, was.st_uid);
        EXPECT_EQ(is.st_gid, was.st_gid);
        EXPECT_EQ(is.st_mode, was.st_mode);
        // The same inode shows the file was written in place, not replaced by a new file.
        EXPECT_EQ(is.st_ino, was.st_ino) << "the same file, written where it stands";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "nothing is left beside the file";
        ExpectNewOffsetsShownAndPlotsReset();
    }
}

// Whatever is chosen in place of a file is refused at once with the file's own
// message and left as it is; a real file with millions of empty lines loads.
TEST_F(CompensationFileTest, ThingsChosenInTheDialogsThatAreNoFileAreRefusedAtOnce)
{
    struct Case {
        const char* name;
        void (*make)(const fs::path& path);
        bool loads;
    };
    // Four things that are no plain file, or are too large, must be refused. A file with ten
    // million empty lines before "#GENERAL" must still load completely.
    const Case cases[] = {
        {"FIFO", [](const fs::path& p) { MakeFifo(p); }, false},
        {"link to /dev/zero", [](const fs::path& p) { MakeLinkToDevZero(p); }, false},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"file over the size bound",
         [](const fs::path& p) { MakeOversizeFile(p, kPairFile, kProductionFileMaxBytes); }, false},
        {"ten million empty lines",
         [](const fs::path& p) { WriteAll(p, Replaced(kPairFile, "#GENERAL", std::string(10'000'000, '\n') + "#GENERAL")); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path chosen = dir / "chosen.txt";
        // `remove_all`, because the case before may have left a directory there.
        fs::remove_all(chosen);
        c.make(chosen);
        // `symlink_status` looks at the link itself, not at what it points to.
        const fs::file_status before = fs::symlink_status(chosen);
        ResetMeasurementState();
        delete frame;
        MakeFrame();
        frame->SetStatusText("before", 0);
        scripted.messages.clear();
        log->errors.clear();
        scripted.filePath = chosen.string();

        // The load dialog.
        Click(frame->FindWindow(ID_LOAD_COMPENSATION_FILE));
        if (c.loads) {
            EXPECT_TRUE(scripted.messages.empty());
            EXPECT_EQ(g_compFileLoaded, 1);
            EXPECT_EQ(g_lutRows, 3);
        } else {
            EXPECT_EQ(scripted.messages, std::vector<std::string>{kNotRecognized});
            // One logged error, and it names the chosen path.
            ASSERT_EQ(log->errors.size(), 1u);
            EXPECT_NE(log->errors[0].find(chosen.string()), std::string::npos) << log->errors[0];
            EXPECT_EQ(g_compFileLoaded, 0);
            EXPECT_EQ(StatusText(), "before");
            EXPECT_DOUBLE_EQ(g_sensor[0].hzPerRad, 0.0);
        }

        // Set to Zero without the pair's file: the same thing chosen in its dialog.
        PrepareSetToZero();
        // Yes to the question, then OK in the file dialog, which opens because the pair's file is
        // not in the directory.
        scripted.Answer({wxID_YES, wxID_OK});
        PressSetToZero();
        if (c.loads) {
            EXPECT_EQ(scripted.messages, std::vector<std::string>{kQuestion});
        } else {
            EXPECT_EQ(scripted.messages,
                      (std::vector<std::string>{kQuestion, "File not recognized!! Can't save offset values!"}));
        }
        ExpectNewOffsetsShownAndPlotsReset();
        // The thing chosen keeps its kind: a FIFO stays a FIFO and the link stays a link.
        EXPECT_EQ(fs::symlink_status(chosen).type(), before.type());
        if (c.loads) {
            // The large file is rewritten with only its data line changed.
            EXPECT_EQ(ReadAll(chosen), Replaced(Replaced(kPairFile, "#GENERAL", std::string(10'000'000, '\n') + "#GENERAL"),
                                                "0.5\t,-0.2\r\n", "0.530000\t,-0.210000\r\n"));
        }
        // The chosen entry is the only thing in the directory.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}
