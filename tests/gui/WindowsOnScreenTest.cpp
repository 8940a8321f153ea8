// Every window the program opens lies on the screen: the main window, the plot
// windows reading shows, the print preview and the file dialogs. They keep the
// positions and sizes they are given where the screen holds them, and are
// moved and shrunk onto it where it does not. These tests run with the suite on
// a screen that holds every window as given, and as ctest entries of their own
// on 1366 x 768 and on 1920 x 1080 scaled by two (960 x 540 for the toolkit).
// The second runs once more on 1366 x 768 under a window manager, where what
// must lie on the screen is each window's frame, title bar and borders with
// it, and the work area ends at the task bar.
#include "tests/support/GuiTest.h"
#include "tests/support/ScreenChecks.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <wx/print.h>
#include <wx/scrolwin.h>

#include "frame/OnScreen.h"
#include "platform/d2xx/SimBoard.h"

namespace {

// Reading writes its logs into the working directory: a fresh one per test.
class WindowsOnScreenTest : public WorkingDirFrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    WindowsOnScreenTest() { autoMake = false; }

    void SetUp() override
    {
        WorkingDirFrameTest::SetUp();
        sim::SetChipKind(GetParam());
        MakeFrame();
        frame->Show();
        screen::Settle();
    }

    // Lies wholly on the screen; keeps `given` where the screen holds it, and
    // where it does not, at least the given size in each direction the screen
    // holds. Checked where the X server has the window.
    void ExpectOnScreen(const std::string& name, const wxRect& at, const wxRect& given)
    {
        const wxRect screenArea = wxGetClientDisplayRect();
        SCOPED_TRACE(name + " at " + screen::Show(at) + " on the " + screen::Show(screenArea) + " screen");
        EXPECT_FALSE(at.IsEmpty());
        EXPECT_TRUE(screenArea.Contains(at));
        if (given.IsEmpty())
            return;
        if (screenArea.Contains(given)) {
            EXPECT_EQ(at, given);
            return;
        }
        if (given.width <= screenArea.width) {
            EXPECT_EQ(at.width, given.width);
        }
        if (given.height <= screenArea.height) {
            EXPECT_EQ(at.height, given.height);
        }
    }
};

// The window of `root`'s tree that GTK shows with the focus.
wxWindow* Focused(wxWindow* root, GtkWidget* focus)
{
    if (root->GetHandle() == focus)
        return root;
    for (wxWindow* child : root->GetChildren())
        if (wxWindow* found = Focused(child, focus))
            return found;
    return nullptr;
}

wxPreviewFrame* OpenPreview()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(w))
            if (!preview->IsBeingDeleted())
                return preview;
    return nullptr;
}

} // namespace

