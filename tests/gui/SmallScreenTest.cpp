// A screen smaller than the main window (xvfb-run's default 1280 x 1024; these
// tests run as ctest entries of their own under such a server): every control
// keeps its least size, no two overlap, and the main panel scrolls to show
// each one.
#include "tests/support/GuiTest.h"

#include <algorithm>
#include <string>
#include <vector>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include "platform/d2xx/SimBoard.h"

namespace {

void Settle()
{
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

// The controls of `parent` itself that are on the screen now; group boxes are
// left out, as they frame their siblings.
std::vector<wxControl*> ShownControls(wxWindow* parent)
{
    std::vector<wxControl*> controls;
    for (wxWindow* child : parent->GetChildren()) {
        auto* control = dynamic_cast<wxControl*>(child);
        if (control && !dynamic_cast<wxStaticBox*>(control) && control->IsShownOnScreen())
            controls.push_back(control);
    }
    return controls;
}

// Every shown control of `parent` is at least its least size and overlaps none
// of its shown siblings.
void ExpectWholeAndApart(wxWindow* parent)
{
    const std::vector<wxControl*> controls = ShownControls(parent);
    for (size_t i = 0; i < controls.size(); ++i) {
        wxControl* control = controls[i];
        const wxSize size = control->GetSize();
        const wxSize least = control->GetEffectiveMinSize();
        EXPECT_TRUE(size.x >= least.x && size.y >= least.y)
            << Describe(control) << " is " << size.x << "x" << size.y << ", its least size "
            << least.x << "x" << least.y;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(control->GetRect().Intersects(controls[j]->GetRect()))
                << Describe(control) << " overlaps " << Describe(controls[j]);
        }
    }
}

// Scrolls `panel` to its far corner and checks that the control of `page` that
// reaches furthest right and down is then inside the panel's view.
void ExpectFarCornerComesIntoView(wxScrolledWindow* panel, wxWindow* page)
{
    wxWindow* farthest = nullptr;
    int reach = 0;
    for (wxControl* control : ShownControls(page)) {
        const wxRect r = control->GetScreenRect();
        if (r.GetRight() + r.GetBottom() > reach) {
            reach = r.GetRight() + r.GetBottom();
            farthest = control;
        }
    }
    ASSERT_NE(farthest, nullptr);
    panel->Scroll(panel->GetVirtualSize().x, panel->GetVirtualSize().y);
    Settle();
    const wxRect view(panel->GetScreenPosition(), panel->GetClientSize());
    EXPECT_TRUE(view.Contains(farthest->GetScreenRect()))
        << Describe(farthest) << " at " << farthest->GetScreenRect().x << "," << farthest->GetScreenRect().y
        << " stays out of the " << view.width << "x" << view.height << " view";
    panel->Scroll(0, 0);
    Settle();
}

class SmallScreenTest : public FrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    SmallScreenTest() { autoMake = false; }
};

TEST_P(SmallScreenTest, ControlsKeepTheirLeastSizeApartAndScrollIntoView)
{
    ToolkitLogRecorder toolkit;
    sim::SetChipKind(GetParam());
    MakeFrame();
    frame->Show();
    Settle();

    wxWindow* panel = frame->GetChildren().GetFirst()->GetData();
    const wxSize layout = panel->GetSizer()->GetMinSize();
    const wxRect screen = wxGetClientDisplayRect();
    ASSERT_GT(layout.x, screen.width) << "this test needs a screen narrower than the main window's "
                                      << layout.x << " pixels; its ctest entry runs it on 1280 x 1024";
    EXPECT_LE(frame->GetSize().x, screen.width);

    ExpectWholeAndApart(panel);
    wxNotebook* notebook = frame->GetNotebook();
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        notebook->SetSelection(i);
        Settle();
        SCOPED_TRACE(notebook->GetPageText(i).ToStdString());
        ExpectWholeAndApart(notebook->GetPage(i));
        auto* scrolled = dynamic_cast<wxScrolledWindow*>(panel);
        ASSERT_NE(scrolled, nullptr) << "the main panel does not scroll";
        ExpectFarCornerComesIntoView(scrolled, notebook->GetPage(i));
    }
    EXPECT_TRUE(toolkit.messages.empty()) << ::testing::PrintToString(toolkit.messages);
}

std::string KindName(const ::testing::TestParamInfo<sim::ChipKind>& info)
{
    return info.param == sim::ChipKind::KRV31A ? "Krv31a" : "Krv21a";
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SmallScreenTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A), KindName);

} // namespace
