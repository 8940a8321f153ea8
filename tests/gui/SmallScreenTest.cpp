// Screens smaller than the main window (1280 x 1024 and 1366 x 768; these
// tests run as ctest entries of their own, each under an X server of that
// size): the window lies on the screen, every control keeps its least size and
// overlaps no other, and each one can be scrolled into view inside the window.
#include "tests/support/GuiTest.h"
#include "tests/support/ScreenChecks.h"

#include <string>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include "platform/d2xx/SimBoard.h"

namespace {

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
    screen::Settle();

    auto* panel = dynamic_cast<wxScrolledWindow*>(frame->GetChildren().GetFirst()->GetData());
    ASSERT_NE(panel, nullptr) << "the main panel does not scroll";
    const wxSize layout = frame->ClientToWindowSize(panel->GetSizer()->GetMinSize());
    const wxRect display = wxGetClientDisplayRect();
    ASSERT_FALSE(layout.x <= display.width && layout.y <= display.height)
        << "this test needs a screen smaller than the " << layout.x << " x " << layout.y
        << " main window; its ctest entries run it on 1280 x 1024 and 1366 x 768";

    wxNotebook* notebook = frame->GetNotebook();
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        notebook->SetSelection(i);
        screen::Settle();
        SCOPED_TRACE(notebook->GetPageText(i).ToStdString());
        screen::ExpectShownControlsWhole(panel);
        screen::ExpectShownControlsWhole(notebook->GetPage(i));
        screen::ExpectShownSiblingsApart(panel);
        screen::ExpectEachControlScrollsIntoView(frame, panel, panel);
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