// Building the notebook leaves the focus on a control of its first page, and
// the panel scrolls to what has the focus: on a small screen the window opened
// with the header scrolled away. START READING, which the window opens with,
// takes the header's spare width: on a screen about 1150 to 1330 pixels wide it
// fits the view but reaches past its right edge, and the window opened scrolled
// sideways to show it whole.
TEST_P(WindowsOnScreenTest, MainWindowOpensAtTheTopOfItsPanelWithTheFirstControlFocused)
{
    auto* panel = dynamic_cast<wxScrolledWindow*>(frame->GetChildren().GetFirst()->GetData());
    ASSERT_NE(panel, nullptr);
    // Once it holds still: a window manager activates it, and the focus comes with that.
    const wxRect at = screen::ScreenRect(frame);
    ExpectOnScreen("the main window", at, wxRect());
    // At (5, 5) where the screen holds it there; on a small screen the window,
    // with the frame a window manager draws, is as wide or high as the screen.
    EXPECT_EQ(at.GetTopLeft(), PlaceInside(wxRect(wxPoint(5, 5), at.GetSize()), wxGetClientDisplayRect()).GetTopLeft());
    EXPECT_EQ(panel->GetViewStart(), wxPoint(0, 0));

    wxWindow* start = frame->FindWindow(ID_START_READING);
    ASSERT_NE(start, nullptr);
    // GTK's own record: the X focus may be with a window of another test.
    wxWindow* focused = Focused(frame, gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())));
    EXPECT_EQ(focused, start) << "the focus is on " << (focused ? screen::Describe(focused) : "nothing");
    const wxRect view(panel->GetScreenPosition(), panel->GetClientSize());
    // The header's spare width goes to the button: it may be wider than a small screen.
    const wxRect button = start->GetScreenRect();
    EXPECT_TRUE(view.Contains(button.GetTopLeft()) && view.Contains(button.GetBottomLeft()))
        << "START READING at " << screen::Show(start->GetScreenRect()) << ", the panel shows " << screen::Show(view);

    // A control the focus moves to later is scrolled into view, as ever; on a
    // small screen "Reconnect", at the header's right end, is out of it.
    wxWindow* reconnect = frame->FindWindow(ID_RECONNECT);
    ASSERT_NE(reconnect, nullptr);
    reconnect->SetFocus();
    screen::Settle();
    EXPECT_TRUE(view.Contains(reconnect->GetScreenRect()))
        << "Reconnect at " << screen::Show(reconnect->GetScreenRect()) << ", the panel shows " << screen::Show(view);
}

TEST_P(WindowsOnScreenTest, PlotWindowsPreviewAndFileDialogsOpenOnTheScreen)
{
    ToolkitLogRecorder toolkit;
    Click(frame->FindWindow(ID_START_READING));
    screen::Settle();
    ExpectOnScreen("plot window 1", screen::ScreenRect(frame->PlotFrame1()), wxRect(100, 500, 600, 600));
    ExpectOnScreen("plot window 2", screen::ScreenRect(frame->PlotFrame2()), wxRect(700, 500, 600, 600));
    ExpectOnScreen("the main window", screen::ScreenRect(frame), wxRect());
    Click(frame->FindWindow(ID_START_READING));   // stops the reading

    frame->PlotFrame1()->ProcessCommand(ID_PLOT_PRINT_PREVIEW);
    wxPreviewFrame* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    screen::Settle();
    // Its width follows its button bar and it is centred on the main window.
    ExpectOnScreen("the print preview", screen::ScreenRect(preview), wxRect());
    EXPECT_TRUE(wxGetClientDisplayRect().Contains(preview->GetControlBar()->GetScreenRect()));
    preview->Close(true);
    screen::Settle();

    const struct {
        const char* name;
        std::function<void()> open;
    } fileDialogs[] = {
        {"Load compensation", [&] { frame->ProcessCommand(ID_MENU_LOAD_COMPENSATION); }},
        {"Save screenshot", [&] { frame->PlotFrame1()->ProcessCommand(ID_PLOT_SAVE_SCREENSHOT); }},
        {"Propose SN numbers", [&] { Click(frame->FindWindow(ID_PROPOSE_SN)); }},
    };
    std::vector<wxRect> shownAt;
    dialogs.beforeAnswer = [&](wxDialog* dialog) { shownAt.push_back(screen::ShownAt(dialog)); };
    dialogs.answer = wxID_CANCEL;
    for (const auto& dialog : fileDialogs) {
        shownAt.clear();
        dialog.open();
        ASSERT_EQ(shownAt.size(), 1u) << dialog.name;
        ExpectOnScreen(std::string("the file dialog of ") + dialog.name, shownAt[0], wxRect());
    }
    EXPECT_TRUE(toolkit.messages.empty()) << ::testing::PrintToString(toolkit.messages);
}

std::string KindName(const ::testing::TestParamInfo<sim::ChipKind>& info)
{
    return info.param == sim::ChipKind::KRV31A ? "Krv31a" : "Krv21a";
}

INSTANTIATE_TEST_SUITE_P(BothKinds, WindowsOnScreenTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A), KindName);
