// TEMPORARY until the layouts land.
#include "layouts/Layouts.h"
#include "layouts/Ids.h"
#include <wx/notebook.h>
#include <wx/wx.h>
#include <wx/spinctrl.h>
// Returns `top` in every case. Only with setSizer does the window take the sizer as its own, and
// only then can callFit make the window's least and initial size follow the sizer. With setSizer
// false, the caller must place or free the sizer itself.
wxSizer* InstallLayout(wxWindow* p, wxSizer* top, bool callFit, bool setSizer) {
    if (setSizer) { p->SetSizer(top); if (callFit) top->SetSizeHints(p); }
    return top;
}
// Each builder this macro defines installs an empty vertical box sizer. The window then shows
// nothing but keeps the same callFit/setSizer contract as the full page builders.
#define EMPTY_PAGE(F) wxSizer* F(wxWindow* p, bool f, bool s) { return InstallLayout(p, new wxBoxSizer(wxVERTICAL), f, s); }
EMPTY_PAGE(CreateDashboardPage) EMPTY_PAGE(CreateKRV21AConfigPage) EMPTY_PAGE(CreateKRV31AConfigPage)
EMPTY_PAGE(CreateQLMConfigPage) EMPTY_PAGE(CreateZappingPage) EMPTY_PAGE(CreateCompensationPage)
EMPTY_PAGE(CreatePX4410Page) EMPTY_PAGE(CreateDataMatrixContent) EMPTY_PAGE(CreateProcedureSelectionContent)
EMPTY_PAGE(CreatePopulationSelectionContent)
wxSizer* CreateMainPanel(wxWindow* p, bool f, bool s) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(p, ID_VERSION_LABEL, "Version 0.2 Nov 2016"));
    top->Add(new wxButton(p, ID_START_READING, "START READING"));
    top->Add(new wxStaticText(p, ID_BOARD_STATUS_LABEL, "Board disconnected"));
    top->Add(new wxButton(p, ID_RECONNECT, "Reconnect"));
    top->Add(new wxCheckBox(p, ID_LOG_TO_FILE, "Log to file"));
    top->Add(new wxStaticText(p, ID_SPI_STATUS_LABEL, "SPI communication OK"));
    // The notebook gets no pages here, so any tab index a caller uses has nothing behind it.
    auto* nb = new wxNotebook(p, ID_NOTEBOOK, wxDefaultPosition, wxSize(800, 490));
    top->Add(nb);
    return InstallLayout(p, top, f, s);
}
// Every index yields wxNullBitmap, so a caller must cope with an invalid bitmap.
wxBitmap GetLogoBitmap(size_t) { return wxNullBitmap; }
