/*
 * Builds the compensation page: one column per sensor, side by side, with a load-from-file button
 * in a row below them. Each column stacks three groups: compensation (a lookup-table text, an
 * enable box, a mode combo, linear a and b fields, sensitivity and zero offset), averaging (an
 * enable box and a window spin) and thermometer (an enable box and an offset spin). Every
 * per-sensor control takes its base ID plus the sensor index s, so sensor 2's controls sit one
 * above sensor 1's. The finished sizer goes to InstallLayout with the caller's callFit and
 * setSizer choices.
 */
#include "common/SensorRecord.h"
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

using namespace layout;

namespace {

// Indexed by sensor; each array must hold one caption per sensor.
const char* const kCompensationCaptions[kSensorCount] = {"Compensation Sensor 1", "Compensation Sensor 2"};
const char* const kAveragingCaptions[kSensorCount] = {"Averaging Sensor 1", "Averaging Sensor 2"};
const char* const kThermometerCaptions[kSensorCount] = {"Thermometer Sensor 1", "Thermometer Sensor 2"};
// Sensor 2's compensation group fills its column; Sensor 1's keeps its own width.
const int kCompensationGroupFlags[kSensorCount] = {
    wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT,
    wxEXPAND | wxLEFT | wxRIGHT,
};
// The order of these entries decides the selection index the mode combo reports.
const char* const kModeChoices[] = {"Linear", "Lookup table"};

// Sizes are in pixels; a height of -1 leaves that dimension to the toolkit's default.
const wxSize kLutTextSize(100, 180);
const wxSize kModeComboSize(160, -1);
const wxSize kValueTextSize(80, -1);
const wxSize kSpinSize(50, -1);
const wxSize kLoadButtonSize(200, -1);

// The spin text arguments repeat these initial values; each initial value lies inside its range.
constexpr int kSensitivityMin = 1;
constexpr int kSensitivityMax = 1000;
constexpr int kSensitivityInitial = 300;
constexpr int kAverageWindowMin = 1;
constexpr int kAverageWindowMax = 255;
constexpr int kAverageWindowInitial = 50;
// A file may hold a negative offset; the spin reaches as far below zero as above,
// or loading it would clamp the calibration and the next refresh would keep the clamp.
constexpr int kThermometerOffsetMin = -128;
// Offsets range over -128..128, so an offset of -40 read from a file fits without clamping.
constexpr int kThermometerOffsetMax = 128;
constexpr int kThermometerOffsetInitial = 0;

// A field with its caption to the right, both centred.
wxSizer* FieldRow(wxWindow* parent, wxWindow* field, const char* caption)
{
    // Field first, caption to its right, with a 5-pixel border around each.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(Caption(parent, ID_CAPTION, caption, Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return row;
}

wxTextCtrl* ValueText(wxWindow* parent, int id, const char* text)
{
    // wxTE_PROCESS_ENTER lets the field itself receive Enter instead of passing it on to the
    // window's default button.
    return layout::New<wxTextCtrl>(parent, id, Tr(text), wxDefaultPosition, kValueTextSize, wxTE_PROCESS_ENTER);
}

wxSpinCtrl* Spin(wxWindow* parent, int id, const char* text, int min, int max, int initial)
{
    // The spin takes both its text and its numeric initial value; style 0 adds no spin-specific
    // flags.
    return layout::New<wxSpinCtrl>(parent, id, text, wxDefaultPosition, kSpinSize, 0, min, max, initial);
}

wxSizer* MakeCompensationGroup(wxWindow* parent, int s)
{
    auto* compensationBox = GroupBox(parent, kCompensationCaptions[s], 12, wxHORIZONTAL);

    auto* lutBox = GroupBox(parent, "L.U.T.", 10, wxVERTICAL);
    // The default lookup table holds two comma-separated values.
    lutBox->Add(layout::New<wxTextCtrl>(parent, ID_LUT_TEXT + s, Tr("40000,50000"), wxDefaultPosition, kLutTextSize,
                               wxTE_MULTILINE),
                0, wxALL, 5);
    // The lookup-table box sits left of the settings column and lines up with the bottom of the
    // group.
    compensationBox->Add(lutBox, 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 5);

    auto* settingsColumn = new wxBoxSizer(wxVERTICAL);
    settingsColumn->Add(layout::New<wxCheckBox>(parent, ID_COMPENSATION + s, Tr("Enable Compensation")), 0, wxALL, 5);
    settingsColumn->Add(Combo(parent, ID_COMPENSATION_MODE + s, kModeComboSize, kModeChoices), 0, wxALL, 5);

    auto* linearBox = GroupBox(parent, "Linear compensation", 10, wxVERTICAL);
    // The formula caption has its own ID per sensor, unlike the shared ID_CAPTION used for field
    // captions, so it can be found and relabelled later.
    linearBox->Add(Caption(parent, ID_FORMULA_LABEL + s, "y = a x + b", Swiss(10)), 0, wxALL, 5);
    linearBox->Add(FieldRow(parent, ValueText(parent, ID_LINEAR_A + s, "1"), "a"), 0, 0, 0);
    linearBox->Add(FieldRow(parent, ValueText(parent, ID_LINEAR_B + s, "0"), "b"), 0, 0, 0);
    settingsColumn->Add(linearBox, 0, wxEXPAND | wxALL, 5);

    settingsColumn->Add(FieldRow(parent,
                                 Spin(parent, ID_SENSITIVITY + s, "300", kSensitivityMin, kSensitivityMax,
                                      kSensitivityInitial),
                                 "Sensitivity (Hz/rad)"),
                        0, 0, 0);
    // Zero-offset value for sensor s, entered as text.
    settingsColumn->Add(FieldRow(parent, ValueText(parent, ID_ZERO_OFFSET + s, "0"), "Set to Zero"), 0, 0, 0);
    compensationBox->Add(settingsColumn, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);

    return compensationBox;
}

wxSizer* MakeAveragingGroup(wxWindow* parent, int s)
{
    auto* averagingBox = GroupBox(parent, kAveragingCaptions[s], 12, wxHORIZONTAL);
    auto* averagingColumn = new wxBoxSizer(wxVERTICAL);
    averagingColumn->Add(layout::New<wxCheckBox>(parent, ID_AVERAGING + s, Tr("Enable Averaging")), 0, wxALL, 5);
    averagingColumn->Add(FieldRow(parent,
                                  Spin(parent, ID_AVERAGE_WINDOW + s, "50", kAverageWindowMin,
                                       kAverageWindowMax, kAverageWindowInitial),
                                  "Average window    "),
                         0, 0, 0);
    averagingBox->Add(averagingColumn, 0, 0, 0);
    return averagingBox;
}

wxSizer* MakeThermometerGroup(wxWindow* parent, int s)
{
    auto* thermometerBox = GroupBox(parent, kThermometerCaptions[s], 12, wxVERTICAL);
    thermometerBox->Add(layout::New<wxCheckBox>(parent, ID_THERMOMETER + s, Tr("Enable Compensation")), 0, wxALL, 5);
    thermometerBox->Add(FieldRow(parent,
                                 Spin(parent, ID_THERMOMETER_OFFSET + s, "0", kThermometerOffsetMin,
                                      kThermometerOffsetMax, kThermometerOffsetInitial),
                                 "Thermometer offset  "),
                        0, 0, 0);
    return thermometerBox;
}

wxSizer* MakeSensorColumn(wxWindow* parent, int s)
{
    auto* sensorColumn = new wxBoxSizer(wxVERTICAL);
    // Only the compensation group takes per-sensor flags; the averaging and thermometer groups
    // always expand across the column.
    sensorColumn->Add(MakeCompensationGroup(parent, s), 0, kCompensationGroupFlags[s], 5);
    sensorColumn->Add(MakeAveragingGroup(parent, s), 0, wxEXPAND | wxALL, 5);
    sensorColumn->Add(MakeThermometerGroup(parent, s), 0, wxEXPAND | wxALL, 5);
    return sensorColumn;
}

} // namespace

wxSizer* CreateCompensationPage(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* columnsRow = new wxBoxSizer(wxHORIZONTAL);
    // Each sensor column is centred vertically within the shared row.
    for (int s = 0; s < kSensorCount; ++s)
        columnsRow->Add(MakeSensorColumn(parent, s), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    top->Add(columnsRow, 0, wxALIGN_CENTER_HORIZONTAL, 5);

    auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    // The load button sits in its own column in the bottom row, below both sensor columns.
    buttonColumn->Add(layout::New<wxButton>(parent, ID_LOAD_COMPENSATION_FILE, Tr("Load compensation data from file"),
                                   wxDefaultPosition, kLoadButtonSize),
                      0, wxALL, 5);
    bottomRow->Add(buttonColumn, 0, 0, 0);
    top->Add(bottomRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // The finished top sizer goes to InstallLayout together with the caller's callFit and setSizer
    // flags.
    return InstallLayout(parent, top, callFit, setSizer);
}
