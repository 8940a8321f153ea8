// The main frame's one static event table. Order matters: the first entry of an
// event's type whose id matches (or is "any") handles it, so the entries for
// particular controls stand before the catch-all ones.
#include "frame/MainFrame.h"

// clang-format off
wxBEGIN_EVENT_TABLE(cMainFrame, wxFrame)
    // Application, timer, connection, reading and the compensation file
    EVT_MENU(ID_MENU_EXIT,                    cMainFrame::OnExit)
    EVT_TIMER(ID_READ_TIMER,                  cMainFrame::OnReadTimer)
    EVT_BUTTON(ID_RECONNECT,                  cMainFrame::OnReconnect)
    EVT_BUTTON(ID_START_READING,              cMainFrame::OnStartReading)
    EVT_BUTTON(ID_LOAD_COMPENSATION_FILE,     cMainFrame::OnLoadCompensationFile)
    EVT_BUTTON(ID_PROCEDURE_OK,               cMainFrame::OnProcedureOk)
    // Population window
    EVT_BUTTON(ID_POPULATION_PROPOSE,         cMainFrame::OnProposePopulation)
    EVT_BUTTON(ID_POPULATION_OK,              cMainFrame::OnPopulationOk)
    // Plot windows' about and exit, the File and Factory menus (Generate does nothing)
    EVT_MENU(ID_PLOT_ABOUT,                   cMainFrame::OnPlotAbout)
    EVT_MENU(ID_PLOT_EXIT,                    cMainFrame::OnPlotExit)
    EVT_MENU(ID_MENU_LOAD_COMPENSATION,       cMainFrame::OnLoadCompensationFile)
    EVT_MENU(ID_MENU_GENERATE_ALL,            cMainFrame::OnGenerateCompensation)
    EVT_MENU(ID_MENU_GENERATE_SINGLE,         cMainFrame::OnGenerateCompensation)
    EVT_MENU(ID_MENU_GENERATE_LOT,            cMainFrame::OnGenerateCompensation)
    EVT_MENU(ID_MENU_VALIDATE_SAMPLE,         cMainFrame::OnValidate)
    EVT_MENU(ID_MENU_VALIDATE_RTC,            cMainFrame::OnValidate)
    EVT_MENU(ID_MENU_VALIDATE_TC,             cMainFrame::OnValidate)
    EVT_MENU(ID_MENU_SET_POPULATION,          cMainFrame::OnSetPopulation)
    // Plot windows' menus
    EVT_MENU(ID_PLOT_PRINT_PREVIEW,           cMainFrame::OnPlotPrintPreview)
    EVT_MENU(ID_PLOT_PRINT,                   cMainFrame::OnPlotPrint)
    EVT_MENU(ID_PLOT_FIT,                     cMainFrame::OnPlotFit)
    EVT_MENU(ID_PLOT_TOGGLE_TICKS1,           cMainFrame::OnPlotToggleTicks)
    EVT_MENU(ID_PLOT_TOGGLE_TICKS2,           cMainFrame::OnPlotToggleTicks)
    EVT_MENU(ID_PLOT_SHOW_SCROLLBARS,         cMainFrame::OnPlotShowScrollbars)
    EVT_MENU(ID_PLOT_SHOW_INFO_BOX,           cMainFrame::OnPlotShowInfoBox)
    EVT_MENU(ID_PLOT_SAVE_SCREENSHOT,         cMainFrame::OnPlotSaveScreenshot)
    EVT_MENU(ID_PLOT_SHOW_SENSOR1,            cMainFrame::OnPlotShowSensor1)
    EVT_MENU(ID_PLOT_SHOW_REFERENCE1,         cMainFrame::OnPlotShowReference1)
    EVT_MENU(ID_PLOT_SHOW_DIFF1,              cMainFrame::OnPlotShowDiff1)
    EVT_MENU(ID_PLOT_SHOW_AVERAGE,            cMainFrame::OnPlotShowAverage)
    EVT_MENU(ID_PLOT_SHOW_SENSOR2,            cMainFrame::OnPlotShowSensor2)
    EVT_MENU(ID_PLOT_SHOW_REFERENCE2,         cMainFrame::OnPlotShowReference2)
    EVT_MENU(ID_PLOT_SHOW_DIFF2,              cMainFrame::OnPlotShowDiff2)
    // Controls with handlers of their own
    EVT_CHECKBOX(ID_SHOW_PLOT1,               cMainFrame::OnShowPlotCheck)
    EVT_CHECKBOX(ID_SHOW_PLOT2,               cMainFrame::OnShowPlotCheck)
    EVT_CHECKBOX(ID_LOG_SPEED_AUTO,           cMainFrame::OnConfigTextEnter)
    EVT_CHECKBOX(ID_MANUAL_SELECTION,         cMainFrame::OnManualSelection)
    EVT_CHECKBOX(ID_ECH + 0,                  cMainFrame::OnChargeEnable)
    EVT_CHECKBOX(ID_ECH + 1,                  cMainFrame::OnChargeEnable)
    EVT_COMBOBOX(ID_DISPLAY_COMBO,            cMainFrame::OnDisplayCombo)
    // Catch-alls: every other spin control, check box, combo box and Enter key
    EVT_SPINCTRL(wxID_ANY,                    cMainFrame::OnConfigSpin)
    EVT_CHECKBOX(wxID_ANY,                    cMainFrame::OnConfigCheckOrCombo)
    EVT_COMBOBOX(wxID_ANY,                    cMainFrame::OnConfigCheckOrCombo)
    EVT_TEXT_ENTER(wxID_ANY,                  cMainFrame::OnConfigTextEnter)
    // Plot data, zapping, recharge, Set to Zero and the test chip
    EVT_BUTTON(ID_CLEAR_PLOTS,                cMainFrame::OnClearPlots)
    EVT_BUTTON(ID_PROGRAM_ZAP,                cMainFrame::OnProgramZap)
    EVT_BUTTON(ID_PROPOSE_SN,                 cMainFrame::OnProposeSn)
    EVT_BUTTON(ID_AUTO_TARGET,                cMainFrame::OnAutoTarget)
    EVT_BUTTON(ID_SET_TO_ZERO,                cMainFrame::OnSetToZero)
    EVT_BUTTON(ID_CHARGE_ALL,                 cMainFrame::OnChargeAll)
    EVT_BUTTON(ID_FORCE_ALL,                  cMainFrame::OnForceAll)
    EVT_BUTTON(ID_PX4410_START_1_TO_15,       cMainFrame::OnStart1to15)
    EVT_BUTTON(ID_PX4410_START_0,             cMainFrame::OnStart0)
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

// Menu items kept for the production line's muscle memory; they have no work to do.
void cMainFrame::OnSetPopulation(wxCommandEvent&) {}
void cMainFrame::OnGenerateCompensation(wxCommandEvent&) {}
