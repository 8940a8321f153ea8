// The ZAPPING page, the serial-number proposal and zapping on the simulated
// board, all reached through the event table as the technician's clicks would.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "production/FileAccess.h"
#include "production/SerialNumbers.h"

namespace fs = std::filesystem;

namespace {

// While set, no file can be written, as on a drive that fails after the chips
// were burned.
bool g_writesFail = false;

} // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite"));
    if (g_writesFail) {
        errno = EIO;
        return -1;
    }
    return real(fd, data, count, offset);
}

namespace {

constexpr uint32_t kBlank = 0xFFFFFF;   // every fuse intact
const char kRecord1200[] = "1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment";

int ZeroBits(uint32_t serial)
{
    return 24 - __builtin_popcount(serial & kBlank);
}

// What channel A saw while zapping: a clock pulse raises A bit 0 with a GPIO
// command of its own; a zap pulse is the one four-command transfer on A bit 1.
struct PinCounts {
    int clockPulses = 0;
    int zapPulses = 0;
};

PinCounts CountPins()
{
    PinCounts counts;
    for (const std::vector<uint8_t>& w : sim::Writes(0)) {
        if (w.size() == 3 && w[0] == 0x80 && (w[1] & 0x01))
            ++counts.clockPulses;
        if (w.size() == 12 && w[0] == 0x80 && w[3] == 0x80 && w[6] == 0x80 && w[9] == 0x80
            && !(w[1] & 0x02) && (w[4] & 0x02) && (w[7] & 0x02) && !(w[10] & 0x02))
            ++counts.zapPulses;
    }
    return counts;
}

// The clock (A bit 0) and zap (A bit 1) lines through each programming session,
// one character per change of level: '.' both low, 'c' clock high, 'z' zap line
// high, '#' both high. A session runs from the rising edge of B bit 7 that follows
// the write of TZAP into the zap-control register (0x14) to its next falling edge.
// Where a zap pulse is followed by a clock, `zapToClockMs` gets the time between.
std::vector<std::string> SessionPinPatterns(std::vector<double>* zapToClockMs = nullptr)
{
    const std::vector<uint8_t> kTzapWrite = {0x11, 0x01, 0x00, 0x54, 0x02};
    std::vector<std::string> sessions;
    bool armed = false;
    bool inSession = false;
    int b7 = -1;   // unknown until channel B sets it
    double zapMs = -1.0;
    for (const sim::Transfer& t : sim::Transfers()) {
        if (!t.write)
            continue;
        const std::vector<uint8_t>& w = t.bytes;
        if (t.channel == 1) {
            for (size_t i = 0; i + 3 <= w.size(); i += 3) {
                if (w[i] != 0x80)
                    continue;
                const int high = (w[i + 1] & 0x80) ? 1 : 0;
                if (high && b7 == 0 && armed) {
                    sessions.emplace_back();
                    inSession = true;
                    armed = false;
                } else if (!high && b7 == 1) {
                    inSession = false;
                }
                b7 = high;
            }
            continue;
        }
        if (std::search(w.begin(), w.end(), kTzapWrite.begin(), kTzapWrite.end()) != w.end()) {
            armed = true;
            continue;
        }
        if (!inSession)
            continue;
        if (w.size() % 3 != 0) {
            ADD_FAILURE() << "a transfer on channel A in a session that is not GPIO alone";
            continue;
        }
        for (size_t i = 0; i < w.size(); i += 3) {
            if (w[i] != 0x80) {
                ADD_FAILURE() << "command " << int(w[i]) << " on channel A in a session";
                continue;
            }
            EXPECT_EQ(w[i + 2] & 0x03, 0x03) << "clock and zap lines are outputs";
            const bool clock = w[i + 1] & 0x01;
            const bool zap = w[i + 1] & 0x02;
            const char level = clock && zap ? '#' : clock ? 'c' : zap ? 'z' : '.';
            std::string& pattern = sessions.back();
            if (!pattern.empty() && pattern.back() == level)
                continue;
            if (level == 'z')
                zapMs = t.timeMs;
            if (level == 'c' && zapMs >= 0.0) {
                if (zapToClockMs)
                    zapToClockMs->push_back(t.timeMs - zapMs);
                zapMs = -1.0;
            }
            pattern += level;
        }
    }
    return sessions;
}

std::string WithoutBlanks(const std::string& text)
{
    std::string result;
    for (char c : text)
        if (c != ' ')
            result += c;
    return result;
}

} // namespace

class ZappingTest : public FrameTest {
protected:
    ZappingTest() { autoMake = false; }

    void SetUp() override
    {
        FrameTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "korva-zap-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        snFile = dir / "SN.txt";
        unsetenv("KORVA_PRODUCTION_DRIVE");
    }

    void TearDown() override
    {
        FrameTest::TearDown();
        fs::remove_all(dir);
        unsetenv("KORVA_PRODUCTION_DRIVE");
    }

    // For a table of cases: drops the frame of the case before and starts from a fresh board.
    void Rebuild()
    {
        if (frame) {
            delete frame;
            frame = nullptr;
        }
        ResetMeasurementState();
        sim::Reset();
        sim::SetRealTime(false);
        dialogs.texts.clear();
        dialogs.captions.clear();
        dialogs.answer = wxID_OK;
    }

    void Start(sim::ChipKind kind, uint32_t serial0 = kBlank, uint32_t serial1 = kBlank)
    {
        sim::SetChipKind(kind);
        sim::SetSerials(serial0, serial1);
        MakeFrame();
    }

    wxButton* ProposeButton() { return static_cast<wxButton*>(frame->FindWindow(ID_PROPOSE_SN)); }

    void Propose(const fs::path& file)
    {
        dialogs.filePath = file.string();
        Click(ProposeButton());
    }

    // A fresh KRV-21A frame on blank chips, with numbers proposed from a new
    // serial-number file holding `bytes`, whatever an earlier case left there.
    void StartAndProposeFrom(const std::string& bytes)
    {
        Rebuild();
        fs::remove_all(snFile);
        Start(sim::ChipKind::KRV21A);
        WriteAll(snFile, bytes);
        Propose(snFile);
    }

    void ProgramZap()
    {
        dialogs.texts.clear();
        dialogs.captions.clear();
        sim::ClearRecords();
        Click(frame->GetProgramZapButton());
    }

