// Serial-number proposal and zapping: the dialogs, controls and messages around
// the serial-number files of production/SerialNumbers, and the pin sequence that
// burns a number into a chip's one-time fuses.
#include "frame/MainFrame.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "frame/RegisterMap.h"
#include "layouts/Layouts.h"
#include "production/SerialNumbers.h"

namespace {

const char kInfoCaption[] = "Info";
const char kZapCaption[]  = "ZAPPING procedure";
const char kSnNotRecognized[] = "File not recognized!! Can't propose serial numbers!";
const char kSnNoLastNumber[]  = "The last line of the file holds no serial number!! Can't propose serial numbers!";
const char kSnCutOff[] =
    "The last line of the file starts with \"?\": a zapping was cut off while it wrote it. Delete the lines that "
    "start with \"?\" (a number of theirs that may be in a chip stands in a line before them) and propose "
    "again!! Can't propose serial numbers!";
const char kSnInUse[] =
    "Another station is adding its records to the file: propose again once it is done!! Can't propose serial "
    "numbers!";

// The production drive's mount point; the serial-number folders sit under it
// with the same folder names the drive has everywhere.
const char kDriveVariable[]     = "KORVA_PRODUCTION_DRIVE";
const char kDefaultDriveRoot[]  = "/mnt/L";

constexpr int kZapBytes    = 3;
constexpr int kBitsPerByte = 8;
// Protocol waits (ms).
constexpr int kArmWaitMs      = 50;
constexpr int kControlWaitMs  = 10;
constexpr int kZapPulseWaitMs = 1;
constexpr int kSensorWaitMs   = 500;
constexpr int kReadbackWaitMs = 1;
constexpr uint8_t kZapControlProgram  = 0x02;   // TZAP alone

bool Krv31a()
{
    return g_sensorType == SENSOR_KRV31A;
}

std::string SnFolder()
{
    const char* root = std::getenv(kDriveVariable);
    return SnDefaultFolder(root && *root ? root : kDefaultDriveRoot, Krv31a());
}

std::string ToFileName(const wxString& path)
{
    return std::string(path.fn_str());
}

std::string ToUtf8(const wxString& text)
{
    return text.ToStdString(wxConvUTF8);
}

// Lines of the file are shown as they are: UTF-8 where they are, byte for
// byte otherwise, each line on its own, so one stray byte spoils one line only.
wxString FromFileText(const std::string& bytes)
{
    wxString text;
    for (size_t start = 0; start <= bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const char* line = bytes.data() + start;
        const size_t length = end - start;
        const wxString decoded = wxString::FromUTF8(line, length);
        text += decoded.empty() && length ? wxString::From8BitData(line, length) : decoded;
        if (end == bytes.size())
            break;
        text += '\n';
        start = end + 1;
    }
    return text;
}

wxString NoProposalMessage()
{
    const wxString file = g_snFilePath.empty() ? wxString("any serial-number file") : g_snFilePath;
    return "Can't program ZAP!! No serial numbers have been proposed from " + file
        + ".\nPress \"Propose SN numbers \" first. Nothing was programmed.";
}

wxString BurnedProposalMessage()
{
    return "Can't program ZAP!! The serial numbers proposed from " + g_snFilePath
        + " are in the chips already.\nPress \"Propose SN numbers \" for the next ones. Nothing was programmed.";
}

// A blown fuse is a 0 bit for good: a chip takes a number only where every 1
// bit of it is still 1 in the chip. A blank chip reads all ones; a chip whose
// zapping failed part way still takes the number it was meant to get.
bool ChipCanTake(uint32_t held, uint32_t serial)
{
    return (held & serial) == serial;
}

// The window shown while another station holds the serial-number file; the
// technician may give up the wait.
class cLockWaitDialog : public wxDialog {
public:
    cLockWaitDialog(wxWindow* parent, const wxString& file)
        : wxDialog(parent, wxID_ANY, kZapCaption)
    {
        CreateLockWaitContent(this, file, true, true);
        CentreOnParent();
    }
    bool Cancelled() const { return m_cancelled; }

private:
    void OnCancel(wxCommandEvent&) { m_cancelled = true; }
    void OnClose(wxCloseEvent&) { m_cancelled = true; }

