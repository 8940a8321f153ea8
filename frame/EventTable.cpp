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
    // Factory menu
    EVT_MENU(ID_MENU_VALIDATE_SAMPLE,          cMainFrame::OnValidate)
    EVT_MENU(ID_MENU_VALIDATE_RTC,             cMainFrame::OnValidate)
    EVT_MENU(ID_MENU_VALIDATE_TC,              cMainFrame::OnValidate)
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
