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
    // Plot windows' view menus
    EVT_MENU(ID_PLOT_FIT,                      cMainFrame::OnPlotFit)
    EVT_MENU(ID_PLOT_TOGGLE_TICKS1,            cMainFrame::OnPlotToggleTicks)
    EVT_MENU(ID_PLOT_TOGGLE_TICKS2,            cMainFrame::OnPlotToggleTicks)
    EVT_MENU(ID_PLOT_SHOW_SCROLLBARS,          cMainFrame::OnPlotShowScrollbars)
    EVT_MENU(ID_PLOT_SHOW_INFO_BOX,            cMainFrame::OnPlotShowInfoBox)
    // Plot windows' show menus
    EVT_MENU(ID_PLOT_SHOW_SENSOR1,             cMainFrame::OnPlotShowSensor1)
    EVT_MENU(ID_PLOT_SHOW_REFERENCE1,          cMainFrame::OnPlotShowReference1)
    EVT_MENU(ID_PLOT_SHOW_DIFF1,               cMainFrame::OnPlotShowDiff1)
    EVT_MENU(ID_PLOT_SHOW_AVERAGE,             cMainFrame::OnPlotShowAverage)
    EVT_MENU(ID_PLOT_SHOW_SENSOR2,             cMainFrame::OnPlotShowSensor2)
    EVT_MENU(ID_PLOT_SHOW_REFERENCE2,          cMainFrame::OnPlotShowReference2)
    EVT_MENU(ID_PLOT_SHOW_DIFF2,               cMainFrame::OnPlotShowDiff2)
    // Dashboard "Show Plot" boxes
    EVT_CHECKBOX(ID_SHOW_PLOT1,                cMainFrame::OnShowPlotCheck)
    EVT_CHECKBOX(ID_SHOW_PLOT2,                cMainFrame::OnShowPlotCheck)
    // Dashboard "Clear Plots"
    EVT_BUTTON(ID_CLEAR_PLOTS,                 cMainFrame::OnClearPlots)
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
