#include "common/SensorRecord.h"
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

using namespace layout;

namespace {

const char* const kGroupCaptions[kSensorCount] = {"Configuration Sensor 1", "Configuration Sensor 2"};

const ConfigBit kColumn1[] = {
    {ID_KRV21A_E9S,    "E9S"},
    {ID_KRV21A_SNRF,   "SNRF"},
    {ID_KRV21A_NEIDCM, "NEIDCM"},
    {ID_KRV21A_ENOSC,  "ENOSC"},
    {ID_KRV21A_NELF,   "NELF"},
    {ID_KRV21A_ENTEMP, "ENTEMP"},
    {ID_KRV21A_NEBUF,  "NEBUF"},
    {ID_KRV21A_NASNR,  "NASNR"},
};
const ConfigBit kColumn2[] = {
    {ID_KRV21A_EDIRT,  "EDIRT/ EFCH"},
    {ID_KRV21A_LOWN,   "LOWN"},
    {ID_KRV21A_DANFG,  "DANFG"},
    {ID_KRV21A_CHFILT, "CHFILT"},
    {ID_KRV21A_MINTOC, "MINTOC"},
    {ID_KRV21A_STD,    "STD"},
    {ID_KRV21A_NEN3V,  "NEN3V"},
};
const ConfigBit kColumn3[] = {
    {ID_KRV21A_SWSNRF,  "SWSNRF"},
    {ID_KRV21A_ENITEST, "ENITEST"},
    {ID_KRV21A_TZAP,    "TZAP"},
    {ID_KRV21A_TCNT,    "TCNT"},
};
const char* const kOutputModeChoices[] = {"Recharge in process", "Measurent ready"};
const wxSize kOutputModeSize(120, -1);

wxSizer* MakeSensorGroup(wxWindow* parent, int s)
{
    auto* sensorBox = GroupBox(parent, kGroupCaptions[s], 12, wxHORIZONTAL);
    auto* columnsRow = new wxBoxSizer(wxHORIZONTAL);

    auto* column1 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column1, kColumn1, s);
    columnsRow->Add(column1, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column2 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column2, kColumn2, s);
    column2->Add(Combo(parent, ID_KRV21A_OUTPUT_MODE + s, kOutputModeSize, kOutputModeChoices), 0,
                 wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    columnsRow->Add(column2, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column3 = new wxBoxSizer(wxVERTICAL);
    AddConfigBits(parent, column3, kColumn3, s);
    columnsRow->Add(column3, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    sensorBox->Add(columnsRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    return sensorBox;
}

} // namespace

wxSizer* CreateKRV21AConfigPage(wxWindow* parent, bool callFit, bool setSizer)
{
    return ChipConfigPage(parent, callFit, setSizer, MakeSensorGroup);
}
