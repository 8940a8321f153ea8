// Keeping the toolkit's relayout after a control's text changes inside the
// panel that holds the control.
#pragma once

class wxWindow;

// A readout that gets a new text asks GTK to measure it again. By default the
// request climbs to the top-level window, which lays out every container on
// the way and redraws the whole notebook, every control of the page with it,
// although nothing changed size: our sizers, not GTK, place the controls.
// Answered inside `panel`, the relayout redraws only what changed there.
void KeepRelayoutsInside(wxWindow* panel);
