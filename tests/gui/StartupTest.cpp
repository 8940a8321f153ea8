#include "tests/support/GuiTest.h"

TEST_F(FrameTest, MainWindowHasTitlePositionAndVersion)
{
    EXPECT_EQ(frame->GetTitle(), "KORVA");
    EXPECT_EQ(frame->GetPosition(), wxPoint(5, 5));
    EXPECT_EQ(frame->GetVersionLabel()->GetLabel(), "v1.14 30-09-20");
    EXPECT_FALSE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->Timer()->GetId(), ID_READ_TIMER);
    EXPECT_EQ(frame->GetStatusBar()->GetName(), "status_line");
}
