#include "common/SensorRecord.h"
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/spinctrl.h>

using namespace layout;

namespace {

const char* const kGroupCaptions[kSensorCount] = {"Configuration Sensor 1", "Configuration Sensor 2"};

const ConfigBit kColumn1[] = {
    {ID_KRV31A_E9S,    "E9S"},
    {ID_KRV31A_SNRF,   "SNRF"},
    {ID_KRV31A_NEIDCM, "NEIDCM"},
    {ID_KRV31A_ENOSC,  "ENOSC"},
    {ID_KRV31A_NELF,   "NELF"},
    {ID_KRV31A_ENTEMP, "ENTEMP"},
    {ID_KRV31A_NEBUF,  "NEBUF"},
    {ID_KRV31A_NASNR,  "NASNR"},
};
const ConfigBit kColumn2[] = {
    {ID_KRV31A_EDIRT,  "EDIRT"},
    {ID_KRV31A_LOWN,   "LOWN"},
    {ID_KRV31A_MINTOC, "MINTOC"},
    {ID_KRV31A_E2V,    "E2V"},
    {ID_KRV31A_ENMC,   "ENMC"},
    {ID_KRV31A_EAWR,   "EAWR"},
    {ID_KRV31A_EVBCHP, "EVBCHP"},
    {ID_KRV31A_NCHP,   "NCHP", "0-> Recharge by charge pump, 1 -> Recharge by VB"},
    {ID_KRV31A_ENDCH,  "ENDCH"},
    {ID_KRV31A_FCH,    "FCH"},
    {ID_KRV31A_EPWR,   "EPWR"},
};
const wxSize kSetSpinSize(50, -1);
constexpr int kSetMax = 7;

wxSizer* MakeSensorGroup(wxWindow* parent, int s)
{
    auto* sensorBox = GroupBox(parent, kGroupCaptions[s], 12, wxHORIZONTAL);
    auto* columnsRow = new wxBoxSizer(wxHORIZONTAL);

    auto* column1 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column1, kColumn1, s);
    auto* setBox = GroupBox(parent, "SET", 10, wxVERTICAL);
    setBox->Add(layout::New<wxSpinCtrl>(parent, ID_KRV31A_SET + s, "0", wxDefaultPosition, kSetSpinSize, 0, 0, kSetMax, 0),
                0, wxALIGN_CENTER_HORIZONTAL | wxRIGHT, 5);
    column1->Add(setBox);
    columnsRow->Add(column1, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column2 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column2, kColumn2, s);
    columnsRow->Add(column2, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // No bit of this chip sits in the third column; it stays, empty, like the others.
    auto* column3 = new wxBoxSizer(wxVERTICAL);
    columnsRow->Add(column3, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    sensorBox->Add(columnsRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    return sensorBox;
}

} // namespace

wxSizer* CreateKRV31AConfigPage(wxWindow* parent, bool callFit, bool setSizer)
{
    return ChipConfigPage(parent, callFit, setSizer, MakeSensorGroup);
}
