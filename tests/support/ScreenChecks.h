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
// decorations included; for a window the toolkit sizes and places itself (a
// file dialog), where it really is, whatever the toolkit's wrapper believes.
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

// The window lies on the screen, and every shown control below `root` (the
// main panel or a page of its notebook), once `panel` is scrolled just far
// enough to show it, as a user would with the scroll bars, lies wholly inside
// the panel's view and the window's client area.
void ExpectEachControlScrollsIntoView(wxFrame* frame, wxScrolledWindow* panel, wxWindow* root);

} // namespace screen
