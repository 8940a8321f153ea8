/*
 * Sends each of the three validate menu items through the frame's own event handling, with KRV31A
 * limits loaded and the timer running, and checks that none of them changes the timer, the
 * reference limits, the status text or the dialogs.
 */
#include "tests/support/GuiTest.h"

TEST_F(FrameTest, ValidateMenuItemsChangeNothingNotEvenTheTimer)
{
    g_sensorType = SENSOR_KRV31A;
    frame->LoadLimits();
    frame->Timer()->Start(2500, wxTIMER_CONTINUOUS);
    frame->SetStatusText("before");

    for (int id : {ID_MENU_VALIDATE_SAMPLE, ID_MENU_VALIDATE_RTC, ID_MENU_VALIDATE_TC}) {
        SCOPED_TRACE(id);
        ASSERT_NE(frame->GetMenuBar()->FindItem(id), nullptr);
        wxCommandEvent choose(wxEVT_MENU, id);
        choose.SetEventObject(frame);
        frame->ProcessWindowEvent(choose);

        EXPECT_TRUE(frame->Timer()->IsRunning());
        EXPECT_EQ(frame->Timer()->GetInterval(), 2500);
        EXPECT_EQ(g_limRefLow, 65000.0);
        EXPECT_EQ(g_limRefHigh, 108000.0);
        EXPECT_EQ(StatusText(), "before");
        EXPECT_TRUE(dialogs.texts.empty());
    }
    frame->Timer()->Stop();
}
