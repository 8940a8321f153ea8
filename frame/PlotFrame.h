// The frame of a plot window. It lives as long as the main frame: the reading
// ticks draw into it whether it is shown or not.
#pragma once

#include <optional>
#include <wx/frame.h>

class cPlotFrame : public wxFrame {
public:
    // `showBoxId` is the dashboard box that shows and hides this window.
    cPlotFrame(wxWindow* owner, int showBoxId, const wxString& title, const wxPoint& pos,
               const wxSize& size, long style);

    // Opens at the place and size it was given under every window manager.
    bool Show(bool show = true) override;

    // Every repaint of the plot asks the frame for its font and colours, which
    // GTK looks up through its style system; the first answer is kept.
    wxVisualAttributes GetDefaultAttributes() const override;

private:
    void OnClose(wxCloseEvent& event);

    int m_showBoxId;
    mutable std::optional<wxVisualAttributes> m_defaultAttributes;

    wxDECLARE_EVENT_TABLE();
};
