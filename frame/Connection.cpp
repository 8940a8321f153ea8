// Opening the controller board at start-up and on "Reconnect".
#include "frame/MainFrame.h"
#include "frame/ControlUpdate.h"

#include <wx/log.h>

namespace {
constexpr int kBoardKind = 2;
const char kBoardConnected[]    = "Board connected";
const char kBoardDisconnected[] = "Board disconnected";
}

void cMainFrame::ConnectController()
{
    m_boardLostShown = false;
    m_board.Close();
    if (m_board.Open(kBoardKind)) {
        SetStatusText("Controller connected", 0);
        GetBoardStatusLabel()->SetLabel(kBoardConnected);
        GetReconnectButton()->SetBackgroundColour(*wxGREEN);
        GetStartReadingButton()->Enable(true);
        return;
    }

    // Reading stays stopped until a reconnect succeeds.
    m_timer->Stop();
    wxButton* start = GetStartReadingButton();
    start->SetLabel("START READING");
    start->SetForegroundColour(*wxBLACK);
    start->SetBackgroundColour(*wxLIGHT_GREY);
    start->Enable(false);
    GetLogToFileCheck()->Enable(true);
    wxLogError("%s", "Controller not connected, please check USB and press 'Reconnect' button.");
    GetReconnectButton()->SetBackgroundColour(*wxRED);
    GetBoardStatusLabel()->SetLabel(kBoardDisconnected);
    SetStatusText("Controller not connected", 0);
}

void cMainFrame::OnReconnect(wxCommandEvent&)
{
    ConnectController();
    // The identity registers reach the image only before the read-back baseline
    // is set. Reads lost to a pulled cable would otherwise leave it comparing
    // the chips with zeros for good; detection itself is not run again.
    if (m_board.IsOpen()) {
        g_startCycle = g_cycleCount;
        g_started = 0;
    }
}

void cMainFrame::ShowBoardAnswering()
{
    // A cable pulled while reading, or a chip that answers nothing, leaves the
    // board open in name only; the reading goes on, so that "Reconnect" or the
    // board answering again by itself brings it back.
    if (m_board.Lost()) {
        ShowLabel(GetBoardStatusLabel(), kBoardDisconnected);
        m_boardLostShown = true;
    } else if (m_boardLostShown) {
        ShowLabel(GetBoardStatusLabel(), kBoardConnected);
        m_boardLostShown = false;
    }
}
