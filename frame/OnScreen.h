// Keeping every window the program opens on the screen. The positions and
// sizes the windows are given suit a large screen; on a smaller one, or with
// the desktop scaled up, a window would lie partly off it, and with it its
// buttons or the lower part of a plot.
#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>

// `wanted` as it lies in `area`: where `area` holds it, unchanged; else moved in
// only as far as it must, and shrunk to `area`'s size where it is larger.
wxRect PlaceInside(const wxRect& wanted, const wxRect& area);

// What the placement of a shown window last saw of it.
struct FramedWindow {
    wxSize content;     // the window inside its frame
    wxRect borders;     // the frame's left, top, right and bottom widths, as x, y, width and height
    bool opened = false;   // has lain inside the work area since it was shown
    int attempts = 0;      // placements asked for before that
};

// Whether to place a shown window whose frame a window manager, or the toolkit,
// has just moved or sized: `last` is what was seen of it before (none right
// after it is shown), `now` its content and borders now, `inside` whether its
// frame lies inside the work area. Sets what `now` must remember besides. A
// window is placed until it has lain inside once (a window manager may place
// it again itself after the first placements: a few tries), and later only
// where its size or borders change, never where only its place does: a
// technician may move a window partly off the screen.
bool PlaceFramedWindow(const FramedWindow* last, FramedWindow& now, bool inside);

// From now on, each time a top-level window of this process is shown (frames
// and dialogs, the toolkit's own file and message dialogs among them) it is
// placed inside the work area of the screen it would show on, as
// PlaceInside says: where a window manager frames it, its frame, title bar
// and borders included. It is placed again where its size or its frame
// changes later, not where only its place does. Calling it again changes
// nothing.
void KeepWindowsOnScreen();

// Call right after asking the toolkit to show `window`. A frame shown for the
// first time is held back by the toolkit until the window manager has told
// the size of the frame it will draw around it: the window is made, hidden, at
// 2 x 1 pixels, while GTK's own record of its size stays at none, and the
// window manager is asked. Openbox answers with a notice of the window's size
// as well, which GTK takes for a size the window manager gave it: GTK lays the
// window out at 2 x 1 (and warns that its content does not fit) and then shows
// it at that size, without the place it was given, which the window manager
// then chooses itself. With GTK's record made to agree with the hidden window,
// the notice changes nothing, and the window opens at its place and size.
void OpenAsGivenOnceFramed(wxWindow* window);

// The main window's panel. On a screen smaller than its layout it scrolls, and
// it scrolls a control into view as the focus moves to it (Tab, a click), so
// the control being worked on shows. It does not scroll as the focus comes back
// to the control that had it, which happens each time the window is activated,
// the first time included: the window opens at the top left of its panel
// whatever its first control's size, and a view the technician has scrolled
// to stays when they come back from another window.
class cScrolledPanel : public wxScrolledWindow {
public:
    using wxScrolledWindow::wxScrolledWindow;

    // Gives `control` the focus as the one the window opens with.
    void FocusOnOpening(wxWindow* control);

protected:
    bool ShouldScrollToChildOnFocus(wxWindow* child) override;

private:
    wxWeakRef<wxWindow> m_focused;
};
