#include "common/SensorRecord.h"
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

using namespace layout;

namespace {

const char* const kSensorCaptions[kSensorCount] = {"Sensor 1", "Sensor 2"};

// Sensor 1 spells out each window as a multiple of the clock period; Sensor 2 keeps
// the bare times. Item k is the same window in both columns.
const char* const kWindowTimeChoices[kSensorCount][4] = {
    {"1s (n*Tclk)", "0.5s (n*Tclk/2)", "0.25s (n*Tclk/4)", "0.125s (n*Tclk/8)"},
    {"1s", "0.5s", "0.25s", "0.125s"},
};
const char* const kChargeModeChoices[] = {"Disabled", "Auto", "Bit control", "Pin control"};
const char* const kWindowModeChoices[] = {"Counter", "Gating"};
const char* const kSensChoices[] = {"HSENS", "LSENS", "Unknown"};

const wxSize kChargeStateSize(110, 30);
const wxSize kGaugeSize(20, 130);
const wxSize kRegisterSpinSize(50, -1);
const wxSize kChargeModeSize(85, -1);
const wxSize kWindowComboSize(65, -1);
const wxSize kSettingsButtonSize(100, -1);
const wxSize kLogFileTextSize(100, -1);
const wxSize kLogToFileSize(115, -1);
const wxSize kClockTextSize(60, -1);
const wxSize kGateSpinSize(52, -1);
const wxSize kPeriodTextSize(50, -1);

constexpr int kGaugeRange = 100;
constexpr int kByteMax = 255;
constexpr int kTdivMax = 3;
constexpr int kRefMax = 7;
constexpr int kGateMinMs = 1;
constexpr int kGateMaxMs = 2000;
constexpr int kGateInitialMs = 250;

wxSpinCtrl* RegisterSpin(wxWindow* parent, int id, int max)
{
    return layout::New<wxSpinCtrl>(parent, id, "0", wxDefaultPosition, kRegisterSpinSize, 0, 0, max, 0);
}

// A readout group: the frequency above the counts, both in the modern family.
wxSizer* MakeCounterGroup(wxWindow* parent, const char* caption, int hzId, int countsId)
{
    auto* group = GroupBox(parent, caption, 10, wxVERTICAL);
    group->Add(Caption(parent, hzId, "000000", Modern(18)), 0, wxALL, 5);
    group->Add(Caption(parent, countsId, "000000", Modern(12)), 0, wxALL, 5);
    return group;
}

wxSizer* MakeReadoutGroup(wxWindow* parent, int s)
{
    auto* readoutBox = GroupBox(parent, "Sensor readout", 10, wxHORIZONTAL);
    auto* readoutRows = new wxBoxSizer(wxVERTICAL);

    auto* countersRow = new wxBoxSizer(wxHORIZONTAL);
    countersRow->Add(MakeCounterGroup(parent, "SENSOR", ID_SENSOR_HZ + s, ID_SENSOR_COUNTS + s), 0, wxALL, 5);
    countersRow->Add(MakeCounterGroup(parent, "REFERENCE", ID_REFERENCE_HZ + s, ID_REFERENCE_COUNTS + s), 0,
                     wxALL, 5);
    auto* unitsColumn = new wxBoxSizer(wxVERTICAL);
    unitsColumn->Add(Caption(parent, ID_CAPTION, "Hz.", Swiss(10)), 0, wxALL, 5);
    unitsColumn->Add(20, 7);
    // Drops the unit to the height of the counts readouts.
    unitsColumn->Add(Caption(parent, ID_CAPTION, "Cnts.", Swiss(10)), 0, wxTOP, 15);
    countersRow->Add(unitsColumn, 0, wxALL, 5);
    readoutRows->Add(countersRow, 0, 0, 0);

    auto* identityRow = new wxBoxSizer(wxHORIZONTAL);
    auto* temperatureBox = GroupBox(parent, "Temperature", 10, wxVERTICAL);
    temperatureBox->Add(Caption(parent, ID_TEMPERATURE + s, "000000", Modern(18)), 0, wxALIGN_RIGHT | wxALL, 5);
    identityRow->Add(temperatureBox, 0, wxALL, 5);
    auto* serialBox = GroupBox(parent, "Serial Number", 10, wxVERTICAL);
    serialBox->Add(Caption(parent, ID_CHIP_VERSION + s, "Version", Swiss(8)), 0, wxALL, 5);
    serialBox->Add(Caption(parent, ID_SERIAL + s, "SN: 00000000", Swiss(10)), 0, wxALL, 5);
    identityRow->Add(serialBox, 0, wxEXPAND | wxALL, 5);
    readoutRows->Add(identityRow, 0, 0, 0);

    auto* stateRow = new wxBoxSizer(wxHORIZONTAL);
    auto* rechargesBox = GroupBox(parent, "Recharges", 8, wxVERTICAL);
    rechargesBox->Add(Caption(parent, ID_RECHARGES + s, "00000", Modern(12)), 0, wxALL, 5);
    stateRow->Add(rechargesBox, 0, wxALL, 5);
    auto* chargeStateColumn = new wxBoxSizer(wxVERTICAL);
    auto* chargeState = layout::New<wxButton>(parent, ID_CHARGE_STATE + s, Tr("Sensing"), wxDefaultPosition,
                                     kChargeStateSize);
    chargeState->SetFont(Swiss(8));
    chargeState->Enable(false);
    chargeStateColumn->Add(chargeState, 0, wxALL, 5);
    chargeStateColumn->Add(Caption(parent, ID_COMPENSATION_STATE + s, "Not compensating",
                                   Swiss(9, wxFONTWEIGHT_NORMAL)),
                           0, wxALL, 5);
    stateRow->Add(chargeStateColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    readoutRows->Add(stateRow, 0, 0, 0);

    readoutBox->Add(readoutRows, 0, wxALL, 5);
    auto* gauge = layout::New<wxGauge>(parent, ID_CHARGE_GAUGE + s, kGaugeRange, wxDefaultPosition, kGaugeSize,
                              wxGA_VERTICAL);
    readoutBox->Add(gauge, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return readoutBox;
}

// A spin control beside the caption that shows its value in Hz.
wxSizer* MakeRechargeLevelGroup(wxWindow* parent, const char* caption, int spinId, int hzId)
{
    auto* group = GroupBox(parent, caption, 10, wxHORIZONTAL);
    group->Add(RegisterSpin(parent, spinId, kByteMax), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    group->Add(Caption(parent, hzId, "000000 Hz", Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return group;
}

wxSizer* MakeRechargeControlGroup(wxWindow* parent, int s)
{
    auto* rechargeBox = GroupBox(parent, "Recharge control", 10, wxVERTICAL);

    auto* levelsRow = new wxBoxSizer(wxHORIZONTAL);
    levelsRow->Add(MakeRechargeLevelGroup(parent, "Recharge threshold", ID_RECHARGE_THRESHOLD + s,
                                          ID_THRESHOLD_HZ + s),
                   0, wxALL, 5);
    levelsRow->Add(MakeRechargeLevelGroup(parent, "Recharge target", ID_RECHARGE_TARGET + s,
                                          ID_TARGET_HZ + s),
                   0, wxALL, 5);
    auto* tdivBox = GroupBox(parent, "TDIV", 10, wxVERTICAL);
    tdivBox->Add(RegisterSpin(parent, ID_TDIV + s, kTdivMax), 0, wxALL, 5);
    levelsRow->Add(tdivBox, 0, wxALL, 5);
    rechargeBox->Add(levelsRow, 0, 0, 0);

    auto* modesRow = new wxBoxSizer(wxHORIZONTAL);
    auto* chargeModeBox = GroupBox(parent, "Charge mode", 10, wxVERTICAL);
    chargeModeBox->Add(Combo(parent, ID_CHARGE_MODE + s, kChargeModeSize, kChargeModeChoices), 0, wxALL, 5);
    auto* chargeBitsRow = new wxBoxSizer(wxHORIZONTAL);
    chargeBitsRow->Add(layout::New<wxCheckBox>(parent, ID_ECH + s, Tr("ECH")), 0, wxALL, 5);
    auto* forceCharge = layout::New<wxCheckBox>(parent, ID_FORCECH + s, Tr("FORCECH"));
    forceCharge->Enable(false);
    chargeBitsRow->Add(forceCharge, 0, wxALL, 5);
    chargeModeBox->Add(chargeBitsRow, 0, 0, 0);
    modesRow->Add(chargeModeBox, 0, wxALL, 5);

    auto* windowBox = GroupBox(parent, "Window", 10, wxVERTICAL);
    windowBox->Add(Combo(parent, ID_WINDOW_MODE + s, kWindowComboSize, kWindowModeChoices), 0, wxALL, 5);
    windowBox->Add(Combo(parent, ID_WINDOW_TIME + s, kWindowComboSize, kWindowTimeChoices[s]), 0, wxALL, 5);
    modesRow->Add(windowBox, 0, wxALL, 5);

    auto* refBox = GroupBox(parent, "REF", 10, wxVERTICAL);
    refBox->Add(RegisterSpin(parent, ID_REF + s, kRefMax), 0, wxALL, 5);
    modesRow->Add(refBox, 0, wxALL, 5);

    auto* sensBox = GroupBox(parent, "Sens", 10, wxVERTICAL);
    sensBox->Add(Combo(parent, ID_SENS + s, kWindowComboSize, kSensChoices), 0, wxALL, 5);
    modesRow->Add(sensBox, 0, wxALL, 5);
    rechargeBox->Add(modesRow, 0, 0, 0);

    return rechargeBox;
}

wxSizer* MakeSensorColumn(wxWindow* parent, int s)
{
    auto* sensorColumn = new wxBoxSizer(wxVERTICAL);
    auto* sensorBox = GroupBox(parent, kSensorCaptions[s], 12, wxVERTICAL);
    sensorBox->Add(MakeReadoutGroup(parent, s), 0, wxALL, 5);
    sensorColumn->Add(sensorBox, 0, wxEXPAND | wxALL, 5);
    // A sibling of the sensor's group, not inside it.
    sensorColumn->Add(MakeRechargeControlGroup(parent, s), 0, wxEXPAND | wxALL, 5);
    return sensorColumn;
}

wxButton* SettingsButton(wxWindow* parent, int id, const char* label, const char* toolTip,
                         const wxSize& size = kSettingsButtonSize)
{
    auto* button = layout::New<wxButton>(parent, id, Tr(label), wxDefaultPosition, size);
    button->SetFont(Swiss(10));
    button->SetToolTip(Tr(toolTip));
    return button;
}

wxCheckBox* CheckedBox(wxWindow* parent, int id, const char* label, const wxSize& size)
{
    auto* box = layout::New<wxCheckBox>(parent, id, Tr(label), wxDefaultPosition, size);
    box->SetFont(Swiss(10));
    box->SetValue(true);
    return box;
}

wxSizer* MakeApplyConfigGroup(wxWindow* parent)
{
    auto* applyBox = GroupBox(parent, "Apply config", 10, wxVERTICAL);
    auto* sync = layout::New<wxCheckBox>(parent, ID_SYNC_CONFIG, Tr("Sync. config."));
    sync->SetToolTip(Tr("Configuration of the displayed socket are applied to all the sockets in the system"));
    applyBox->Add(sync, 0, wxALL, 5);

    auto* targetRow = new wxBoxSizer(wxHORIZONTAL);
    targetRow->Add(SettingsButton(parent, ID_AUTO_TARGET, "Auto target",
                                  "Generates a proper Target and Threshold values for each sensor in the "
                                  "system based on the current Reference readouts"),
                   0, wxALL, 5);
    targetRow->Add(SettingsButton(parent, ID_SET_TO_ZERO, "Set to Zero",
                                  "Resets the TID to zero, based on the current readout"),
                   0, wxALL, 5);
    applyBox->Add(targetRow, 0, 0, 0);

    auto* chargeRow = new wxBoxSizer(wxHORIZONTAL);
    chargeRow->Add(SettingsButton(parent, ID_CHARGE_ALL, "Charge all",
                                  "Configure each sensor so it triggers an automatic recharge to Target "
                                  "value if Sensor readout is below Threshold"),
                   0, wxALL, 5);
    chargeRow->Add(SettingsButton(parent, ID_FORCE_ALL, "Force all",
                                  "Configure each sensor so it triggers an automatic recharge to Target "
                                  "value. Threshold set right below Target"),
                   0, wxALL, 5);
    applyBox->Add(chargeRow, 0, 0, 0);
    return applyBox;
}

wxSizer* MakePlotWindowsGroup(wxWindow* parent)
{
    auto* plotBox = GroupBox(parent, "Plot windows", 10, wxVERTICAL);
    auto* showRow = new wxBoxSizer(wxHORIZONTAL);
    showRow->Add(CheckedBox(parent, ID_SHOW_PLOT1, "Show Plot 1", kSettingsButtonSize), 0, wxALL, 5);
    showRow->Add(CheckedBox(parent, ID_SHOW_PLOT2, "Show Plot 2", kSettingsButtonSize), 0, wxALL, 5);
    plotBox->Add(showRow, 0, 0, 0);
    plotBox->Add(SettingsButton(parent, ID_CLEAR_PLOTS, "Clear Plots", "Clear data plots", wxDefaultSize), 0,
                 wxALL, 5);
    return plotBox;
}

wxSizer* MakeFileLoggingGroup(wxWindow* parent)
{
    auto* loggingBox = GroupBox(parent, "File logging", 10, wxHORIZONTAL);
    auto* loggingColumn = new wxBoxSizer(wxVERTICAL);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(Caption(parent, ID_CAPTION, "Log file", Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* fileText = layout::New<wxTextCtrl>(parent, ID_LOG_FILE_TEXT, Tr("KRV"), wxDefaultPosition, kLogFileTextSize, 0);
    fileText->Enable(false);
    fileRow->Add(fileText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    loggingColumn->Add(fileRow, 0, 0, 0);
    auto* logToFile = CheckedBox(parent, ID_LOG_TO_FILE, "Log to file", kLogToFileSize);
    logToFile->Enable(false);
    loggingColumn->Add(logToFile, 0, wxALL, 5);
    loggingBox->Add(loggingColumn, 0, 0, 0);
    return loggingBox;
}

wxSizer* MakeSystemSettingsGroup(wxWindow* parent)
{
    auto* systemBox = GroupBox(parent, "System settings", 10, wxHORIZONTAL);

    auto* clockColumn = new wxBoxSizer(wxVERTICAL);
    auto* clockBox = GroupBox(parent, "System CLK", 10, wxHORIZONTAL);
    clockBox->Add(layout::New<wxTextCtrl>(parent, ID_SYSTEM_CLK_TEXT, Tr("32.768"), wxDefaultPosition, kClockTextSize,
                                 wxTE_PROCESS_ENTER),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    clockBox->Add(Caption(parent, ID_CAPTION, "KHz", Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    clockColumn->Add(clockBox, 0, wxALL, 5);
    auto* gateBox = GroupBox(parent, "Gate time", 10, wxHORIZONTAL);
    gateBox->Add(layout::New<wxSpinCtrl>(parent, ID_GATE_TIME_SPIN, "250", wxDefaultPosition, kGateSpinSize, 0,
                                kGateMinMs, kGateMaxMs, kGateInitialMs),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    gateBox->Add(Caption(parent, ID_CAPTION, "ms", Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    clockColumn->Add(gateBox, 0, wxALL, 5);
    systemBox->Add(clockColumn, 0, 0, 0);

    auto* speedColumn = new wxBoxSizer(wxVERTICAL);
    auto* speedBox = GroupBox(parent, "Log speed", 10, wxVERTICAL);
    auto* periodRow = new wxBoxSizer(wxHORIZONTAL);
    auto* period = layout::New<wxTextCtrl>(parent, ID_LOG_SPEED_TEXT, Tr("2500"), wxDefaultPosition, kPeriodTextSize,
                                  wxTE_PROCESS_ENTER);
    period->Enable(false);
    periodRow->Add(period, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    periodRow->Add(Caption(parent, ID_CAPTION, "ms", Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    speedBox->Add(periodRow, 0, 0, 0);
    auto* autoPeriod = layout::New<wxCheckBox>(parent, ID_LOG_SPEED_AUTO, Tr("Auto"));
    autoPeriod->SetValue(true);
    speedBox->Add(autoPeriod, 0, wxALL, 5);
    speedColumn->Add(speedBox, 0, wxALL, 5);
    systemBox->Add(speedColumn, 0, 0, 0);

    return systemBox;
}

wxSizer* MakeSettingsColumn(wxWindow* parent)
{
    auto* settingsColumn = new wxBoxSizer(wxVERTICAL);
    settingsColumn->Add(MakeApplyConfigGroup(parent), 0, wxEXPAND | wxALL, 5);
    settingsColumn->Add(MakePlotWindowsGroup(parent), 0, wxEXPAND | wxALL, 5);
    settingsColumn->Add(MakeFileLoggingGroup(parent), 0, wxEXPAND | wxALL, 5);
    settingsColumn->Add(MakeSystemSettingsGroup(parent), 0, wxEXPAND | wxALL, 5);
    return settingsColumn;
}

} // namespace

wxSizer* CreateDashboardPage(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columnsRow = new wxBoxSizer(wxHORIZONTAL);
    for (int s = 0; s < kSensorCount; ++s)
        columnsRow->Add(MakeSensorColumn(parent, s), 0, wxEXPAND, 0);
    columnsRow->Add(MakeSettingsColumn(parent), 0, wxEXPAND | wxBOTTOM, 5);
    top->Add(columnsRow, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    return InstallLayout(parent, top, callFit, setSizer);
}
