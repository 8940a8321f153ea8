// The main frame's one static event table. Order matters: the first entry of an
// event's type whose id matches (or is "any") handles it, so the entries for
// particular controls stand before the catch-all ones.
#include "frame/MainFrame.h"

// clang-format off
wxBEGIN_EVENT_TABLE(cMainFrame, wxFrame)
    // Main menu
    EVT_MENU(ID_MENU_EXIT,                     cMainFrame::OnExit)
    // Plot windows' menus
    EVT_MENU(ID_PLOT_EXIT,                     cMainFrame::OnPlotExit)
    // "Auto" of the log speed: a timing change like Enter in a text
    EVT_CHECKBOX(ID_LOG_SPEED_AUTO,            cMainFrame::OnConfigTextEnter)
    // "ECH" boxes: packed as ticked, no precaution
    EVT_CHECKBOX(ID_ECH,                       cMainFrame::OnChargeEnable)
    EVT_CHECKBOX(ID_ECH + 1,                   cMainFrame::OnChargeEnable)
    // Socket shown
    EVT_COMBOBOX(ID_DISPLAY_COMBO,             cMainFrame::OnDisplayCombo)
    // Any other configuration control
    EVT_SPINCTRL(wxID_ANY,                     cMainFrame::OnConfigSpin)
    EVT_CHECKBOX(wxID_ANY,                     cMainFrame::OnConfigCheckOrCombo)
    EVT_COMBOBOX(wxID_ANY,                     cMainFrame::OnConfigCheckOrCombo)
    EVT_TEXT_ENTER(wxID_ANY,                   cMainFrame::OnConfigTextEnter)
wxEND_EVENT_TABLE()
// clang-format on

void cMainFrame::OnExit(wxCommandEvent&)
{
    Close(false);
}

void cMainFrame::OnPlotExit(wxCommandEvent&)
{
    Close(true);
}
