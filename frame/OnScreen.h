// Keeping every window the program opens on the screen. The positions and
// sizes the windows are given suit a large screen; on a smaller one, or with
// the desktop scaled up, a window would lie partly off it, and with it its
// buttons or the lower part of a plot.
#pragma once

#include <wx/gdicmn.h>

// `wanted` as it lies in `area`: where `area` holds it, unchanged; else moved in
// only as far as it must, and shrunk to `area`'s size where it is larger.
wxRect PlaceInside(const wxRect& wanted, const wxRect& area);

// From now on, each time a top-level window of this process is shown (frames
// and dialogs, the toolkit's own file and message dialogs among them) it is
// placed inside the work area of the screen it would show on, as
// PlaceInside says. Calling it again changes nothing.
void KeepWindowsOnScreen();