    bool m_cancelled = false;
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(cLockWaitDialog, wxDialog)
    EVT_BUTTON(wxID_CANCEL, cLockWaitDialog::OnCancel)
    EVT_CLOSE(cLockWaitDialog::OnClose)
wxEND_EVENT_TABLE()

// Runs while the lock is waited for: the first call shows the wait, every call
// lets the toolkit repaint and take the technician's cancel. Nothing but the
// wait window takes input meanwhile.
class cLockWait {
public:
    cLockWait(wxWindow* parent, const wxString& file) : m_parent(parent), m_file(file) {}
    ~cLockWait()
    {
        m_disabled.reset();
        if (m_dialog)
            m_dialog->Destroy();
    }
    cLockWait(const cLockWait&) = delete;
    cLockWait& operator=(const cLockWait&) = delete;

    bool KeepWaiting()
    {
        if (!m_dialog) {
            m_dialog = new cLockWaitDialog(m_parent, m_file);
            m_dialog->Show();
            m_disabled = std::make_unique<wxWindowDisabler>(m_dialog);
        }
        wxTheApp->Yield(true);
        return !m_dialog->Cancelled();
    }

private:
    wxWindow* m_parent;
    wxString m_file;
    cLockWaitDialog* m_dialog = nullptr;
    std::unique_ptr<wxWindowDisabler> m_disabled;
};

wxString NothingProgrammedMessage(const std::string& problem)
{
    return "Can't program ZAP!! " + FromFileText(problem) + "\nNothing was programmed.";
}

// Why a file that could be read gave no proposal.
wxString NoProposalText(const sSnProposal& proposal)
{
    switch (proposal.result) {
    case eSnProposal::TooLarge:
        // A chip holds 24 bits, and all ones is a chip never programmed: such a
        // number would be burned cut short, or not at all.
        return wxString::Format("The next serial numbers after %lld go beyond %lld, the largest a chip can take "
                                "(%lld reads as an unprogrammed chip)!! Can't propose serial numbers!",
                                static_cast<long long>(proposal.lastNumber), static_cast<long long>(kSnLargest),
                                static_cast<long long>(kSnUnprogrammed));
    case eSnProposal::NoLastNumber:
        return kSnNoLastNumber;
    case eSnProposal::CutOff:
        return kSnCutOff;
    case eSnProposal::NotRecognized:
    case eSnProposal::Proposed:
        break;
    }
    return kSnNotRecognized;
}

// The proposal from the chosen file, read while no other station writes it:
// a "?" line it finds then is a zapping cut off, never one under way. Nothing
// after telling the technician why not.
std::optional<sSnProposal> ProposalFromFile(wxWindow* parent, const bool (&populated)[2], std::string& bytes)
{
    std::string problem;
    bool lockedOut = false;
    {
        cLockWait wait(parent, g_snFilePath);
        problem = ReadUnderLock(ToFileName(g_snFilePath), kProductionFileMaxBytes, kSnLockWaitMs,
                                [&wait] { return wait.KeepWaiting(); }, bytes, lockedOut);
    }
    if (lockedOut) {
        wxMessageBox(wxString(kSnInUse) + "\n" + FromFileText(problem), kInfoCaption, wxOK, parent);
        return std::nullopt;
    }
    sSnProposal proposal;
    proposal.result = eSnProposal::NotRecognized;   // what an unreadable file gets
    if (problem.empty())
        proposal = ProposeSerials(SnProposalLines(bytes), Krv31a(), populated);
    if (proposal.result != eSnProposal::Proposed) {
        wxMessageBox(NoProposalText(proposal), kInfoCaption, wxOK, parent);
        return std::nullopt;
    }
    return proposal;
}

// The records of this proposal as they read with `confirmed` chips, sensor 0 first.
std::vector<std::string> ZapRecords(const bool (&confirmed)[kSensorCount])
{
    std::vector<std::string> records;
    for (int s = 0; s < kSensorCount; ++s)
        if (!g_snRecordUnconfirmed[s].empty())
            records.push_back(confirmed[s] ? g_snRecordConfirmed[s] : g_snRecordUnconfirmed[s]);
    return records;
}

// "1201", or "1201 and 1202": the numbers of the records.
wxString RecordNumbers(const std::vector<std::string>& records)
{
    wxString numbers;
    for (const std::string& record : records) {
        if (!numbers.empty())
            numbers += " and ";
        numbers += std::to_string(LastSnNumber(record).value_or(0));
    }
    return numbers;
}

wxString RecordLines(const std::vector<std::string>& records)
{
    wxString lines;
    for (const std::string& record : records)
        lines += "\n" + FromFileText(record);
    return lines;
}

// After a zapping whose outcome the file could not take: what went wrong, and
// what the file the technician will open holds of each record now, with what
// to do about it. `entered` are the records as they were put in before the
// burn, `outcome` as they should read.
wxString UnsettledMessage(const std::string& problem, const std::vector<std::string>& entered,
                          const std::vector<std::string>& outcome)
{
    wxString message =
        "ERROR! The serial-number file could not take the outcome of the zapping: " + FromFileText(problem);
    std::string bytes;
    const std::string unreadable = ReadRegularFile(ToFileName(g_snFilePath), kProductionFileMaxBytes, bytes);
    if (!unreadable.empty())
        return message + "\nThe file cannot be read now (" + FromFileText(unreadable)
            + "). These lines must stand in it; add those it does not hold:" + RecordLines(outcome);

    // Each as it should read, but for the lines to delete.
    std::vector<std::string> settled, marked, twiceMarked, missing;
    const std::vector<eSnRecordHeld> held = SnRecordsHeld(bytes, entered, outcome);
    for (size_t i = 0; i < held.size(); ++i) {
        switch (held[i]) {
        case eSnRecordHeld::Settled: settled.push_back(outcome[i]); break;
        case eSnRecordHeld::Marked: marked.push_back(outcome[i]); break;
        case eSnRecordHeld::Twice: twiceMarked.push_back(entered[i]); break;
        case eSnRecordHeld::Missing: missing.push_back(outcome[i]); break;
        }
    }
    auto several = [](const std::vector<std::string>& records, const char* one, const char* more) {
        return wxString(records.size() > 1 ? more : one);
    };
    if (!missing.empty())
        message += "\nThe file does not hold " + RecordNumbers(missing) + ", which went to the chips: "
            + several(missing, "it", "they") + " must be added. Add " + several(missing, "this line", "these lines")
            + " at its end:" + RecordLines(missing);
    if (!marked.empty())
        message += "\nThe file holds " + RecordNumbers(marked) + " marked \"" + kZapErrorMark + "\", though "
            + several(marked, "its chip read it", "their chips read them") + " back. Make "
            + several(marked, "that line", "those lines") + " read:" + RecordLines(marked);
    if (!twiceMarked.empty())
        message += "\nThe file holds " + RecordNumbers(twiceMarked) + " twice, marked \"" + kZapErrorMark
            + "\" and not. Delete " + several(twiceMarked, "this line", "these lines") + ":"
            + RecordLines(twiceMarked);
    if (!settled.empty())
        message += "\nThe " + several(settled, "line", "lines") + " of " + RecordNumbers(settled) + " in the file "
            + several(settled, "reads", "read") + " as " + several(settled, "it", "they") + " should.";
    return message;
}

} // namespace

void cMainFrame::OnManualSelection(wxCommandEvent&)
{
    if (GetManualSelectionCheck()->GetValue())
        GetProgramZapButton()->Enable(true);
}

void cMainFrame::OnProposeSn(wxCommandEvent&)
{
    ProposeSerialNumbers();
}

void cMainFrame::OnProgramZap(wxCommandEvent&)
{
    ZapSerialNumbers();
}

bool cMainFrame::ProposeSerialNumbers()
{
    bool noProposal = true;
    RunWithTimerPaused([this, &noProposal] {
        const wxString folder = FromFileText(SnFolder());
        // Away from the production drive the dialog opens where the toolkit starts it.
        wxFileDialog dialog(this, "Choose a file to open", wxDirExists(folder) ? folder : wxString(),
                            wxEmptyString, "*", wxFD_OPEN);
        if (dialog.ShowModal() != wxID_OK)
            return;   // the proposal, and a retry it waits for, stand

        // Whatever this attempt ends in, numbers proposed before it are not to be
        // burned any more: they may come from another file than the one chosen now.
        WithdrawProposal();
        GetProgramZapButton()->Enable(false);
        g_snFilePath = dialog.GetPath();
        wxTextCtrl* zapLog = GetZapLogText();
        zapLog->Clear();

        const bool populated[2] = {g_sensor[0].populated != 0, g_sensor[1].populated != 0};
        std::string bytes;
        const std::optional<sSnProposal> proposal = ProposalFromFile(this, populated, bytes);
        if (!proposal)
            return;
        for (int s = 0; s < kSensorCount; ++s)
            if (populated[s])
                g_sensor[s].proposedSerial = proposal->proposed[s];
        g_snProposalPath = g_snFilePath;
        g_snProposalBytes = std::move(bytes);
        zapLog->AppendText(FromFileText(SnProposalLogText(*proposal, populated)));
        GetProgramZapButton()->Enable(true);
        noProposal = false;
    });
    return noProposal;
}

bool cMainFrame::ZapSerialNumbers()
{
    std::time_t now = std::time(nullptr);
    std::tm when {};
    localtime_r(&now, &when);

    RunWithTimerPaused([this, &when] {
        bool burn[kSensorCount] = {false, false};
        if (!ZapMayStart(burn))
            return;

        wxMessageBox(Krv31a() ? "Set VZAP to 9.5V (7.0 in PX887W) and press OK" : "Set VZAP to 7.0V and press OK",
                     kZapCaption, wxOK, this);

        // The records of a first try are made now; a retry gives those of the
        // first try their new outcome. A line added for the first sensor after
        // the second's would end the file below a number given out already.
        bool retry = false;
        for (const std::string& record : g_snRecordUnconfirmed)
            retry = retry || !record.empty();
        if (!retry)
            MakeZapRecords(when, burn);
        const bool standing[kSensorCount] = {g_snProposalSpent[0], g_snProposalSpent[1]};

        // From here until the records have their outcome the file is locked: the
        // checks hold at the moment the fuses are blown, whatever happened while
        // the prompt was open, and no other station gives out numbers meanwhile.
        cSnRecording recording;
        const std::string lastCheck = StartZapRecording(recording, retry, burn, ZapRecords(standing));
        if (!lastCheck.empty()) {
            if (!retry)
                ForgetZapRecords();
            wxMessageBox(NothingProgrammedMessage(lastCheck), kZapCaption, wxOK, this);
            return;
        }

        bool differs[kSensorCount] = {false, false};
        std::vector<std::string> outcome;
        std::string settled;
        {
            wxBusyCursor burning;
            BurnSerialNumbers(burn);
            ReadSerialNumbersBack(burn, differs);
            bool confirmed[kSensorCount];
            for (int s = 0; s < kSensorCount; ++s)
                confirmed[s] = standing[s] || (burn[s] && !differs[s]);
            // The outcome goes in before any message, so the file is not held
            // locked while a message waits for the technician.
            outcome = ZapRecords(confirmed);
            settled = recording.Settle(outcome);
        }
        g_snProposalBytes = recording.Bytes();
        for (int s = 0; s < kSensorCount; ++s)
            if (burn[s] && !differs[s])
                g_snProposalSpent[s] = true;
        GetProgramZapButton()->Enable(false);

        if (differs[0] || differs[1])
            wxMessageBox("ERROR! ZAP values not OK, please check for errors", kZapCaption, wxOK, this);
        if (!settled.empty()) {
            // The numbers are given out, but the file does not hold them all
            // with their outcome: that is no completed zapping.
            wxMessageBox(UnsettledMessage(settled, ZapRecords(standing), outcome), kZapCaption, wxOK, this);
            return;
        }
        wxMessageBox("ZAPPING completed", kInfoCaption, wxOK, this);
    });
    return false;
}

bool cMainFrame::ZapMayStart(bool (&burn)[kSensorCount])
{
    // "Manual selection" enables the button whether or not numbers were proposed
    // from this file: only numbers the file itself gave out may go into the chips.
    if (g_snProposalPath.empty() || g_snProposalPath != g_snFilePath) {
        wxMessageBox(NoProposalMessage(), kZapCaption, wxOK, this);
        return false;
    }
    // A number its chip has read back is spent: after a zapping that failed
    // for one sensor, only that one is burned again.
    bool anyToBurn = false;
    for (int s = 0; s < kSensorCount; ++s) {
        burn[s] = g_sensor[s].populated && !g_snProposalSpent[s];
        anyToBurn = anyToBurn || burn[s];
    }
    if (!anyToBurn) {
        wxMessageBox(BurnedProposalMessage(), kZapCaption, wxOK, this);
        return false;
    }
    // Before the technician sets the voltage: a file that cannot take the
    // records now will not take them after the prompt either.
    const std::string problem = CheckSnFileWritable(ToFileName(g_snFilePath), Krv31a());
    if (!problem.empty()) {
        wxMessageBox(NothingProgrammedMessage(problem), kZapCaption, wxOK, this);
        return false;
    }
    return true;
}

void cMainFrame::MakeZapRecords(const std::tm& when, const bool (&burn)[kSensorCount])
{
    for (int s = 0; s < kSensorCount; ++s) {
        if (!burn[s])
            continue;
        auto record = [&](bool zapError) {
            return SnRecordLine(g_sensor[s].proposedSerial, when, Krv31a(), g_sensor[s].socketNumber,
                                ToUtf8(GetOperatorText()->GetValue()), ToUtf8(GetCustomerText()->GetValue()),
                                ToUtf8(GetCommentText()->GetValue()), zapError);
        };
        g_snRecordUnconfirmed[s] = record(true);
        g_snRecordConfirmed[s] = record(false);
    }
}

std::string cMainFrame::StartZapRecording(cSnRecording& recording, bool retry, const bool (&burn)[kSensorCount],
                                          const std::vector<std::string>& standing)
{
    std::string problem;
    {
        cLockWait wait(this, g_snFilePath);
        problem = recording.Begin(ToFileName(g_snFilePath), Krv31a(), g_snProposalBytes, kSnLockWaitMs,
                                  [&wait] { return wait.KeepWaiting(); });
    }
    if (problem.empty())
        problem = ChipsTakeTheirNumbers(burn);
    // A first try's records go in first, marked as failed zaps: whatever
    // stops this station from now on, the numbers are no one else's.
    if (problem.empty())
        problem = retry ? recording.Resume(standing) : recording.Enter(standing);
    if (!problem.empty())
        recording.Abandon();
    return problem;
}

void cMainFrame::BurnSerialNumbers(const bool (&burn)[kSensorCount])
{
    auto clockPulse = [this] {
        m_board.SetA0Low();
        m_board.SetA0High();
        m_board.SetA0Low();
    };
    for (int s = 0; s < kSensorCount; ++s) {
        if (!burn[s])
            continue;
        m_board.StrobeB5Low();
        FT_Wait(kArmWaitMs);
        m_board.SetB7High();
        m_board.SetA1Low();
        m_board.WriteRegister(kZapControlProgram, reg::kZapControl, static_cast<uint8_t>(s));
        FT_Wait(kControlWaitMs);
        m_board.SetB7Low();
        m_board.SetA1Low();
        m_board.SetA0Low();
        m_board.SetB7High();
        const uint32_t serial = g_sensor[s].proposedSerial;
        for (int byte = 0; byte < kZapBytes; ++byte) {
            // KRV-21A chips load each byte with one clock of its own.
            if (!Krv31a())
                clockPulse();
            for (int bit = kBitsPerByte - 1; bit >= 0; --bit) {
                if (((serial >> (byte * kBitsPerByte + bit)) & 1) == 0) {
                    m_board.PulseA1();
                    FT_Wait(kZapPulseWaitMs);
                }
                clockPulse();
            }
        }
        m_board.SetB7Low();
        m_board.SetB7High();
        m_board.StrobeB5Low();
        FT_Wait(kSensorWaitMs);
    }
    m_board.StrobeB5Low();
    FT_Wait(kReadbackWaitMs);
}

void cMainFrame::ReadSerialNumbersBack(const bool (&burn)[kSensorCount], bool (&differs)[kSensorCount])
{
    // Cleared, the read-back takes the new serial-number bytes into the images.
    g_started = 0;
    // A read that brought nothing leaves the bytes of the read before: no
    // chip is confirmed on those.
    const bool answered = ReadAllSensors();
    RefreshSensorPanels();
    for (int s = 0; s < kSensorCount; ++s)
        differs[s] = burn[s] && (!answered || g_sensor[s].serialNumber != g_sensor[s].proposedSerial);
}

std::string cMainFrame::ChipsTakeTheirNumbers(const bool (&burn)[kSensorCount])
{
    std::string refused;
    for (int s = 0; s < kSensorCount; ++s) {
        if (!burn[s])
            continue;
        const std::string sensor = "Sensor " + std::to_string(s + 1) + " (socket "
            + std::to_string(g_sensor[s].socketNumber) + ")";
        uint8_t bytes[kZapBytes] = {0, 0, 0};
        if (!m_board.ReadRegisters(bytes, reg::kSerial0, kZapBytes, static_cast<uint8_t>(s)))
            return "The serial number of " + sensor + " could not be read: the board does not answer.";
        const uint32_t held = reg::SerialNumberIn(bytes);
        const uint32_t serial = g_sensor[s].proposedSerial;
        if (!ChipCanTake(held, serial))
            refused += "\n" + sensor + " holds serial number " + std::to_string(held) + ": "
                + std::to_string(serial) + " cannot be burned over it.";
    }
    if (refused.empty())
        return refused;
    return "A chip that holds a serial number cannot take another: a blown fuse stays blown." + refused
        + "\nPut a blank chip (it reads " + std::to_string(kSnUnprogrammed) + ") into the socket.";
}
