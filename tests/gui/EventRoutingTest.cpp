// Where events from the test-chip and QLM pages end up in the main frame's table.
#include "tests/support/GuiTest.h"

#include <functional>
#include <string>

#include "frame/State.h"

// Each handler shows itself by what it leaves behind: the test-chip sequences by
// their first prompt, the catch-all configuration handlers by the skip flag.
TEST_F(FrameTest, TestChipAndQlmEventsReachTheirHandlers)
{
    frame->GetLogToFileCheck()->SetValue(false);
    const std::string configChange = "configuration change";
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string seen;
    };
    const Case cases[] = {
        {"START 1..15", [&] { Click(frame->GetPx4410Start1to15Button()); }, "Set jumper to channel VB and press OK "},
        {"START 0", [&] { Click(frame->GetPx4410Start0Button()); }, "Set jumper to channel VB0 and press OK "},
        {"a QLM check box", [&] { Click(frame->GetQlmSwsrCheck(1)); }, configChange},
        {"a QLM spin control", [&] { Spin(frame->GetQlmRefSpin(0), 512); }, configChange},
        {"a PX4410 check box", [&] { Click(frame->GetPx4410EnvbCheck()); }, configChange},
        {"the PX4410 combo box", [&] { Choose(frame->GetPx4410WindowTimeCombo(), 7); }, configChange},
        {"a PX4410 spin control", [&] { Spin(frame->GetPx4410EgrpSpin(), 3); }, configChange},
    };
    for (const Case& c : cases) {
        dialogs.texts.clear();
        g_skipDisplay = 0;
        c.act();
        const std::string seen = !dialogs.texts.empty() ? dialogs.texts.front()
                               : g_skipDisplay           ? configChange
                                                         : "nothing";
        EXPECT_EQ(seen, c.seen) << c.what;
    }
}