    std::vector<std::string> NewLines(const std::string& before)
    {
        const std::string after = ReadAll(snFile);
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << "old bytes changed";
        std::vector<std::string> lines;
        for (size_t start = before.size(); start < after.size();) {
            const size_t end = after.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a new line without CR LF";
                break;
            }
            lines.push_back(after.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    fs::path dir;
    fs::path snFile;
};

TEST_F(ZappingTest, PageHoldsItsControlsWithTheirTextsAndStates)
{
    Start(sim::ChipKind::KRV21A);
    EXPECT_EQ(frame->GetManualSelectionCheck()->GetLabel(), "Manual selection");
    EXPECT_FALSE(frame->GetManualSelectionCheck()->GetValue());
    EXPECT_EQ(ProposeButton()->GetLabel(), "Propose SN numbers ");
    EXPECT_EQ(frame->GetProgramZapButton()->GetLabel(), "Program ZAP");
    EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());
    EXPECT_EQ(frame->GetCustomerText()->GetValue(), "QVR");
    EXPECT_EQ(frame->GetOperatorText()->GetValue(), "Qzd");
    EXPECT_EQ(frame->GetCommentText()->GetValue(), "No comment");
    EXPECT_EQ(frame->GetManualSnSpin()->GetMin(), 0);
    EXPECT_EQ(frame->GetManualSnSpin()->GetMax(), 1000000);
    EXPECT_EQ(frame->GetManualSnSpin()->GetValue(), 0);
    wxTextCtrl* zapLog = frame->GetZapLogText();
    EXPECT_TRUE(zapLog->IsMultiLine());
    EXPECT_EQ(zapLog->GetValue(), "");
    EXPECT_GE(zapLog->GetSize().GetWidth(), 500);
    EXPECT_GE(zapLog->GetSize().GetHeight(), 500);
    // All on the one page panel, which detection has taken out of the notebook.
    wxWindow* page = zapLog->GetParent();
    for (wxWindow* w : {static_cast<wxWindow*>(frame->GetManualSelectionCheck()), static_cast<wxWindow*>(ProposeButton()),
                        static_cast<wxWindow*>(frame->GetCommentText()), static_cast<wxWindow*>(frame->GetManualSnSpin())})
        EXPECT_EQ(w->GetParent(), page);
    EXPECT_EQ(frame->GetNotebook()->FindPage(page), wxNOT_FOUND);
}

TEST_F(ZappingTest, ProposalAndZapProgramBothChipsAndRecordThem)
{
    struct Case {
        sim::ChipKind kind;
        const char* key;
        const char* last;
        uint32_t proposed[2];
        int clocksPerSensor;
        const char* prompt;
        const char* chip;
    };
    const Case cases[] = {
        {sim::ChipKind::KRV21A, "KRV21A_SN_FILE", kRecord1200, {1201, 1202}, 27,
         "Set VZAP to 7.0V and press OK", "KRV-21A"},
        {sim::ChipKind::KRV31A, "KRV31A_SN_FILE", "383;2020-09-30 - 14:05:09;KRV-31A;253;Qzd;QVR;No comment",
         {512, 513}, 24, "Set VZAP to 9.5V (7.0 in PX887W) and press OK", "KRV-31A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        Rebuild();
        Start(c.kind);
        const std::string before = std::string(c.key) + "\r\n" + c.last + "\r\n";
        WriteAll(snFile, before);

        Propose(snFile);
        ASSERT_EQ(dialogs.texts, std::vector<std::string>{"Choose a file to open"});
        EXPECT_EQ(g_snFilePath, snFile.string());
        EXPECT_EQ(frame->GetZapLogText()->GetValue(),
                  wxString::Format("Last assigned SNs \n%s\n%s\nProposed SNs \n%u\n%u\n", c.key, c.last,
                                   c.proposed[0], c.proposed[1]));
        EXPECT_TRUE(frame->GetProgramZapButton()->IsEnabled());

        const double startMs = sim::NowMs();
        ProgramZap();
        EXPECT_EQ(dialogs.texts, (std::vector<std::string>{c.prompt, "ZAPPING completed"}));
        EXPECT_EQ(dialogs.captions, (std::vector<std::string>{"ZAPPING procedure", "Info"}));
        EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());

        const PinCounts pins = CountPins();
        EXPECT_EQ(pins.clockPulses, 2 * c.clocksPerSensor);
        EXPECT_EQ(pins.zapPulses, ZeroBits(c.proposed[0]) + ZeroBits(c.proposed[1]));
        // The protocol's waits: 50 + 10 + 500 ms per sensor, 1 ms per zap pulse, 1 ms before the read-back.
        EXPECT_GE(sim::NowMs() - startMs, 2 * 560.0 + pins.zapPulses + 1);

        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(sim::Serial(s), c.proposed[s]);
            EXPECT_EQ(g_sensor[s].serialNumber, c.proposed[s]);
            EXPECT_EQ(frame->GetSerialLabel(s)->GetLabel(), wxString::Format("SN: %u", c.proposed[s]));
        }
        const std::vector<std::string> lines = NewLines(before);
        ASSERT_EQ(lines.size(), 2u);
        for (int s = 0; s < 2; ++s) {
            const std::regex expected(std::to_string(c.proposed[s])
                                      + ";\\d{4}-\\d\\d-\\d\\d - \\d\\d:\\d\\d:\\d\\d;" + c.chip + ";"
                                      + std::to_string(g_sensor[s].socketNumber) + ";Qzd;QVR;No comment");
            EXPECT_TRUE(std::regex_match(lines[s], expected)) << lines[s];
        }
    }
}

