// The texts a reading tick changes (the status row's warnings, the SPI status,
// the temperature, the chip's own texts, the Hz labels of a short gate time)
// have the room they need: after each state that changes them, every shown
// control of the main window is as large as its content and overlaps no
// sibling, every window from it up to the main window holds it, and the status
// row stays where it was. The suite runs it on 1600 x 1200, where the window
// shows it all without scrolling; its ctest entries on 1280 x 1024 and
// 1366 x 768 scroll each control into view inside the window instead.
#include "tests/support/GuiTest.h"
#include "tests/support/ScreenChecks.h"

#include <climits>
#include <string>
#include <vector>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

class ChangingTextsTest : public FrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    ChangingTextsTest() { autoMake = false; }

    void Ticks(int count)
    {
        for (int n = 0; n < count; ++n) {
            sim::AdvanceTime(600.0);
            Tick();
        }
    }

    // The window's size, and where the status row's labels are and how large.
    std::string Shape()
    {
        std::string shape = std::to_string(frame->GetSize().x) + "x" + std::to_string(frame->GetSize().y);
        for (wxWindow* label : {frame->GetSerialStatusLabel(), frame->GetReferenceStatusLabel(),
                                frame->GetCounterStatusLabel(), frame->GetSpiStatusLabel()}) {
            const wxRect r = label->GetRect();
            shape += "; " + std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) +
                     "," + std::to_string(r.y);
        }
        return shape;
    }

    // `textsGrow`: the state needs more room than the one before, and the window
    // may grow, which centres the status row anew. Otherwise the window and its
    // status row keep their shape, as warnings come and go. `scrollEach`: on a
    // screen too small for the window, scroll to each control (slow; the
    // small-screen test does it for every page as the window starts).
    void ExpectEveryTextHasItsRoom(const std::string& state, bool textsGrow = false, bool scrollEach = true)
    {
        SCOPED_TRACE(state);
        frame->Timer()->Stop();   // only the test's ticks change the screen while it is checked
        screen::Settle();
        auto* panel = dynamic_cast<wxScrolledWindow*>(frame->GetChildren().GetFirst()->GetData());
        ASSERT_NE(panel, nullptr);
        screen::ExpectShownControlsWhole(panel);
        screen::ExpectShownControlsWhole(frame->GetNotebook()->GetCurrentPage());
        screen::ExpectShownSiblingsApart(panel);
        screen::ExpectEveryWindowHoldsItsContent(panel);
        const wxRect display = wxGetClientDisplayRect();
        if (display.width >= 1600 && display.height >= 1200)
            screen::ExpectWholeWithoutScrolling(panel);
        else if (scrollEach)
            screen::ExpectEachControlScrollsIntoView(frame, panel, panel);
        if (!textsGrow && !shape.empty()) {
            EXPECT_EQ(Shape(), shape) << "the window or its status row changed its shape";
        }
        shape = Shape();
    }

    void ExpectEveryPageHasItsRoom(const std::string& state, bool textsGrow)
    {
        wxNotebook* notebook = frame->GetNotebook();
        for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
            notebook->SetSelection(i);
            ExpectEveryTextHasItsRoom(state + ", page " + notebook->GetPageText(i).ToStdString(),
                                      textsGrow && i == 0, i == 0);
        }
        notebook->SetSelection(0);
    }

    std::string shape;   // as the last state left it
};

TEST_P(ChangingTextsTest, EveryTextHasItsRoomInEachStateTheTickBrings)
{
    ToolkitLogRecorder toolkit;
    sim::SetChipKind(GetParam());
    MakeFrame();
    frame->GetLogToFileCheck()->SetValue(false);   // this run writes no files
    frame->Show();
    ExpectEveryTextHasItsRoom("shown");

    // The first tick after START judges counters that no gate pulse has
    // filled yet: a KRV-21A's reference is out of its window for one tick.
    Click(frame->GetStartReadingButton());
    Ticks(1);
    ExpectEveryTextHasItsRoom("first tick");
    Ticks(3);
    ExpectEveryTextHasItsRoom("reading");

    // Every warning of the status row at once: serial numbers that do not pair,
    // a reference below either model's window, a counter overflown, and a
    // configuration that reads back other than written.
    Click(frame->GetStartReadingButton());
    sim::SetSerials(1300, 1303);
    Click(frame->GetStartReadingButton());
    Ticks(4);
    sim::SetFrequencies(0, 20000.0, 15000.0);
    sim::ForceOverflow(1, false, true);
    sim::PinRegister(1, 0x0C, static_cast<uint8_t>(g_regImage[1][0x0C] ^ 0x01));
    Ticks(2);
    ASSERT_EQ(frame->GetSpiStatusLabel()->GetLabel(), "SPI has some errors");
    ASSERT_NE(frame->GetReferenceStatusLabel()->GetLabel().Find("out of limits"), wxNOT_FOUND);
    ASSERT_EQ(frame->GetCounterStatusLabel()->GetLabel(), "Warning! some counters are overflown!!");
    ASSERT_NE(frame->GetSerialStatusLabel()->GetLabel().Find("not consistent"), wxNOT_FOUND);
    ExpectEveryTextHasItsRoom("all warnings");

    // Short gate times write a KRV-21A's recharge levels in Hz with more
    // digits, on the Dashboard and into every page's notebook.
    Spin(frame->GetGateTimeSpin(), 1);
    Ticks(2);
    if (GetParam() == sim::ChipKind::KRV21A) {
        ASSERT_EQ(frame->GetTargetHzLabel(0)->GetLabel(), "12544000 Hz");
    }
    ExpectEveryPageHasItsRoom("gate time 1 ms", true);
    Spin(frame->GetGateTimeSpin(), 10);
    Ticks(2);
    ExpectEveryPageHasItsRoom("gate time 10 ms", false);   // the window keeps what it grew to

    // A cold sensor with the thermometer offset, and an offset no thermometer
    // has (as a compensation file can hold) for the first tick after it is read.
    sim::SetTemperature(0, 0.0);
    Spin(frame->GetThermometerOffsetSpin(0), 128);
    Click(frame->GetThermometerCheck(0));
    Click(frame->GetThermometerCheck(1));
    Ticks(2);   // the first after a change of settings shows nothing
    ASSERT_EQ(frame->GetTemperatureLabel(0)->GetLabel(), wxString::FromUTF8("-128 \xC2\xB0" "C"));
    ExpectEveryTextHasItsRoom("negative temperature");
    g_sensor[1].tempOffset = INT_MAX;
    Ticks(1);
    ASSERT_EQ(frame->GetTemperatureLabel(1)->GetLabel().length(), 14u);
    ExpectEveryTextHasItsRoom("very long temperature");

    // And back: the warnings go, and the row is laid out as it was before them.
    sim::SetFrequencies(0, GetParam() == sim::ChipKind::KRV31A ? 80000.0 : 50000.0, 45000.0);
    sim::ForceOverflow(1, false, false);
    sim::UnpinRegister(1, 0x0C);
    Click(frame->GetStartReadingButton());
    sim::SetSerials(1300, 1301);
    Click(frame->GetStartReadingButton());
    Ticks(4);
    ExpectEveryTextHasItsRoom("warnings cleared");
    EXPECT_TRUE(toolkit.messages.empty()) << ::testing::PrintToString(toolkit.messages);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ChangingTextsTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A),
                         [](const auto& info) { return info.param == sim::ChipKind::KRV31A ? "Krv31a" : "Krv21a"; });

} // namespace
