// Layout functions: each builds one window's or page's controls into `parent`,
// returns the top sizer, and with setSizer installs it (with callFit also the
// parent's size hints). They keep no pointer to anything they create.
#pragma once

#include <cstddef>
#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/window.h>

wxSizer* CreateMainPanel(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateDashboardPage(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateKRV21AConfigPage(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateKRV31AConfigPage(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateQLMConfigPage(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateZappingPage(wxWindow* parent, bool callFit, bool setSizer);
// The window shown while another station holds the serial-number `file`.
wxSizer* CreateLockWaitContent(wxWindow* parent, const wxString& file, bool callFit, bool setSizer);
wxSizer* CreateCompensationPage(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreatePX4410Page(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateDataMatrixContent(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreateProcedureSelectionContent(wxWindow* parent, bool callFit, bool setSizer);
wxSizer* CreatePopulationSelectionContent(wxWindow* parent, bool callFit, bool setSizer);
wxMenuBar* CreateMenuBar();

wxBitmap GetLogoBitmap(size_t index);

// Installs `top` into `parent` as the layout-function flags say; returns `top`.
wxSizer* InstallLayout(wxWindow* parent, wxSizer* top, bool callFit, bool setSizer);