TEST_F(ZappingTest, EachSensorIsArmedProgrammedAndStrobedOnChannelB)
{
    Start(sim::ChipKind::KRV21A);
    WriteAll(snFile, std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n");
    Propose(snFile);
    ProgramZap();
    std::vector<std::string> channelB;
    for (const std::string& line : sim::TraceLines())
        if (line.rfind("B>", 0) == 0)
            channelB.push_back(line);
    // Strobe, B7 high; B7 low then high starts programming; B7 low, high; strobe.
    const std::vector<std::string> perSensor = {
        "B> 80 80 A2", "B> 80 A0 A2", "B> 80 A0 A2", "B> 80 20 A2", "B> 80 A0 A2",
        "B> 80 20 A2", "B> 80 A0 A2", "B> 80 80 A2", "B> 80 A0 A2",
    };
    std::vector<std::string> expected = perSensor;
    expected.insert(expected.end(), perSensor.begin(), perSensor.end());
    expected.insert(expected.end(), {"B> 80 80 A2", "B> 80 A0 A2"});   // the strobe before the read-back
    EXPECT_EQ(channelB, expected);
    // The zap-control register gets TZAP alone, once per sensor, sensor 0 first.
    std::vector<std::vector<uint8_t>> zapControlWrites;
    for (const std::vector<uint8_t>& w : sim::Writes(0))
        if (w.size() == 8 && w[6] == 0x54)
            zapControlWrites.push_back(w);
    ASSERT_EQ(zapControlWrites.size(), 2u);
    EXPECT_EQ(zapControlWrites[0], (std::vector<uint8_t>{0x80, 0x08, 0x9B, 0x11, 0x01, 0x00, 0x54, 0x02}));
    EXPECT_EQ(zapControlWrites[1], (std::vector<uint8_t>{0x80, 0x10, 0x9B, 0x11, 0x01, 0x00, 0x54, 0x02}));
}

// A blown fuse is a 0 bit for good: a chip that holds a number (one put back
// into its socket, a returned part) cannot take another, and a burn would
// spoil the number it had and spend a new one. Such a chip gets no zap pulse;
// one whose zapping failed part way still takes the number it was meant for.
TEST_F(ZappingTest, AChipThatHoldsAnotherNumberGetsNoZapPulse)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    const std::string opening = "Can't program ZAP!! A chip that holds a serial number cannot take another: "
                                "a blown fuse stays blown.";
    const std::string closing = "\nPut a blank chip (it reads 16777215) into the socket.\nNothing was programmed.";
    struct Case {
        const char* name;
        uint32_t held[2];
        std::string refusal;   // empty: the pair is burned
    };
    const Case cases[] = {
        {"sensor 1 holds 5000", {5000, kBlank},
         opening + "\nSensor 1 (socket 253) holds serial number 5000: 1201 cannot be burned over it." + closing},
        {"sensor 1 holds 1, every fuse but one blown", {1, kBlank},
         opening + "\nSensor 1 (socket 253) holds serial number 1: 1201 cannot be burned over it." + closing},
        {"both hold the pair before", {1199, 1200},
         opening + "\nSensor 1 (socket 253) holds serial number 1199: 1201 cannot be burned over it."
             + "\nSensor 2 (socket 253) holds serial number 1200: 1202 cannot be burned over it." + closing},
        {"sensor 2 holds a number with a bit set where 1202 has none", {kBlank, 1202 | 0x100000}, ""},
        {"both hold their numbers in part", {1201 | 0x0E0000, 1202 | 0x000040}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        Start(sim::ChipKind::KRV21A, c.held[0], c.held[1]);
        WriteAll(snFile, before);
        Propose(snFile);
        ProgramZap();
        if (c.refusal.empty()) {
            EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", "ZAPPING completed"}));
            EXPECT_EQ(sim::Serial(0), 1201u);
            EXPECT_EQ(sim::Serial(1), 1202u);
            EXPECT_EQ(NewLines(before).size(), 2u);
            continue;
        }
        EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", c.refusal}));
        EXPECT_EQ(dialogs.captions.back(), "ZAPPING procedure");
        const PinCounts pins = CountPins();
        EXPECT_EQ(pins.zapPulses, 0);
        EXPECT_EQ(pins.clockPulses, 0);
        EXPECT_EQ(sim::Serial(0), c.held[0]);
        EXPECT_EQ(sim::Serial(1), c.held[1]);
        EXPECT_EQ(ReadAll(snFile), before) << "no number is spent";
        EXPECT_TRUE(frame->GetProgramZapButton()->IsEnabled()) << "blank chips in the sockets, and it goes on";

        sim::SetSerials(kBlank, kBlank);
        ProgramZap();
        EXPECT_EQ(dialogs.texts.back(), "ZAPPING completed");
        EXPECT_EQ(sim::Serial(0), 1201u);
        EXPECT_EQ(sim::Serial(1), 1202u);
    }
}

TEST_F(ZappingTest, OnlySensor0PopulatedGetsTheLargestNumberAndOneLine)
{
    Start(sim::ChipKind::KRV21A);
    g_sensor[1].populated = 0;
    // Old lines with their own line ends, one of them without UTF-8, must stay as they are.
    const std::string before = "KRV21A_SN_FILE\r\n7;x;\xE9\n16777213;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;x\r\n";
    WriteAll(snFile, before);
    Propose(snFile);
    // The largest number given out: 16777215 is what a chip with every fuse intact reads.
    EXPECT_EQ(g_sensor[0].proposedSerial, 16777214u);
    frame->GetCommentText()->SetValue("first; of all");
    ProgramZap();
    const PinCounts pins = CountPins();
    EXPECT_EQ(pins.zapPulses, 1);
    EXPECT_EQ(pins.clockPulses, 27);
    EXPECT_EQ(sim::Serial(0), 16777214u);
    EXPECT_EQ(sim::Serial(1), kBlank);
    const std::vector<std::string> lines = NewLines(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("16777214;", 0), 0u);
    EXPECT_NE(lines[0].find(";Qzd;QVR;first; of all"), std::string::npos) << lines[0];
    EXPECT_EQ(dialogs.texts.back(), "ZAPPING completed");
}

TEST_F(ZappingTest, NothingIsBurnedWithoutARecordThatCanBeWritten)
{
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& dir, const fs::path& file);
        bool propose;
    };
    const Case cases[] = {
        {"no file chosen", [](const fs::path&, const fs::path&) {}, false},
        {"file gone", [](const fs::path&, const fs::path& f) { fs::remove(f); }, true},
        {"file of the other kind", [](const fs::path&, const fs::path& f) { WriteAll(f, "KRV31A_SN_FILE\r\n"); }, true},
        {"a folder in its place", [](const fs::path&, const fs::path& f) { fs::remove(f); fs::create_directory(f); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        fs::remove_all(snFile);
        Start(sim::ChipKind::KRV21A);
        WriteAll(snFile, std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n");
        if (c.propose)
            Propose(snFile);
        else
            Click(frame->GetManualSelectionCheck());
        c.spoil(dir, snFile);
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());

        ProgramZap();
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(dialogs.texts[0].rfind("Can't program ZAP!!", 0), 0u) << dialogs.texts[0];
        EXPECT_EQ(dialogs.captions[0], "ZAPPING procedure");
        EXPECT_TRUE(sim::Transfers().empty()) << "the chips were not touched";
        EXPECT_EQ(sim::Serial(0), kBlank);
        EXPECT_EQ(sim::Serial(1), kBlank);
    }
}

// The room the records need is taken before the first fuse is blown: a disk
// that cannot take them refuses the zapping, not the record after it.
TEST_F(ZappingTest, AFileThatCannotTakeTheRecordsRefusesBeforeAnythingIsBurned)
{
    Start(sim::ChipKind::KRV21A);
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    WriteAll(snFile, before);
    Propose(snFile);

    // A file-size limit stands for a nearly full disk: an empty file still fits,
    // the file with its records does not.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = before.size() + 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ProgramZap();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(dialogs.texts.size(), 2u);
    EXPECT_EQ(dialogs.texts[0], "Set VZAP to 7.0V and press OK");
    EXPECT_EQ(dialogs.texts[1], "Can't program ZAP!! Cannot write " + snFile.string()
                                    + ": File too large\nNothing was programmed.");
    EXPECT_EQ(CountPins().clockPulses, 0) << "no fuse was touched";
    EXPECT_EQ(sim::Serial(0), kBlank);
    EXPECT_EQ(sim::Serial(1), kBlank);
    EXPECT_EQ(ReadAll(snFile), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file left";
}

// After the fuses are blown, an outcome that cannot be written is an error to
// act on, not a completed zapping. The message says what the file holds of
// each number now: a drive that fails leaves the numbers standing, marked as
// failed zaps, so the next proposal comes after them; a file another program
// put in the place of the locked one meanwhile holds none of them, and the
// lines to add are given.
TEST_F(ZappingTest, AnOutcomeThatCannotBeWrittenIsNoCompletedZappingAndTheMessageSaysWhatTheFileHolds)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    const std::string edited = before + "edited elsewhere\r\n";
    const std::string path = snFile.string();
    auto record = [](int s, bool marked) {
        return std::to_string(1201 + s) + ";<when>;KRV-21A;" + std::to_string(g_sensor[s].socketNumber)
            + ";Qzd;QVR;" + (marked ? "ZAP ERROR!!!!-" : "") + "No comment";
    };
    const std::string replaced = "ERROR! The serial-number file could not take the outcome of the zapping: "
                                 "Replaced by a program that did not wait for the lock: " + path
        + "\nThe file does not hold 1201 and 1202, which went to the chips: they must be added. Add these lines at "
          "its end:\n";
    enum class Meanwhile { DriveFails, Replaced, Deleted };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        bool readBackFails[2];  // per sensor
    };
    const Case cases[] = {
        {"the drive fails", Meanwhile::DriveFails, {false, false}},
        {"a file put in its place", Meanwhile::Replaced, {false, false}},
        {"a file put in its place, sensor 2 failed", Meanwhile::Replaced, {false, true}},
        {"a file put in its place, both failed", Meanwhile::Replaced, {true, true}},
        {"the file deleted", Meanwhile::Deleted, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAndProposeFrom(before);
        // Its low serial byte reads all ones, as a blank chip's: the read before
        // the burn lets it through, the read-back finds the number wrong.
        for (int s = 0; s < 2; ++s)
            if (c.readBackFails[s])
                sim::PinRegister(s, 0x10, 0xFF);

        // Once the chips are read back, the drive fails or the file is replaced.
        bool armed = false;
        bool done = false;
        sim::SetTraceObserver([&](const std::string& line) {
            if (line.find(" 54 02") != std::string::npos) {
                armed = true;   // the zap-control register takes TZAP: a chip is being burned
            } else if (armed && !done && line.rfind("A<", 0) == 0) {
                done = true;
                if (c.meanwhile == Meanwhile::DriveFails) {
                    g_writesFail = true;
                } else if (c.meanwhile == Meanwhile::Replaced) {
                    WriteAll(dir / "saved.txt", edited);
                    fs::rename(dir / "saved.txt", snFile);
                } else {
                    fs::remove(snFile);
                }
            }
        });
        ProgramZap();
        g_writesFail = false;
        sim::SetTraceObserver(nullptr);
        sim::UnpinRegister(0, 0x10);
        sim::UnpinRegister(1, 0x10);

        const std::regex stamp("\\d{4}-\\d\\d-\\d\\d - \\d\\d:\\d\\d:\\d\\d");
        std::vector<std::string> texts;
        for (const std::string& text : dialogs.texts)
            texts.push_back(std::regex_replace(text, stamp, "<when>"));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "Set VZAP to 7.0V and press OK");
        texts.erase(texts.begin());
        EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());
        if (c.meanwhile == Meanwhile::Deleted) {
            EXPECT_EQ(texts, std::vector<std::string>{
                                 "ERROR! The serial-number file could not take the outcome of the zapping: Replaced by "
                                 "a program that did not wait for the lock: " + path + "\nThe file cannot be read now "
                                 "(Cannot read " + path + ": No such file or directory). These lines must stand in it; "
                                 "add those it does not hold:\n" + record(0, false) + "\n" + record(1, false)});
            EXPECT_FALSE(fs::exists(snFile)) << "nothing is written in its place";
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 0);
            continue;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "nothing is left beside the file";
        if (c.meanwhile == Meanwhile::Replaced) {
            std::vector<std::string> expected;
            if (c.readBackFails[0] || c.readBackFails[1])
                expected.push_back("ERROR! ZAP values not OK, please check for errors");
            expected.push_back(replaced + record(0, c.readBackFails[0]) + "\n" + record(1, c.readBackFails[1]));
            EXPECT_EQ(texts, expected);
            EXPECT_EQ(ReadAll(snFile), edited) << "the file in place is not written";
            continue;
        }

        EXPECT_EQ(sim::Serial(0), 1201u);
        EXPECT_EQ(sim::Serial(1), 1202u);
        EXPECT_EQ(texts, std::vector<std::string>{
                             "ERROR! The serial-number file could not take the outcome of the zapping: Cannot write "
                             + path + ": Input/output error\nThe file holds 1201 and 1202 marked \"ZAP ERROR!!!!-\", "
                                      "though their chips read them back. Make those lines read:\n"
                             + record(0, false) + "\n" + record(1, false)})
            << "the error stands alone";
        const std::vector<std::string> lines = NewLines(before);
        ASSERT_EQ(lines.size(), 2u);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(lines[s].rfind(std::to_string(1201 + s) + ";", 0), 0u) << lines[s];
            EXPECT_NE(lines[s].find(";Qzd;QVR;ZAP ERROR!!!!-No comment"), std::string::npos) << lines[s];
        }
        Propose(snFile);
        EXPECT_EQ(g_sensor[0].proposedSerial, 1203u);
        EXPECT_EQ(g_sensor[1].proposedSerial, 1204u);
    }
}

