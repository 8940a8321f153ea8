/*
 * Measures the shown main window for the screen tests and raises gtest failures where it falls
 * short. ScreenRect reads where the X server placed a top-level window by polling GDK frame
 * extents until they hold still. Two walkers go below a root and skip other top-level windows:
 * ForEachShownWindow enters only the page a notebook shows, and ForEachControl never enters a
 * notebook. The Expect checks read live geometry, so the window must be shown and settled first.
 * ExpectEachControlScrollsIntoView moves the panel's scroll bars and leaves them at 0,0, calling
 * Settle after each move.
 */
#include "tests/support/ScreenChecks.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <map>
#include <utility>
#include <vector>
#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "layouts/ToolkitSizing.h"

namespace screen {

std::string Show(const wxRect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

namespace {

// Returns an empty rectangle while the widget has no GDK window or is not mapped, so ScreenRect
// never counts an unshown window as holding still. The frame extents include any decorations a
// window manager adds.
wxRect FrameNow(GtkWidget* widget)
{
    GdkWindow* shown = gtk_widget_get_window(widget);
    if (!shown || !gtk_widget_get_mapped(widget))
        return wxRect();
    GdkRectangle frame;
    gdk_window_get_frame_extents(shown, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

} // namespace

wxRect ScreenRect(wxWindow* window)
{
    // A window manager frames and places a window a while after it is shown,
    // and the program may place it once more after that. Taken once the frame
    // has held still for 200 ms, 3 s at most.
    constexpr int kPollMs = 10, kStillPolls = 20, kMostPolls = 300;
    wxRect last;
    int still = 0;
    // `still` counts consecutive polls that gave the same non-empty rectangle. A move at any poll
    // resets it to 0, so 20 unchanged polls in a row are needed. After 300 polls the last reading
    // is returned even if the window is still moving or was never shown.
    for (int i = 0; i < kMostPolls && still < kStillPolls; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(kPollMs);
        const wxRect now = FrameNow(window->GetHandle());
        still = !now.IsEmpty() && now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

wxRect ShownAt(wxWindow* dialog)
{
    // Shows and hides the GTK widget directly, bypassing the wx wrapper, and leaves the dialog
    // hidden whatever its state was before.
    gtk_widget_show(dialog->GetHandle());
    const wxRect at = ScreenRect(dialog);
    gtk_widget_hide(dialog->GetHandle());
    return at;
}

namespace {

// The windows below `root` that show on the screen now, top-level ones left out;
// of a notebook's pages only the one it shows.
void ForEachShownWindow(wxWindow* root, const std::function<void(wxWindow*)>& visit)
{
    auto* book = dynamic_cast<wxNotebook*>(root);
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        // Pages other than the current one are skipped together with everything below them.
        if (book && child != book->GetCurrentPage())
            continue;
        visit(child);
        ForEachShownWindow(child, visit);
    }
}

bool Overlap(wxWindow* a, wxWindow* b)
{
    const wxRect ra = a->GetRect(), rb = b->GetRect();
    if (!ra.Intersects(rb))
        return false;
    // Example: a group box at 0,0 100x100 and a button at 10,10 20x20 intersect, but one contains
    // the other, so they do not overlap. A button at 90,90 20x20 straddles the box's edge and does
    // overlap. Two intersecting controls that are not group boxes always overlap.
    const bool frames = dynamic_cast<wxStaticBox*>(a) || dynamic_cast<wxStaticBox*>(b);
    return !frames || !(ra.Contains(rb) || rb.Contains(ra));
}

} // namespace

void Settle()
{
    // Waits a fixed time of about 200 ms, in 20 rounds of yield and sleep; it does not wait for
    // any condition.
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

std::string Describe(wxWindow* control)
{
    return wxString(control->GetClassInfo()->GetClassName()).ToStdString() + " " +
           std::to_string(control->GetId()) + " '" + std::string(control->GetLabel().utf8_str()) + "'";
}

wxSize Need(wxControl* control)
{
    const wxSize content = layout::ContentSize(control);
    // GTK gives an entry the height it is given; its value's width is what must show.
    if (dynamic_cast<wxTextCtrl*>(control))
        return wxSize(content.x, 0);
    return content;
}

void ForEachControl(wxWindow* root, const std::function<void(wxControl*)>& visit)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* control = dynamic_cast<wxControl*>(child))
            visit(control);
        // The notebook itself is still visited as a control, but its pages are not.
        if (!dynamic_cast<wxNotebook*>(child))
            ForEachControl(child, visit);
    }
}

void ExpectShownControlsWhole(wxWindow* root)
{
    ForEachControl(root, [](wxControl* control) {
        if (!control->IsShownOnScreen())
            return;
        const wxSize size = control->GetSize();
        const wxSize need = Need(control);
        EXPECT_TRUE(size.x >= need.x && size.y >= need.y)
            << Describe(control) << " is " << size.x << "x" << size.y << ", needs " << need.x << "x" << need.y;
        // Checked separately from Need, so a control sized below a minimum that was set explicitly
        // fails even when its content fits.
        const wxSize least = control->GetEffectiveMinSize();
        EXPECT_TRUE(size.x >= least.x && size.y >= least.y)
            << Describe(control) << " is " << size.x << "x" << size.y << ", its least size " << least.x << "x"
            << least.y;
    });
}

void ExpectShownSiblingsApart(wxWindow* root)
{
    auto apart = [](wxWindow* parent) {
        std::vector<wxWindow*> shown;
        // Only controls are compared, so panels that merely group controls are never reported as
        // overlapping.
        for (wxWindow* child : parent->GetChildren())
            if (!child->IsTopLevel() && child->IsShownOnScreen() && dynamic_cast<wxControl*>(child))
                shown.push_back(child);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Overlap(shown[i], shown[j]))
                    << Describe(shown[i]) << " (" << Show(shown[i]->GetRect()) << ") overlaps " << Describe(shown[j])
                    << " (" << Show(shown[j]->GetRect()) << ")";
    };
    apart(root);
    ForEachShownWindow(root, [&](wxWindow* w) {
        // A notebook's pages all share one rectangle and unshown pages still report as shown, so
        // comparing them would always fail.
        if (!dynamic_cast<wxNotebook*>(w))
            apart(w);
    });
}

void ExpectEveryWindowHoldsItsContent(wxScrolledWindow* panel)
{
    auto holdsLayout = [](wxWindow* w) {
        const auto* scrolled = dynamic_cast<wxScrolledWindow*>(w);
        wxSizer* sizer = w->GetSizer();
        // A window without a sizer has no layout to compare against. A control that owns a sizer
        // is measured by ExpectShownControlsWhole instead.
        if (!sizer || dynamic_cast<wxControl*>(w))
            return;
        const wxSize layout = sizer->GetMinSize();
        const wxSize holds = scrolled ? scrolled->GetVirtualSize() : w->GetSize();
        EXPECT_TRUE(holds.x >= layout.x && holds.y >= layout.y)
            << Describe(w) << (scrolled ? " scrolls over " : " is ") << holds.x << "x" << holds.y
            << ", its layout needs " << layout.x << "x" << layout.y;
    };
    holdsLayout(panel);
    ForEachShownWindow(panel, [&](wxWindow* w) {
        holdsLayout(w);
        // A notebook places its pages itself, inside its tabs' frame.
        wxWindow* parent = w->GetParent();
        if (dynamic_cast<wxNotebook*>(parent))
            return;
        wxRect area(wxPoint(0, 0), parent->GetClientSize());
        if (auto* scrolledParent = dynamic_cast<wxScrolledWindow*>(parent)) {
            // Positions are in the view; what it scrolls over starts at the view's start.
            area = wxRect(scrolledParent->CalcScrolledPosition(wxPoint(0, 0)), scrolledParent->GetVirtualSize());
        }
        EXPECT_TRUE(area.Contains(w->GetRect()))
            << Describe(w) << " (" << Show(w->GetRect()) << ") reaches out of " << Describe(parent) << " ("
            << Show(area) << ")";
    });
}

void ExpectWholeWithoutScrolling(wxScrolledWindow* panel)
{
    const wxSize view = panel->GetClientSize();
    const wxSize layout = panel->GetSizer()->GetMinSize();
    EXPECT_TRUE(view.x >= layout.x && view.y >= layout.y)
        << "the main panel shows " << view.x << "x" << view.y << " of its " << layout.x << "x" << layout.y << " layout";
    int x = 0, y = 0;
    panel->GetViewStart(&x, &y);
    EXPECT_TRUE(x == 0 && y == 0) << "the main panel is scrolled to " << x << "," << y;
    const wxRect onScreen(panel->GetScreenPosition(), view);
    EXPECT_TRUE(wxGetClientDisplayRect().Contains(onScreen))
        << "the main panel's view (" << Show(onScreen) << ") is not wholly on the screen";
    const wxRect shown(wxPoint(0, 0), view);
    ForEachShownWindow(panel, [&](wxWindow* w) {
        if (!dynamic_cast<wxControl*>(w))
            return;
        // The position is taken through screen coordinates because a control may sit in nested
        // windows, each with its own origin.
        const wxRect at(panel->ScreenToClient(w->GetScreenPosition()), w->GetSize());
        EXPECT_TRUE(shown.Contains(at)) << Describe(w) << " (" << Show(at) << " in the panel) is not in its "
                                        << Show(shown) << " view";
    });
}

void ExpectEachControlScrollsIntoView(wxFrame* frame, wxScrolledWindow* panel, wxWindow* root)
{
    const wxRect screen = wxGetClientDisplayRect();
    EXPECT_TRUE(screen.Contains(frame->GetScreenRect()))
        << "the window (" << Show(frame->GetScreenRect()) << ") is not wholly on the " << Show(screen) << " screen";

    // The content positions computed below assume scroll 0. The view is clipped by the frame's
    // client area and by the screen, because either can be smaller than the panel.
    panel->Scroll(0, 0);
    Settle();
    const wxRect panelView(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
    const wxRect frameClient(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    const wxRect view = panelView.Intersect(frameClient).Intersect(screen);
    ASSERT_FALSE(view.IsEmpty());
    // Where the view begins in the panel's client area, and how far the bars go.
    const wxPoint inset = view.GetPosition() - panelView.GetPosition();
    // The largest scroll in pixels along each axis; it is negative when the content is smaller
    // than the view, and leastScroll clamps it to 0.
    const wxSize range = panel->GetVirtualSize() - panel->GetClientSize();
    int rateX = 0, rateY = 0;
    panel->GetScrollPixelsPerUnit(&rateX, &rateY);

    // The least scroll, in the bar's units, that shows [begin, end) of the
    // panel's content within `length` pixels from `inset`; -1 if none does.
    auto leastScroll = [](int begin, int end, int inset, int length, int rate, int range) {
        // Worked example: begin 500, end 540, inset 0, length 300, rate 10, range 1000. Then low =
        // 240 and high = 500, which gives 24 units and reached = 240, inside [240, 500], so the
        // result is 24. With range 200, reached = 200 < 240, so the result is -1. With rate 0 the
        // bar cannot move, so only content that already fits gives 0.
        const int low = std::max(end - inset - length, 0);
        const int high = begin - inset;
        if (rate <= 0)
            return low == 0 && high >= 0 ? 0 : -1;
        // Rounded up so the scroll reaches at least `low`; `high` keeps the control's start from
        // being scrolled past the view's start.
        const int units = (low + rate - 1) / rate;
        const int reached = std::min(units * rate, std::max(range, 0));
        return reached >= low && reached <= high ? units : -1;
    };

    // Controls are grouped by the scroll they need, so each position is scrolled to and settled
    // only once.
    std::map<std::pair<int, int>, std::vector<wxWindow*>> byScroll;
    ForEachShownWindow(root, [&](wxWindow* w) {
        // A notebook holds pages larger than any small screen; what its shown
        // page holds is checked control by control.
        if (!dynamic_cast<wxControl*>(w) || dynamic_cast<wxNotebook*>(w))
            return;
        // At scroll 0 a position in the panel's client area is one in its content.
        const wxRect at(w->GetScreenPosition() - panelView.GetPosition(), w->GetSize());
        const int x = leastScroll(at.x, at.x + at.width, inset.x, view.width, rateX, range.x);
        const int y = leastScroll(at.y, at.y + at.height, inset.y, view.height, rateY, range.y);
        if (x < 0 || y < 0)
            ADD_FAILURE() << Describe(w) << " (" << Show(at) << " in the panel) cannot be scrolled into the "
                          << Show(view) << " view";
        else
            byScroll[{x, y}].push_back(w);
    });

    for (const auto& [scroll, windows] : byScroll) {
        panel->Scroll(scroll.first, scroll.second);
        Settle();
        // The check uses the actual screen rectangle after scrolling, not the computed one, so
        // rounding or clamping by the toolkit is caught.
        for (wxWindow* w : windows)
            EXPECT_TRUE(view.Contains(w->GetScreenRect()))
                << Describe(w) << " (" << Show(w->GetScreenRect()) << ") stays out of the " << Show(view)
                << " view, scrolled to " << scroll.first << "," << scroll.second;
    }
    // Restores scroll 0 so later checks on the same frame start from the unscrolled view.
    panel->Scroll(0, 0);
    Settle();
}

} // namespace screen
