// Test-chip charge sequences: the technician moves a jumper and watches an LED
// while the test chip, at sensor 1's chip select, charges or programs.
//
// They deliberately leave the reading timer running: a prompt can stay open for
// as long as the LED blinks, and ticks between the steps do no harm.
#include "frame/MainFrame.h"

#include <wx/msgdlg.h>

namespace {

// Test-chip registers and fields (g_testChipRegImage is indexed by address).
constexpr uint8_t kStatus      = 0x19;  // non-zero after an autocharge: the stop signal came late
constexpr uint8_t kControl     = 0x1B;
constexpr uint8_t kAchg        = 0x04;  // register 0x1B bit 2
constexpr int     kEgrpShift   = 6;     // register 0x1B bits 6-7
constexpr uint8_t kEgrpMask    = 0x03;
constexpr uint8_t kCommand     = 0x1C;  // PXCMD
constexpr uint8_t kCmdEnd      = 0;
constexpr uint8_t kCmdProgram  = 1;
constexpr uint8_t kCmdAutocharge = 2;

constexpr uint8_t kTestChipSelect = 1;

void Prompt(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, "Info", wxOK, parent);
}

void SendCommand(cUsbBoard& board, uint8_t command)
{
    g_testChipRegImage.reg[kCommand] = command;
    board.WriteRegister(command, kCommand, kTestChipSelect);
}

bool ReadStatus(cUsbBoard& board)
{
    return board.ReadRegister(&g_testChipRegImage.reg[kStatus], kStatus, kTestChipSelect);
}

} // namespace

void cMainFrame::OnStart1to15(wxCommandEvent&)
{
    Prompt(this, "Set jumper to channel VB and press OK ");
    m_board.SetA5High();
    g_testChipRegImage.reg[kControl] |= kAchg;
    WriteAllSensors();
    ReadStatus(m_board);
    SendCommand(m_board, kCmdEnd);
    SendCommand(m_board, kCmdAutocharge);
    Prompt(this, "Autocharge in process, please click OK when LED stops blinking... ");
    SendCommand(m_board, kCmdEnd);
    // A status that never arrived must not pass for a charge that ended in time.
    if (!ReadStatus(m_board))
        Prompt(this, "Autocharge status could not be read from the board");
    else if (g_testChipRegImage.reg[kStatus] != 0)
        Prompt(this, "Warning, charge timeout happened, Stop signal arrived too late or not at all!! ");
    else
        Prompt(this, "Autocharge finished without errors");
    g_testChipRegImage.reg[kControl] &= static_cast<uint8_t>(~kAchg);
    WriteAllSensors();
}

void cMainFrame::OnStart0(wxCommandEvent&)
{
    m_board.SetA5High();
    g_testChipRegImage.reg[kControl] |= kAchg;
    WriteAllSensors();
    const int channel = (g_testChipRegImage.reg[kControl] >> kEgrpShift) & kEgrpMask;
    Prompt(this, wxString::Format("Set jumper to channel VB%d and press OK ", channel));
    SendCommand(m_board, kCmdProgram);
    Prompt(this, "Programming, press OK when LED is Off");
    SendCommand(m_board, kCmdEnd);
    g_testChipRegImage.reg[kControl] &= static_cast<uint8_t>(~kAchg);
    WriteAllSensors();
}