TEST_F(ZappingTest, AProposalThatProposesNothingWithdrawsTheEarlierOne)
{
    const char kNotRecognized[] = "File not recognized!! Can't propose serial numbers!";
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& other);   // what is chosen the second time
        const char* message;
    };
    const Case cases[] = {
        {"wrong key line",
         [](const fs::path& f) { WriteAll(f, std::string("KRV31A_SN_FILE\r\n") + kRecord1200 + "\r\n"); },
         kNotRecognized},
        {"empty file", [](const fs::path& f) { WriteAll(f, ""); }, kNotRecognized},
        {"a folder, which cannot be read", [](const fs::path& f) { fs::create_directory(f); }, kNotRecognized},
        {"the pair would reach the unprogrammed value",
         [](const fs::path& f) { WriteAll(f, "KRV21A_SN_FILE\r\n16777213;x\r\n"); },
         "The next serial numbers after 16777213 go beyond 16777214, the largest a chip can take "
         "(16777215 reads as an unprogrammed chip)!! Can't propose serial numbers!"},
        {"last number with a sign",
         [](const fs::path& f) { WriteAll(f, "KRV21A_SN_FILE\r\n1200;x\r\n-1;2020-09-30 - 14:05:09;KRV-21A\r\n"); },
         "The last line of the file holds no serial number!! Can't propose serial numbers!"},
        {"last line without a number",
         [](const fs::path& f) { WriteAll(f, std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\nx;y\r\n\r\n"); },
         "The last line of the file holds no serial number!! Can't propose serial numbers!"},
        {"a zapping cut off while it wrote its records",
         [](const fs::path& f) {
             WriteAll(f, std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n?201;2020-09-30 - 14:05:09;KRV-21A\r\n");
         },
         "The last line of the file starts with \"?\": a zapping was cut off while it wrote it. Delete the lines that "
         "start with \"?\" (a number of theirs that may be in a chip stands in a line before them) and propose "
         "again!! Can't propose serial numbers!"},
    };
    const std::string firstBytes = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    const fs::path other = dir / "other.txt";
    for (const Case& c : cases) {
        for (bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", after a proposal" : ", first proposal"));
            Rebuild();
            fs::remove_all(other);
            Start(sim::ChipKind::KRV21A);
            WriteAll(snFile, firstBytes);
            if (earlier) {
                Propose(snFile);
                ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
            }
            c.prepare(other);
            const std::string otherBytes = fs::is_regular_file(other) ? ReadAll(other) : std::string();

            dialogs.texts.clear();
            dialogs.captions.clear();
            Propose(other);
            // The file dialog, then the message.
            EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Choose a file to open", c.message}));
            EXPECT_EQ(dialogs.captions.back(), "Info");
            EXPECT_EQ(g_snFilePath, other.string());
            EXPECT_EQ(frame->GetZapLogText()->GetValue(), "");
            EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());

            // "Manual selection" still enables the button, but nothing is burned:
            // neither the numbers of the first file nor 0 from no proposal at all.
            Click(frame->GetManualSelectionCheck());
            ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
            ProgramZap();
            ASSERT_FALSE(dialogs.texts.empty());
            EXPECT_EQ(dialogs.texts.size(), 1u);
            const std::string& refusal = dialogs.texts[0];
            EXPECT_EQ(refusal.rfind("Can't program ZAP!! No serial numbers have been proposed from ", 0), 0u) << refusal;
            EXPECT_NE(refusal.find("Nothing was programmed."), std::string::npos) << refusal;
            EXPECT_EQ(dialogs.captions[0], "ZAPPING procedure");
            EXPECT_TRUE(sim::Transfers().empty()) << "the chips were not touched";
            EXPECT_EQ(sim::Serial(0), kBlank);
            EXPECT_EQ(sim::Serial(1), kBlank);
            EXPECT_EQ(ReadAll(snFile), firstBytes);
            if (fs::is_regular_file(other)) {
                EXPECT_EQ(ReadAll(other), otherBytes);
            }
        }
    }
}

