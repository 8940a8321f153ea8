#include "frame/PlotFrame.h"

#include <wx/checkbox.h>

#include "frame/MainFrame.h"
#include "frame/OnScreen.h"

wxBEGIN_EVENT_TABLE(cPlotFrame, wxFrame)
    EVT_CLOSE(cPlotFrame::OnClose)
wxEND_EVENT_TABLE()

cPlotFrame::cPlotFrame(wxWindow* owner, int showBoxId, const wxString& title,
                       const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(owner, wxID_ANY, title, pos, size, style, "frame"),
      m_showBoxId(showBoxId)
{
}

bool cPlotFrame::Show(bool show)
{
    const bool changed = wxFrame::Show(show);
    if (show)
        OpenAsGivenOnceFramed(this);
    return changed;
}

wxVisualAttributes cPlotFrame::GetDefaultAttributes() const
{
    if (!m_defaultAttributes)
        m_defaultAttributes = wxFrame::GetDefaultAttributes();
    return *m_defaultAttributes;
}

// The frame has no close box, but a window manager still offers to close it
// (Alt+F4, a taskbar menu). The main frame keeps drawing into it on every tick,
// so it only goes away together with the main frame; any other close request
// hides it, and its "Show Plot" box follows so one click brings it back.
void cPlotFrame::OnClose(wxCloseEvent& event)
{
    wxWindow* owner = GetParent();
    if (!owner || owner->IsBeingDeleted()) {
        event.Skip();
        return;
    }
    if (event.CanVeto())
        event.Veto();
    Hide();
    if (auto* box = dynamic_cast<wxCheckBox*>(cMainFrame::FindInWindowTree(owner, m_showBoxId)))
        box->SetValue(false);
}
