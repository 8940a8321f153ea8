/*
 * Builds the content of secondary windows. The data matrix is a report list control. Procedure
 * selection is a single-column radio box of the numbered procedures plus an OK button. Population
 * selection is an empty vertical sizer. Each builder passes its sizer to InstallLayout with the
 * caller's callFit and setSizer flags.
 */
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>

using namespace layout;

namespace {

const wxSize kDataMatrixSize(750, 650);
const wxSize kProcedureRadioSize(400, 250);

// Item i is procedure number i.
const char* const kProcedures[] = {
    "0- SN Zapping (no loggea)",
    "1- Primera recarga",
    "2- Caracterización en temperatura",
    "3- Caracterización en radiacion (PREVIO)",
    "4- Caracterización en radiación (POST)",
    "5- Preventa",
    "6- Medidas Labo",
};

} // namespace

wxSizer* CreateDataMatrixContent(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // No columns are inserted here, and a report-mode list can show items only in the columns it
    // has.
    auto* list = new wxListCtrl(parent, ID_DATA_MATRIX_LIST, wxDefaultPosition, kDataMatrixSize,
                                wxLC_REPORT | wxBORDER_SUNKEN);
    list->SetFont(Modern(12, wxFONTWEIGHT_NORMAL));
    top->Add(list, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return InstallLayout(parent, top, callFit, setSizer);
}

wxSizer* CreateProcedureSelectionContent(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    wxArrayString items;
    // Items are added in table order and none is skipped, so the selection index matches the
    // number that starts the chosen text.
    for (const char* procedure : kProcedures)
        items.Add(Tr(procedure));
    // A major dimension of 1 with wxRA_SPECIFY_COLS gives one column of seven rows. The title is
    // translated like the items.
    auto* procedures = layout::New<wxRadioBox>(parent, ID_PROCEDURE_RADIO, Tr("Selección de procedimiento"),
                                      wxDefaultPosition, kProcedureRadioSize, items, 1, wxRA_SPECIFY_COLS);
    procedures->SetFont(Swiss(12));
    top->Add(procedures, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The OK button keeps its best size and is centred under the radio box.
    top->Add(layout::New<wxButton>(parent, ID_PROCEDURE_OK, Tr("OK")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return InstallLayout(parent, top, callFit, setSizer);
}

wxSizer* CreatePopulationSelectionContent(wxWindow* parent, bool callFit, bool setSizer)
{
    // The population builder installs the real content on the same window later.
    return InstallLayout(parent, new wxBoxSizer(wxVERTICAL), callFit, setSizer);
}
