// The sizes written into the layout functions were chosen for another toolkit's
// metrics. A size given there is the least size of its control: where the toolkit
// needs more to draw the control's whole content (label, value, spin arrows, the
// longest choice), the control takes that. Controls a group box holds that were
// given one width keep one width, the widest any of them needs. A one-line entry
// keeps the toolkit's default height. Every window from a control up to its
// top-level window makes room for what the control needs, the top-level window
// as far as the screen allows. Nothing else of a layout changes.
#pragma once

#include <vector>
#include <wx/control.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>
#include <wx/window.h>

namespace layout {

// What the toolkit needs to draw `control`'s whole content, ignoring any size a
// layout gave it. Text entries scroll their value, so theirs is the present value.
// A control that will show other texts (ReserveRoomFor) needs the room of the
// widest of them too.
wxSize ContentSize(wxWindow* control);

// Raises the least size of every control below `root` (not crossing into other
// top-level windows) to its content size, where that is larger, and the width
// of controls sharing a given width to the widest of them. Sizes only grow, so
// running it again once the toolkit has styled the windows is safe. A control
// made by layout::New takes its first size here; a one-line entry keeps that
// height.
void FitControlsToContent(wxWindow* root);

// After `control` got a new text: its least size is again what the rule above
// gives, for the new content, where its layout gave it a size (a control made
// by layout::New); it may grow or shrink back down to the given size, and the
// controls sharing its width go with it. Without a given size the least size
// is the best size, which follows the text by itself.
void FollowContent(wxWindow* control);

// After a control inside `container` (made by layout::New, as the notebook is)
// got a new size: the container's least size grows to what its content needs.
// It does not shrink back, so the window around it keeps the shape it reached.
void MakeRoomInside(wxWindow* container);

// `control` (made by layout::New) shows each of `texts` in turn, as a status
// that comes and goes: it takes the room of the widest from the start, so its
// window keeps its shape whichever it shows.
void ReserveRoomFor(wxControl* control, std::vector<wxString> texts);

// A horizontal row that, where it is wider than the room the screen leaves it,
// breaks into as few lines as fit, each centred; a spacer where a line breaks
// is left out. With room to spare it is a plain horizontal box sizer.
class BreakableRow : public wxBoxSizer {
public:
    BreakableRow() : wxBoxSizer(wxHORIZONTAL) {}

    // The width the row may take; 0 for any.
    void SetRoom(int width) { m_room = width; }

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;

private:
    struct Line {
        std::vector<wxSizerItem*> items;
        wxSize size;
    };
    int m_room = 0;
    std::vector<Line> m_lines;   // empty while it is one line
};

// The size hints of `sizer`, installed in `window`: its layout's size becomes
// the window's least size. A window that scrolls takes it instead as the size
// of what it scrolls over, keeping no least size of its own, so it can be
// smaller than its layout and scroll.
void HoldLayout(wxWindow* window, wxSizer* sizer);

// Gives the top-level `window` the client size of `panel`'s layout, as much of
// it as the screen holds from where the window stands; a BreakableRow that would
// make the layout wider than that breaks first. What is still cut, `panel`
// scrolls to; the scroll bar of a direction that is cut takes its room across
// it, so the other direction still shows whole where the screen allows.
void FitWindowToPanel(wxWindow* window, wxWindow* panel);

// As FitWindowToPanel, for a layout that has grown: the window only grows, so
// a text that comes and goes leaves it at the size it reached.
void GrowWindowToPanel(wxWindow* window, wxWindow* panel);

// GTK works out a control's font and theme paddings only when its window is first
// shown, so what was measured before is provisional. Once `window` shows `panel`,
// this measures the panel's controls again and fits the panel's sizer, the panel
// and the window to them.
void RefitShownPanel(wxWindow* panel, wxWindow* window);

} // namespace layout
