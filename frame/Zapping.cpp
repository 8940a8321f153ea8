// Serial-number proposal and zapping: the dialogs, controls and messages around
// the serial-number files of production/SerialNumbers, and the pin sequence that
// burns a number into a chip's one-time fuses.
#include "frame/MainFrame.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "production/SerialNumbers.h"

namespace {

const char kInfoCaption[] = "Info";
const char kZapCaption[]  = "ZAPPING procedure";
const char kSnNotRecognized[] = "File not recognized!! Can't propose serial numbers!";
const char kSnNoLastNumber[]  = "The last line of the file holds no serial number!! Can't propose serial numbers!";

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
constexpr uint8_t kZapControlRegister = 0x14;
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

// Lines of the file are shown as they are: UTF-8 where they are, byte for byte otherwise.
wxString FromFileText(const std::string& bytes)
{
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        return wxString::From8BitData(bytes.data(), bytes.size());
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

wxString NothingProgrammedMessage(const std::string& problem)
{
    return "Can't program ZAP!! " + FromFileText(problem) + "\nNothing was programmed.";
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
        // Whatever this attempt ends in, numbers proposed before it are not to be
        // burned any more: they may come from another file than the one chosen now.
        g_snProposalPath.clear();
        g_snProposalBytes.clear();
        g_snProposalBurned = false;
        GetProgramZapButton()->Enable(false);

        const wxString folder = FromFileText(SnFolder());
        // Away from the production drive the dialog opens where the toolkit starts it.
        wxFileDialog dialog(this, "Choose a file to open", wxDirExists(folder) ? folder : wxString(),
                            wxEmptyString, "*", wxFD_OPEN);
        if (dialog.ShowModal() != wxID_OK)
            return;

        g_snFilePath = dialog.GetPath();
        wxTextCtrl* zapLog = GetZapLogText();
        zapLog->Clear();

        const bool populated[2] = {g_sensor[0].populated != 0, g_sensor[1].populated != 0};
        sSnProposal proposal;
        proposal.result = eSnProposal::NotRecognized;   // what an unreadable file gets
        std::string bytes;
        if (ReadSnFile(ToFileName(g_snFilePath), bytes))
            proposal = ProposeSerials(SnProposalLines(bytes), Krv31a(), populated);
        switch (proposal.result) {
        case eSnProposal::NotRecognized:
            wxMessageBox(kSnNotRecognized, kInfoCaption, wxOK, this);
            return;
        case eSnProposal::TooLarge:
            // A chip holds 24 bits, and all ones is a chip never programmed: such a
            // number would be burned cut short, or not at all.
            wxMessageBox(wxString::Format("The next serial numbers after %lld go beyond %lld, the largest "
                                          "a chip can take (%lld reads as an unprogrammed chip)!! "
                                          "Can't propose serial numbers!",
                                          static_cast<long long>(proposal.lastNumber),
                                          static_cast<long long>(kSnLargest),
                                          static_cast<long long>(kSnUnprogrammed)),
                         kInfoCaption, wxOK, this);
            return;
        case eSnProposal::NoLastNumber:
            wxMessageBox(kSnNoLastNumber, kInfoCaption, wxOK, this);
            return;
        case eSnProposal::Proposed:
            break;
        }
        for (int s = 0; s < kSensorCount; ++s)
            if (populated[s])
                g_sensor[s].proposedSerial = proposal.proposed[s];
        g_snProposalPath = g_snFilePath;
        g_snProposalBytes = std::move(bytes);
        zapLog->AppendText(FromFileText(SnProposalLogText(proposal, populated)));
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
        // "Manual selection" enables the button whether or not numbers were proposed
        // from this file: only numbers the file itself gave out may go into the chips.
        if (g_snProposalPath.empty() || g_snProposalPath != g_snFilePath) {
            wxMessageBox(NoProposalMessage(), kZapCaption, wxOK, this);
            return;
        }
        // Once the chips hold them, the same numbers would go into the next pair.
        if (g_snProposalBurned) {
            wxMessageBox(BurnedProposalMessage(), kZapCaption, wxOK, this);
            return;
        }
        // Before the technician sets the voltage: a file that cannot take the
        // records now will not take them after the prompt either.
        const std::string problem = CheckSnFileWritable(ToFileName(g_snFilePath), Krv31a());
        if (!problem.empty()) {
            wxMessageBox(NothingProgrammedMessage(problem), kZapCaption, wxOK, this);
            return;
        }

        wxMessageBox(Krv31a() ? "Set VZAP to 9.5V (7.0 in PX887W) and press OK" : "Set VZAP to 7.0V and press OK",
                     kZapCaption, wxOK, this);

        auto recordsOf = [this, &when](const bool (&differs)[kSensorCount]) {
            std::vector<std::string> records;
            for (int s = 0; s < kSensorCount; ++s)
                if (g_sensor[s].populated)
                    records.push_back(SnRecordLine(g_sensor[s].proposedSerial, when, Krv31a(),
                                                   g_sensor[s].socketNumber, ToUtf8(GetOperatorText()->GetValue()),
                                                   ToUtf8(GetCustomerText()->GetValue()),
                                                   ToUtf8(GetCommentText()->GetValue()), differs[s]));
            return records;
        };

        // From here until the records are in place the file is locked: the checks
        // hold at the moment the fuses are blown, whatever happened while the
        // prompt was open, and no other station gives out numbers meanwhile.
        cSnRecording recording;
        {
            wxBusyCursor waiting;
            const bool everyMarked[kSensorCount] = {true, true};
            const std::string lastCheck = recording.Begin(ToFileName(g_snFilePath), Krv31a(), g_snProposalBytes,
                                                          recordsOf(everyMarked));
            if (!lastCheck.empty()) {
                wxMessageBox(NothingProgrammedMessage(lastCheck), kZapCaption, wxOK, this);
                return;
            }
        }

        auto clockPulse = [this] {
            m_board.SetA0Low();
            m_board.SetA0High();
            m_board.SetA0Low();
        };
        for (int s = 0; s < kSensorCount; ++s) {
            if (!g_sensor[s].populated)
                continue;
            m_board.StrobeB5Low();
            FT_Wait(kArmWaitMs);
            m_board.SetB7High();
            m_board.SetA1Low();
            m_board.WriteRegister(kZapControlProgram, kZapControlRegister, static_cast<uint8_t>(s));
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

        // Cleared, the read-back takes the new serial-number bytes into the images.
        g_started = 0;
        ReadAllSensors();
        RefreshSensorPanels();

        bool failed = false;
        bool differs[kSensorCount] = {false, false};
        for (int s = 0; s < kSensorCount; ++s) {
            differs[s] = g_sensor[s].populated && g_sensor[s].serialNumber != g_sensor[s].proposedSerial;
            failed = failed || differs[s];
        }
        // The records go in before any message, so the file is not held locked
        // while a message waits for the technician.
        const std::vector<std::string> records = recordsOf(differs);
        std::string written, error;
        const eReplaceEnd recorded = recording.Finish(records, written, error);
        if (recorded != eReplaceEnd::Unchanged)
            g_snProposalBytes = written;
        // A failed read-back may be tried again with the same numbers on the same
        // chips; numbers the chips took are spent, recorded or not.
        g_snProposalBurned = !failed;
        GetProgramZapButton()->Enable(false);

        if (failed)
            wxMessageBox("ERROR! ZAP values not OK, please check for errors", kZapCaption, wxOK, this);
        wxString lines;
        for (const std::string& record : records)
            lines += FromFileText(record) + "\n";
        if (recorded == eReplaceEnd::Unchanged) {
            // The chips hold numbers the file does not: that is no completed zapping.
            wxMessageBox("ERROR! The serial-number file was not changed: " + FromFileText(error)
                             + "\nWrite these lines into it by hand:\n" + lines,
                         kZapCaption, wxOK, this);
            return;
        }
        if (recorded == eReplaceEnd::NotFlushed)
            wxMessageBox("ERROR! The serial-number file may not keep its new lines: " + FromFileText(error)
                             + "\nCheck that it holds these lines:\n" + lines,
                         kZapCaption, wxOK, this);
        wxMessageBox("ZAPPING completed", kInfoCaption, wxOK, this);
    });
    return false;
}
