// The frame of a plot window. It lives as long as the main frame: the reading
// ticks draw into it whether it is shown or not.
#pragma once

#include <wx/frame.h>

class cPlotFrame : public wxFrame {
public:
    // `showBoxId` is the dashboard box that shows and hides this window.
    cPlotFrame(wxWindow* owner, int showBoxId, const wxString& title, const wxPoint& pos,
               const wxSize& size, long style);

private:
    void OnClose(wxCloseEvent& event);

    int m_showBoxId;

    wxDECLARE_EVENT_TABLE();
};
