// Checks of what the main window shows on the screen: every control has the
// room its content needs, no two overlap, and each one can be brought into
// view inside the window on a screen smaller than the layout.
#pragma once

#include <functional>
#include <string>
#include <wx/control.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>

namespace screen {

// Lets GTK style, size, place and draw what was just shown or changed.
void Settle();

// Where the top-level `window` lies on the screen as the X server has it,
// decorations included, once it is shown and a window manager, if one runs,
// has framed and placed it; for a window the toolkit sizes and places itself
// (a file dialog), where it really is, whatever the toolkit's wrapper
// believes. An empty rectangle if the window is not shown.
wxRect ScreenRect(wxWindow* window);

// Shows the toolkit's own `dialog` (a file dialog) as its modal run would, lets
// GTK size and place it, and hides it again: where it lay on the screen.
wxRect ShownAt(wxWindow* dialog);

// "WxH at X,Y", for failure messages.
std::string Show(const wxRect& rect);

// Class, id and label of a control, for failure messages.
std::string Describe(wxWindow* control);

// What GTK needs to show the control's whole content: its best size measured
// without the size a layout gave it; for an entry, which scrolls, its value.
wxSize Need(wxControl* control);

// Every control below `root`, other top-level windows left out. A notebook's
// pages are not entered: the pages it does not show, removed ones included,
// still count as shown for the toolkit, so they are checked one by one.
void ForEachControl(wxWindow* root, const std::function<void(wxControl*)>& visit);

// Every control shown on the screen now below `root` is at least as large as
// its content needs and as its least size.
void ExpectShownControlsWhole(wxWindow* root);

// Below `root`, and on the page a notebook shows, no two shown controls of the
// same parent overlap. A group box frames the controls inside it: it and a
// sibling overlap where the sibling is neither wholly inside it nor outside.
void ExpectShownSiblingsApart(wxWindow* root);

// `panel` (the main panel, which fills its window) and every shown window below
// it, and so every window from each shown control up to the main window, hold
// what they show: a window with a layout is at least as large as the layout (a
// scrolled one scrolls over at least that much), and each window lies within
// its parent's area (for a scrolled parent, the area it scrolls over). Nothing
// is squeezed below its layout or cut off by a container.
void ExpectEveryWindowHoldsItsContent(wxScrolledWindow* panel);

// The main panel shows all it holds without scrolling: its view lies on the
// screen, is large enough for its layout, and holds every shown control.
void ExpectWholeWithoutScrolling(wxScrolledWindow* panel);

// The window lies on the screen, and every shown control below `root` (the
// main panel or a page of its notebook), once `panel` is scrolled just far
// enough to show it, as a user would with the scroll bars, lies wholly inside
// the panel's view and the window's client area.
void ExpectEachControlScrollsIntoView(wxFrame* frame, wxScrolledWindow* panel, wxWindow* root);

} // namespace screen
