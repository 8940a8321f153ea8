// Pages whose controls come later: each installs an empty vertical sizer so the
// notebook keeps its seven tabs in their places.
#include "layouts/Layouts.h"

namespace {

wxSizer* EmptyPage(wxWindow* parent, bool callFit, bool setSizer)
{
    return InstallLayout(parent, new wxBoxSizer(wxVERTICAL), callFit, setSizer);
}

} // namespace

wxSizer* CreateQLMConfigPage(wxWindow* parent, bool callFit, bool setSizer)
{
    return EmptyPage(parent, callFit, setSizer);
}

wxSizer* CreateZappingPage(wxWindow* parent, bool callFit, bool setSizer)
{
    return EmptyPage(parent, callFit, setSizer);
}

wxSizer* CreatePX4410Page(wxWindow* parent, bool callFit, bool setSizer)
{
    return EmptyPage(parent, callFit, setSizer);
}
