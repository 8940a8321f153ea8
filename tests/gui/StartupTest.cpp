#include "tests/support/GuiTest.h"

#include "platform/d2xx/SimBoard.h"

TEST_F(FrameTest, MainWindowHasTitlePositionAndVersion)
{
    EXPECT_EQ(frame->GetTitle(), "KORVA");
    EXPECT_EQ(frame->GetPosition(), wxPoint(5, 5));
    EXPECT_EQ(frame->GetVersionLabel()->GetLabel(), "v1.14 30-09-20");
    EXPECT_FALSE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->Timer()->GetId(), ID_READ_TIMER);
    EXPECT_EQ(frame->GetStatusBar()->GetName(), "status_line");
}

TEST_F(FrameTest, FrameFitsTheMainPanelAndCarriesItsIcon)
{
    wxWindow* panel = frame->GetChildren().GetFirst()->GetData();
    EXPECT_EQ(panel->GetName(), "panel");
    ASSERT_NE(panel->GetSizer(), nullptr);
    ASSERT_TRUE(ScreenHolds(frame->ClientToWindowSize(panel->GetSizer()->GetMinSize())));
    EXPECT_EQ(frame->GetClientSize(), panel->GetSizer()->GetMinSize());
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 1);
    EXPECT_EQ(frame->GetStatusBar()->GetId(), 0);

    const wxIconBundle icons = frame->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 1u);
    EXPECT_EQ(icons.GetIconByIndex(0).GetSize(), wxSize(55, 34));
}

TEST_F(FrameTest, SecondaryFramesAreHiddenChildrenWithoutCloseOrMaximiseBox)
{
    struct Expected {
        wxFrame* frame;
        const char* title;
        wxPoint position;
    };
    const Expected expected[] = {
        {frame->PlotFrame1(), "Plots", {100, 500}},
        {frame->PlotFrame2(), "Plots", {700, 500}},
        {frame->DataMatrixFrame(), "Data Matrix", {600, 10}},
        {frame->ProcedureFrame(), "Procedure selection", {100, 200}},
        {frame->PopulationFrame(), "Population selection", {100, 200}},
    };
    // Created right after the panel and in this order, so the getters' search
    // meets them in it too.
    const wxWindowList& children = frame->GetChildren();
    ASSERT_GE(children.size(), 6u);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.title);
        ASSERT_NE(e.frame, nullptr);
        EXPECT_EQ(children[i + 1], e.frame);
        EXPECT_EQ(e.frame->GetTitle(), e.title);
        EXPECT_EQ(e.frame->GetPosition(), e.position);
        EXPECT_EQ(e.frame->GetName(), "frame");
        EXPECT_EQ(e.frame->GetWindowStyleFlag(), wxDEFAULT_FRAME_STYLE & ~(wxMAXIMIZE_BOX | wxCLOSE_BOX));
        EXPECT_FALSE(e.frame->IsShown());
    }
}

TEST_F(FrameTest, DestroyingTheFrameClosesBothChannels)
{
    sim::ClearRecords();
    delete frame;
    frame = nullptr;
    const auto trace = sim::TraceLines();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "A: close");
    EXPECT_EQ(trace.back(), "B: close");
}
