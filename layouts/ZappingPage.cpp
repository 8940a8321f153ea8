#include "layouts/Layouts.h"

#include <wx/sizer.h>

wxSizer* CreateZappingPage(wxWindow* parent, bool callFit, bool setSizer)
{
    return InstallLayout(parent, new wxBoxSizer(wxVERTICAL), callFit, setSizer);
}