// A proposal's file dialog closed without a file changes nothing: the numbers
// proposed before stand, and so does a retry of a zapping that failed for
// one chip.
TEST_F(ZappingTest, ACancelledProposalDialogLeavesTheProposalAndItsRetryStanding)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "a retry pending" : "a proposal");
        StartAndProposeFrom(before);
        if (retry) {
            // Sensor 2's low serial byte reads all ones: its read-back fails.
            sim::PinRegister(1, 0x10, 0xFF);
            ProgramZap();
            sim::UnpinRegister(1, 0x10);
            Click(frame->GetManualSelectionCheck());
        }
        const wxString shown = frame->GetZapLogText()->GetValue();
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());

        dialogs.texts.clear();
        dialogs.answer = wxID_CANCEL;
        Propose(dir / "other.txt");
        dialogs.answer = wxID_OK;
        EXPECT_EQ(dialogs.texts, std::vector<std::string>{"Choose a file to open"});
        EXPECT_TRUE(frame->GetProgramZapButton()->IsEnabled());
        EXPECT_EQ(g_snFilePath, snFile.string());
        EXPECT_EQ(frame->GetZapLogText()->GetValue(), shown);

        ProgramZap();
        EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", "ZAPPING completed"}));
        EXPECT_EQ(SessionPinPatterns().size(), retry ? 1u : 2u) << "the chips still to burn";
        EXPECT_EQ(sim::Serial(0), 1201u);
        EXPECT_EQ(sim::Serial(1), 1202u);
        const std::vector<std::string> lines = NewLines(before);
        ASSERT_EQ(lines.size(), 2u) << "each number once";
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(lines[s].rfind(std::to_string(1201 + s) + ";", 0), 0u) << lines[s];
            EXPECT_EQ(lines[s].find("ZAP ERROR"), std::string::npos) << lines[s];
        }
    }
}

// "Manual selection" programs the proposed numbers again: after a read-back
// that failed, only into the chips that failed. A number whose chip read it
// back is spent: burned again, it would go into whatever chip sits in that
// socket by then, and be recorded twice as good. The retry gives the failed
// record its outcome where it stands: a line for sensor 1 added after sensor
// 2's would end the file below 1202, and the next proposal would give 1202
// out again.
TEST_F(ZappingTest, ManualSelectionRetriesAFailedZapButNeverBurnsNumbersTwice)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    struct Case {
        const char* name;
        int failing;   // the sensor whose read-back fails the first time, or -1
    };
    const Case cases[] = {{"sensor 2 fails", 1}, {"sensor 1 fails", 0}, {"both read back", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAndProposeFrom(before);
        // Its low serial byte reads all ones, as a blank chip's: the read before the
        // burn lets it through, the read-back finds the number wrong.
        if (c.failing >= 0)
            sim::PinRegister(c.failing, 0x10, 0xFF);
        ProgramZap();
        if (c.failing >= 0)
            sim::UnpinRegister(c.failing, 0x10);
        ASSERT_EQ(dialogs.texts.back(), "ZAPPING completed");
        EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());
        const std::string afterFirst = ReadAll(snFile);

        Click(frame->GetManualSelectionCheck());
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
        ProgramZap();
        if (c.failing < 0) {
            EXPECT_EQ(dialogs.texts, std::vector<std::string>{
                                         "Can't program ZAP!! The serial numbers proposed from " + snFile.string()
                                         + " are in the chips already.\nPress \"Propose SN numbers \" for the next "
                                           "ones. Nothing was programmed."});
            EXPECT_TRUE(sim::Transfers().empty()) << "the chips were not touched";
            EXPECT_EQ(ReadAll(snFile), afterFirst);
            continue;
        }
        EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", "ZAPPING completed"}));
        EXPECT_EQ(SessionPinPatterns().size(), 1u) << "one chip burned";
        const uint8_t select = c.failing == 0 ? 0x08 : 0x10;   // A bit 4 low selects sensor 1, bit 3 sensor 2
        int tzapWrites = 0;
        for (const std::vector<uint8_t>& w : sim::Writes(0))
            if (w.size() == 8 && w[6] == 0x54) {
                ++tzapWrites;
                EXPECT_EQ(w[1], select) << "the failed chip alone is armed";
            }
        EXPECT_EQ(tzapWrites, 1);
        const std::vector<std::string> lines = NewLines(before);
        ASSERT_EQ(lines.size(), 2u) << "each number once";
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(lines[s].rfind(std::to_string(1201 + s) + ";", 0), 0u) << lines[s];
            EXPECT_NE(lines[s].find(";Qzd;QVR;No comment"), std::string::npos) << lines[s];
            EXPECT_EQ(lines[s].find("ZAP ERROR"), std::string::npos) << lines[s];
        }

        // Both numbers are now spent, and the next proposal comes after them.
        Click(frame->GetManualSelectionCheck());
        Click(frame->GetManualSelectionCheck());
        ProgramZap();
        EXPECT_EQ(dialogs.texts.size(), 1u);
        EXPECT_TRUE(sim::Transfers().empty());
        Propose(snFile);
        EXPECT_EQ(g_sensor[0].proposedSerial, 1203u);
        EXPECT_EQ(g_sensor[1].proposedSerial, 1204u);
    }
}

