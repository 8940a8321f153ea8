// Keeping every window the program opens on the screen. The positions and
// sizes the windows are given suit a large screen; on a smaller one, or with
// the desktop scaled up, a window would lie partly off it, and with it its
// buttons or the lower part of a plot.
#pragma once

#include <wx/gdicmn.h>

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
