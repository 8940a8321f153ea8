// Keeping the toolkit's relayout after a control's text changes inside the
// panel that holds the control, and laying the panels out again when a text
// needs another size.
#pragma once

class wxWindow;

// A readout that gets a new text asks GTK to measure it again. By default the
// request climbs to the top-level window, which lays out every container on
// the way and redraws the whole notebook, every control of the page with it,
// although nothing changed size: our sizers, not GTK, place the controls.
// Answered inside `panel`, the relayout redraws only what changed there.
void KeepRelayoutsInside(wxWindow* panel);

// A control whose new text needs another size than its old one gets it: every
// window from it up to the main window makes room (the notebook included), the
// sizers from the panel of the main window down to the control's own window lay
// out again, so its siblings make room or take back what it gave up, the main
// window grows as far as the screen allows, and the main panel scrolls over
// what it still does not hold. Containers and the window do not shrink back:
// a text that comes and goes leaves them in the shape they reached.
void RelayoutAround(wxWindow* control);