// A retry that fails again leaves the record marked, and adds nothing.
TEST_F(ZappingTest, ARetryThatFailsAgainKeepsTheMark)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    Start(sim::ChipKind::KRV21A);
    WriteAll(snFile, before);
    Propose(snFile);
    sim::PinRegister(0, 0x10, 0xFF);
    ProgramZap();
    const std::string afterFirst = ReadAll(snFile);
    Click(frame->GetManualSelectionCheck());
    ProgramZap();
    sim::UnpinRegister(0, 0x10);
    EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK",
                                                       "ERROR! ZAP values not OK, please check for errors",
                                                       "ZAPPING completed"}));
    EXPECT_EQ(ReadAll(snFile), afterFirst);
    const std::vector<std::string> lines = NewLines(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(";Qzd;QVR;ZAP ERROR!!!!-No comment"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(";Qzd;QVR;No comment"), std::string::npos) << lines[1];
}

TEST_F(ZappingTest, EmptyLinesAtTheEndOfTheFileAreNoRecord)
{
    Start(sim::ChipKind::KRV21A);
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n\r\n\n";
    WriteAll(snFile, before);
    Propose(snFile);
    EXPECT_EQ(g_sensor[0].proposedSerial, 1201u);
    EXPECT_EQ(g_sensor[1].proposedSerial, 1202u);
    ProgramZap();
    EXPECT_EQ(sim::Serial(0), 1201u);
    EXPECT_EQ(sim::Serial(1), 1202u);
    const std::vector<std::string> lines = NewLines(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("1201;", 0), 0u) << lines[0];
}

TEST_F(ZappingTest, FileDialogOpensInTheKindsFolderOnTheProductionDrive)
{
    struct Case { sim::ChipKind kind; const char* folder; };
    const Case cases[] = {
        {sim::ChipKind::KRV21A, "Proyectos/KRV-21A/08_Produccion/Serial_Numbers"},
        {sim::ChipKind::KRV31A, "Proyectos/KRV-31A/08_Produccion/Serial_Numbers"},
    };
    setenv("KORVA_PRODUCTION_DRIVE", dir.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Rebuild();
        Start(c.kind);
        dialogs.answer = wxID_CANCEL;
        dialogs.captions.clear();
        Propose(snFile);
        ASSERT_EQ(dialogs.captions.size(), 1u);
        EXPECT_EQ(dialogs.captions[0], "") << "a folder that does not exist is not given";

        fs::create_directories(dir / c.folder);
        dialogs.captions.clear();
        Propose(snFile);
        ASSERT_EQ(dialogs.captions.size(), 1u);
        std::string shown = dialogs.captions[0];
        if (!shown.empty() && shown.back() == '/')
            shown.pop_back();
        EXPECT_EQ(shown, (dir / c.folder).string());
    }
}

TEST_F(ZappingTest, HandlersLeaveTheTimerAsTheyFoundIt)
{
    Start(sim::ChipKind::KRV21A);
    WriteAll(snFile, std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n");
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        if (running)
            frame->Timer()->Start(2500, wxTIMER_CONTINUOUS);
        else
            frame->Timer()->Stop();
        Propose(snFile);
        EXPECT_EQ(frame->Timer()->IsRunning(), running);
        sim::SetSerials(kBlank, kBlank);   // the next pair of chips
        ProgramZap();
        EXPECT_EQ(dialogs.texts.back(), "ZAPPING completed");
        EXPECT_EQ(frame->Timer()->IsRunning(), running);
    }
    frame->Timer()->Stop();
}

TEST_F(ZappingTest, ManualSelectionEnablesProgrammingAndTouchesNoChip)
{
    Start(sim::ChipKind::KRV21A);
    sim::ClearRecords();
    Click(frame->GetManualSelectionCheck());
    EXPECT_TRUE(frame->GetProgramZapButton()->IsEnabled());
    EXPECT_TRUE(sim::Transfers().empty()) << "the box does not reach the configuration handler";
    frame->GetProgramZapButton()->Enable(false);
    Click(frame->GetManualSelectionCheck());   // clearing it changes nothing
    EXPECT_FALSE(frame->GetManualSelectionCheck()->GetValue());
    EXPECT_FALSE(frame->GetProgramZapButton()->IsEnabled());
    EXPECT_TRUE(sim::Transfers().empty());
}

TEST_F(ZappingTest, OneNumberBurnsWithTheExactPinPatternOfEachChipModel)
{
    // 0x123456 goes in as byte 0x56, then 0x34, then 0x12, each from bit 7 down.
    // A 0 bit is a zap pulse (zap line up and down) and then a clock pulse (clock
    // up and down): "z.c."; a 1 bit is the clock pulse alone: "c.". KRV-21A takes
    // one clock of its own before each byte. Both lines start low.
    struct Case {
        sim::ChipKind kind;
        const char* key;
        std::string pattern;
    };
    const Case cases[] = {
        {sim::ChipKind::KRV31A, "KRV31A_SN_FILE",
         std::string(".")
             + "z.c. c. z.c. c. z.c. c. c. z.c."      // 0x56 = 0101 0110
             + "z.c. z.c. c. c. z.c. c. z.c. z.c."    // 0x34 = 0011 0100
             + "z.c. z.c. z.c. c. z.c. z.c. c. z.c."},  // 0x12 = 0001 0010
        {sim::ChipKind::KRV21A, "KRV21A_SN_FILE",
         std::string(".")
             + "c.  z.c. c. z.c. c. z.c. c. c. z.c."
             + "c.  z.c. z.c. c. c. z.c. c. z.c. z.c."
             + "c.  z.c. z.c. z.c. c. z.c. z.c. c. z.c."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Rebuild();
        Start(c.kind);
        g_sensor[1].populated = 0;
        WriteAll(snFile, std::string(c.key) + "\r\n1193045;2020-09-30 - 14:05:09;x;0;a;b;c\r\n");   // 0x123455
        Propose(snFile);
        ASSERT_EQ(g_sensor[0].proposedSerial, 0x123456u);

        ProgramZap();
        std::vector<double> zapToClockMs;
        const std::vector<std::string> sessions = SessionPinPatterns(&zapToClockMs);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0], WithoutBlanks(c.pattern));
        // Fifteen 0 bits, each zap pulse given 1 ms before its clock.
        ASSERT_EQ(zapToClockMs.size(), 15u);
        for (double ms : zapToClockMs)
            EXPECT_GE(ms, 1.0);
        EXPECT_EQ(sim::Serial(0), 0x123456u);
    }
}

