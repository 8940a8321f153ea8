/*
 * Builds the PX4410 page: two group boxes side by side, CONFIG and CHARGE. CONFIG holds mode check
 * boxes, a window time combo and spin controls for the TKR and TK fields. CHARGE holds more check
 * boxes and field spins plus two start buttons. Each field's spin control is bounded from 0 to the
 * maximum passed to FieldGroup. CreatePX4410Page centres the row of groups and hands it to
 * InstallLayout with the caller's flags.
 */
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>

using namespace layout;

namespace {

// Eight entries, in this order, so the combo's selection index runs from 0 to 7 over them.
const char* const kWindowTimeChoices[] = {"1s",     "0.5s",    "0.25s",    "0.125s",
                                          "0.625s", "0.3125s", "0.15625s", "0.78125s"};
const wxSize kWindowTimeSize(65, -1);
const wxSize kFieldSpinSize(50, -1);

// The label is translated, while the IDs stay those from Ids.h.
wxCheckBox* Check(wxWindow* parent, int id, const char* label)
{
    return layout::New<wxCheckBox>(parent, id, Tr(label));
}

// A small bold group holding the spin control of one register field.
wxSizer* FieldGroup(wxWindow* parent, const char* caption, int id, int max)
{
    auto* group = GroupBox(parent, caption, 10, wxVERTICAL);
    // Arguments after the size are style 0, minimum 0, maximum `max` and initial value 0, matching
    // the "0" text. For example, TK passes 63, so it accepts 0 to 63.
    group->Add(layout::New<wxSpinCtrl>(parent, id, "0", wxDefaultPosition, kFieldSpinSize, 0, 0, max, 0));
    return group;
}

wxSizer* MakeConfigGroup(wxWindow* parent)
{
    auto* configBox = GroupBox(parent, "CONFIG", 12, wxHORIZONTAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* modeColumn = new wxBoxSizer(wxVERTICAL);
    modeColumn->Add(Check(parent, ID_PX4410_E16N1, "E16N1"));
    modeColumn->Add(Check(parent, ID_PX4410_EGLOB, "EGLOB"));
    modeColumn->Add(Check(parent, ID_PX4410_NSTBY, "NSTBY"));
    modeColumn->Add(Combo(parent, ID_PX4410_WINDOW_TIME, kWindowTimeSize, kWindowTimeChoices));
    columns->Add(modeColumn);

    auto* clockColumn = new wxBoxSizer(wxVERTICAL);
    // TKR accepts 0 to 3 and TK accepts 0 to 63.
    clockColumn->Add(FieldGroup(parent, "TKR", ID_PX4410_TKR, 3));
    clockColumn->Add(FieldGroup(parent, "TK", ID_PX4410_TK, 63));
    columns->Add(clockColumn);

    configBox->Add(columns);
    return configBox;
}

wxSizer* MakeChargeGroup(wxWindow* parent)
{
    auto* chargeBox = GroupBox(parent, "CHARGE", 12, wxHORIZONTAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* fieldsRow = new wxBoxSizer(wxHORIZONTAL);
    auto* fieldsColumn = new wxBoxSizer(wxVERTICAL);
    fieldsColumn->Add(Check(parent, ID_PX4410_ROWHNL, "ROWHNL"));
    // ECOL accepts 0 to 15 and EGRP accepts 0 to 3.
    fieldsColumn->Add(FieldGroup(parent, "ECOL", ID_PX4410_ECOL, 15));
    fieldsColumn->Add(FieldGroup(parent, "EGRP", ID_PX4410_EGRP, 3));
    fieldsRow->Add(fieldsColumn);
    columns->Add(fieldsRow);

    auto* startRow = new wxBoxSizer(wxHORIZONTAL);
    auto* startColumn = new wxBoxSizer(wxVERTICAL);
    startColumn->Add(Check(parent, ID_PX4410_ENVB, "ENVB"));
    // Both start buttons keep their best size, since no size is given.
    startColumn->Add(layout::New<wxButton>(parent, ID_PX4410_START_1_TO_15, Tr("START 1..15")));
    startColumn->Add(layout::New<wxButton>(parent, ID_PX4410_START_0, Tr("START 0")));
    startRow->Add(startColumn);
    columns->Add(startRow);

    chargeBox->Add(columns);
    return chargeBox;
}

} // namespace

wxSizer* CreatePX4410Page(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* groupsRow = new wxBoxSizer(wxHORIZONTAL);
    groupsRow->Add(MakeConfigGroup(parent));
    groupsRow->Add(MakeChargeGroup(parent));
    // The two groups keep their own sizes, and only the row as a whole is centred, with a 5 px
    // border.
    top->Add(groupsRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return InstallLayout(parent, top, callFit, setSizer);
}
