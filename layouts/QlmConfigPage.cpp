/*
 * Builds the QLM configuration page. ChipConfigPage receives MakeSensorGroup as the builder of a
 * sensor group. Each group holds two columns of configuration bits plus a REF spin control bounded
 * from 0 to kRefMax. The sizer comes back uninstalled, so a caption can be appended before the
 * caller's flags apply.
 */
#include "common/SensorRecord.h"
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/spinctrl.h>

using namespace layout;

namespace {

// This page titles its groups by sensor index, unlike the other pages.
const char* const kGroupCaptions[kSensorCount] = {"Sensor 0", "Sensor 1"};

// AddConfigBits also receives the sensor index, so one table serves both sensors.
const ConfigBit kColumn1[] = {
    {ID_QLM_E9S,    "E9S"},
    {ID_QLM_SNRF,   "SNRF"},
    {ID_QLM_NEIDCM, "NEIDCM"},
    {ID_QLM_ENOSC,  "ENOSC"},
    {ID_QLM_NELF,   "NELF"},
    {ID_QLM_ENTEMP, "ENTEMP"},
    {ID_QLM_NEBUF,  "NEBUF"},
    {ID_QLM_NASNR,  "NASNR"},
};
const ConfigBit kColumn2[] = {
    {ID_QLM_EBWR, "EBWR"},
    {ID_QLM_SWSR, "SWSR"},
};
const wxSize kRefSpinSize(50, -1);
constexpr int kRefMax = 1023;

// `s` indexes kGroupCaptions, so it must be below kSensorCount. It also offsets control IDs:
// sensor 1's REF spin gets ID_QLM_REF + 1, so the ID after ID_QLM_REF must stay free for it.
wxSizer* MakeSensorGroup(wxWindow* parent, int s)
{
    auto* sensorBox = GroupBox(parent, kGroupCaptions[s], 12, wxHORIZONTAL);
    auto* columnsRow = new wxBoxSizer(wxHORIZONTAL);

    auto* column1 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column1, kColumn1, s);
    columnsRow->Add(column1, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column2 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column2, kColumn2, s);
    auto* refBox = GroupBox(parent, "REF", 10, wxVERTICAL);
    // The spin range is 0 to 1023, starting at 0.
    refBox->Add(layout::New<wxSpinCtrl>(parent, ID_QLM_REF + s, "0", wxDefaultPosition, kRefSpinSize, 0, 0, kRefMax, 0),
                0, wxALIGN_CENTER_HORIZONTAL | wxRIGHT, 5);
    column2->Add(refBox, 0, wxTOP, 5);
    columnsRow->Add(column2, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    sensorBox->Add(columnsRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    return sensorBox;
}

} // namespace

wxSizer* CreateQLMConfigPage(wxWindow* parent, bool callFit, bool setSizer)
{
    // Passing false, false leaves the sizer uninstalled. If it were set and fitted here, the size
    // hints would miss the caption added next.
    wxSizer* top = ChipConfigPage(parent, false, false, MakeSensorGroup);
    top->Add(Caption(parent, ID_CAPTION, "QLM AUN NO LISTO!!!!!!!!", Swiss(12)), 0,
             wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return InstallLayout(parent, top, callFit, setSizer);
}