// Between the proposal and the burn the file may be changed by another
// station, or by anyone while the voltage prompt is open. The file is checked
// under its lock right before the first fuse: the chips are burned only if
// it is still exactly what the numbers were proposed from, and writable.
TEST_F(ZappingTest, TheFileIsCheckedAsTheFusesAreBlownNotBefore)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    const std::string byAnotherStation = before
        + "1201;2020-09-30 - 15:00:00;KRV-21A;3;Bea;QVR;No comment\r\n"
          "1202;2020-09-30 - 15:00:00;KRV-21A;4;Bea;QVR;No comment\r\n";
    const std::string path = snFile.string();
    const std::string changed = "Can't program ZAP!! The file has changed since the serial numbers were proposed "
                                "from it: " + path + "\nPress \"Propose SN numbers \" again.\nNothing was programmed.";
    struct Case {
        const char* name;
        bool duringPrompt;   // else right after the proposal
        std::function<void()> change;
        std::string refusal;
    };
    const Case cases[] = {
        {"another station gave out the numbers", false, [&] { WriteAll(snFile, byAnotherStation); }, changed},
        {"another station gave them out while the prompt was open", true,
         [&] { WriteAll(snFile, byAnotherStation); }, changed},
        {"replaced by the other chip model's file", true,
         [&] { WriteAll(snFile, "KRV31A_SN_FILE\r\n1200;x\r\n"); },
         "Can't program ZAP!! The file does not start with KRV21A_SN_FILE: " + path + "\nNothing was programmed."},
        {"deleted", true, [&] { fs::remove(snFile); },
         "Can't program ZAP!! Cannot find " + path + ": No such file or directory\nNothing was programmed."},
        {"made read-only", true, [&] { chmod(snFile.c_str(), 0444); },
         "Can't program ZAP!! "
             + (geteuid() == 0 ? "Read-only for everyone: " + path : "Cannot write " + path + ": Permission denied")
             + "\nNothing was programmed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        fs::remove_all(snFile);
        Start(sim::ChipKind::KRV21A);
        WriteAll(snFile, before);
        chmod(snFile.c_str(), 0666);
        Propose(snFile);
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());

        std::string changedBytes;
        auto change = [&] {
            c.change();
            changedBytes = fs::exists(snFile) ? ReadAll(snFile) : std::string();
        };
        if (!c.duringPrompt)
            change();
        dialogs.whileOpen = [&](const std::string& text) {
            if (c.duringPrompt && text == "Set VZAP to 7.0V and press OK")
                change();
        };
        ProgramZap();
        dialogs.whileOpen = nullptr;

        EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", c.refusal}));
        EXPECT_EQ(CountPins().clockPulses, 0) << "no fuse was touched";
        EXPECT_EQ(sim::Serial(0), kBlank);
        EXPECT_EQ(sim::Serial(1), kBlank);
        EXPECT_EQ(fs::exists(snFile) ? ReadAll(snFile) : std::string(), changedBytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), fs::exists(snFile) ? 1 : 0)
            << "nothing is left beside the file";
        EXPECT_TRUE(frame->GetProgramZapButton()->IsEnabled()) << "a refusal before the burn changes nothing";
    }
}

// Lab shares: the station writes the file through a folder or an access list
// it does not own. The records go into the file where it stands, so whatever
// the folder allows, they are stored, and the file stays the lab's: owner,
// group, mode and access list as they were, nothing left beside it. What
// cannot take them refuses before the first fuse.
TEST_F(ZappingTest, FilesAndFoldersOfOthersTakeTheRecordsOrRefuseBeforeTheBurn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can set up files of other users and then write them as a third";
    constexpr uid_t kLab = 1;          // daemon: owns the file
    constexpr uid_t kShareOwner = 2;   // bin: owns the drop folder
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);   // the station may reach the share
    struct Case {
        const char* name;
        mode_t folderMode;
        bool appendOnlyFolder;
        bool appendOnlyFile;
        mode_t fileMode;
        bool stationInAccessList;
        bool refused;
    };
    const Case cases[] = {
        {"sticky drop folder of another user", 01777, false, false, 0666, false, false},
        {"append-only folder", 0777, true, false, 0666, false, false},
        {"read-only folder", 0555, false, false, 0666, false, false},
        {"the lab's file, the station in its access list", 0755, false, false, 0644, true, false},
        {"append-only file", 0777, false, true, 0666, false, true},
    };
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        const fs::path folder = dir / "share";
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path file = folder / "SN.txt";
        WriteAll(file, before);
        ASSERT_EQ(chown(file.c_str(), kLab, kLab), 0);
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        if (c.stationInAccessList) {
            const std::string acl = AccessList({{kUserObj, 6, kNoId}, {kNamedUser, 6, UnprivilegedFileUser::kId},
                                                {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId}});
            if (setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
                skipped.push_back(c.name);   // this file system keeps no access lists
                continue;
            }
        }
        ASSERT_EQ(chown(folder.c_str(), kShareOwner, kShareOwner), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        struct stat was {};
        ASSERT_EQ(stat(file.c_str(), &was), 0);
        const std::optional<std::string> aclWas = Attribute(file, "system.posix_acl_access");

        Start(sim::ChipKind::KRV21A);
        Propose(file);
        ASSERT_TRUE(frame->GetProgramZapButton()->IsEnabled());
        {
            std::optional<AppendOnly> folderAttribute, fileAttribute;
            if (c.appendOnlyFolder)
                folderAttribute.emplace(folder);
            if (c.appendOnlyFile)
                fileAttribute.emplace(file);
            if ((folderAttribute && !folderAttribute->Held()) || (fileAttribute && !fileAttribute->Held())) {
                skipped.push_back(c.name);   // this file system keeps no append-only attribute
                chmod(folder.c_str(), 0777);
                continue;
            }
            UnprivilegedFileUser station;
            ProgramZap();
        }

        if (c.refused) {
            ASSERT_EQ(dialogs.texts.size(), 1u);
            EXPECT_EQ(dialogs.texts[0], "Can't program ZAP!! Cannot write " + file.string()
                                            + ": Operation not permitted\nNothing was programmed.");
            EXPECT_EQ(CountPins().clockPulses, 0) << "no fuse was touched";
            EXPECT_EQ(sim::Serial(0), kBlank);
            EXPECT_EQ(ReadAll(file), before);
        } else {
            EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", "ZAPPING completed"}));
            EXPECT_EQ(sim::Serial(0), 1201u);
            const std::vector<sSnLine> lines = SplitSnLines(ReadAll(file));
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[2].text.rfind("1201;", 0), 0u);
            EXPECT_EQ(lines[3].text.rfind("1202;", 0), 0u);
        }
        struct stat is {};
        ASSERT_EQ(stat(file.c_str(), &is), 0);
        EXPECT_EQ(is.st_uid, was.st_uid);
        EXPECT_EQ(is.st_gid, was.st_gid);
        EXPECT_EQ(is.st_mode, was.st_mode);
        EXPECT_EQ(is.st_ino, was.st_ino) << "the same file, not a new one in its place";
        EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclWas);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing is left beside the file";
        chmod(folder.c_str(), 0777);
    }
    if (!skipped.empty())
        std::cout << "not tried, as this file system cannot set them up: " << testing::PrintToString(skipped) << "\n";
}

namespace {

// A window that counts how often it is painted.
class PaintCounter : public wxWindow {
public:
    explicit PaintCounter(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            ++paints;
        });
    }
    int paints = 0;
};

// The wait window of the zapping while it is shown, else nothing.
wxDialog* ShownLockWait()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsShown() || dialog->GetTitle() != "ZAPPING procedure")
            continue;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                if (text->GetLabel().StartsWith("Another station is adding its records to the serial-number file"))
                    return dialog;
    }
    return nullptr;
}

} // namespace

// While another station holds the file, the zapping waits for it: the windows
// keep being drawn, and the technician may give up the wait, which burns
// nothing. A wait that ends burns as ever.
TEST_F(ZappingTest, TheWaitForAnotherStationRepaintsAndCanBeCancelled)
{
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "the other station finishes");
        StartAndProposeFrom(before);

        wxFrame probeFrame(nullptr, wxID_ANY, "probe", wxPoint(700, 100), wxSize(200, 200));
        auto* probe = new PaintCounter(&probeFrame);
        probeFrame.Show();
        cLockedRewrite otherStation;
        ASSERT_EQ(otherStation.Lock(snFile.string(), kProductionFileMaxBytes, 0), "");

        // What the technician sees and does while the zapping waits.
        int paintsAsked = -1;
        bool sawWait = false;
        wxTimer technician;
        technician.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxDialog* wait = ShownLockWait();
            if (!wait)
                return;
            sawWait = true;
            if (paintsAsked < 0) {
                paintsAsked = probe->paints;
                probe->Refresh();   // as when another window uncovers it
                return;
            }
            if (probe->paints == paintsAsked)
                return;
            technician.Stop();
            if (cancel) {
                wxWindow* button = wait->FindWindow(wxID_CANCEL);
                ASSERT_NE(button, nullptr);
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(button);
                button->ProcessWindowEvent(click);
            } else {
                otherStation.Unlock();
            }
        });
        technician.Start(50);
        ProgramZap();
        technician.Stop();
        otherStation.Unlock();

        EXPECT_TRUE(sawWait) << "the wait shows";
        EXPECT_GT(probe->paints, paintsAsked) << "windows are drawn while it waits";
        EXPECT_EQ(ShownLockWait(), nullptr) << "and it goes when the wait ends";
        if (cancel) {
            EXPECT_EQ(dialogs.texts, (std::vector<std::string>{
                                         "Set VZAP to 7.0V and press OK",
                                         "Can't program ZAP!! The wait for another program was cancelled: "
                                             + snFile.string() + "\nNothing was programmed."}));
            EXPECT_EQ(CountPins().clockPulses, 0) << "no fuse was touched";
            EXPECT_EQ(sim::Serial(0), kBlank);
            EXPECT_EQ(ReadAll(snFile), before);
            EXPECT_TRUE(frame->GetProgramZapButton()->IsEnabled());
        } else {
            EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Set VZAP to 7.0V and press OK", "ZAPPING completed"}));
            EXPECT_EQ(sim::Serial(0), 1201u);
            EXPECT_EQ(sim::Serial(1), 1202u);
        }
    }
}

// A line that is not UTF-8 (a record typed on an old station) shows byte for
// byte, and spoils no other line of the log.
TEST_F(ZappingTest, EachLineOfTheLogIsDecodedOnItsOwn)
{
    Start(sim::ChipKind::KRV21A);
    const std::string utf8 = "1198;2020-09-30 - 14:05:09;KRV-21A;253;J\xC3\xBCrgen;M\xC3\xBCller GmbH;OK";
    const std::string latin1 = "1199;2020-09-30 - 14:05:09;KRV-21A;253;Jos\xE9;QVR;OK";
    WriteAll(snFile, "KRV21A_SN_FILE\r\n" + utf8 + "\r\n" + latin1 + "\r\n" + kRecord1200 + "\r\n");
    Propose(snFile);
    EXPECT_EQ(frame->GetZapLogText()->GetValue(),
              "Last assigned SNs \nKRV21A_SN_FILE\n" + wxString::FromUTF8(utf8) + "\n" + wxString::From8BitData(latin1.data(), latin1.size())
                  + "\n" + kRecord1200 + "\nProposed SNs \n1201\n1202\n");
}

// A line break pasted into a text stays in a GTK entry; written as it is, it
// would start a record line of its own that the next proposal reads.
TEST_F(ZappingTest, TextsWithLineBreaksMakeOneRecordLinePerChip)
{
    Start(sim::ChipKind::KRV21A);
    const std::string before = std::string("KRV21A_SN_FILE\r\n") + kRecord1200 + "\r\n";
    WriteAll(snFile, before);
    Propose(snFile);
    frame->GetOperatorText()->SetValue("Qzd\r\n9999");
    frame->GetCustomerText()->SetValue("QVR\t");
    frame->GetCommentText()->SetValue("Batch A\n42 pcs");
    ProgramZap();
    ASSERT_EQ(dialogs.texts.back(), "ZAPPING completed");
    const std::vector<std::string> lines = NewLines(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(";Qzd  9999;QVR ;Batch A 42 pcs"), std::string::npos) << lines[0];
    EXPECT_EQ(SplitSnLines(ReadAll(snFile)).size(), 4u);

    Propose(snFile);
    EXPECT_EQ(g_sensor[0].proposedSerial, 1203u);
    EXPECT_EQ(g_sensor[1].proposedSerial, 1204u);
}

// One line of many megabytes among the last ten held the window for seconds
// and took gigabytes to show: the log shows it cut, and proposes as ever.
TEST_F(ZappingTest, AHugeLineIsShownCutInTheZappingLog)
{
    Start(sim::ChipKind::KRV21A);
    WriteAll(snFile, std::string("KRV21A_SN_FILE\r\n") + std::string(16u << 20, 'x') + "\r\n" + kRecord1200 + "\r\n");
    Propose(snFile);
    EXPECT_EQ(g_sensor[0].proposedSerial, 1201u);
    EXPECT_EQ(g_sensor[1].proposedSerial, 1202u);
    const wxString shown = frame->GetZapLogText()->GetValue();
    EXPECT_EQ(shown, "Last assigned SNs \nKRV21A_SN_FILE\n" + std::string(kSnShownLineMax, 'x') + kSnCutMark + "\n"
                         + kRecord1200 + "\nProposed SNs \n1201\n1202\n");
}
