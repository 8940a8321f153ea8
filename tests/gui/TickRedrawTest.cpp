// Readouts that get a new text on a reading tick are laid out again inside
// their page: the window and the notebook are not laid out anew (which made
// GTK redraw every control of the page), while a readout whose text needs more
// or less room still gets it.
#include <chrono>
#include <gtk/gtk.h>
#include <thread>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "tests/support/GuiTest.h"

namespace {

class TickRedrawTest : public FrameTest {
protected:
    // Lets the toolkit lay out and paint as its main loop would between ticks.
    static void Settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        // GTK lays out and paints from its frame clock, a main-context source
        // that is no pending event: the context itself is run.
        while (std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            wxTheApp->ProcessIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static void CountAllocation(GtkWidget*, GdkRectangle*, gpointer count)
    {
        ++*static_cast<int*>(count);
    }

    // Each tick starts the reading timer again; it is stopped so that only
    // these ticks change the screen while it settles.
    void Ticks(int count)
    {
        for (int n = 0; n < count; ++n) {
            sim::AdvanceTime(600.0);
            Tick();
            frame->Timer()->Stop();
            Settle();
        }
    }

    // Every readout the ticks rewrite has the room its text needs, where the
    // toolkit put it.
    void ExpectReadoutsAtTheirSize()
    {
        for (int s = 0; s < kSensorCount; ++s) {
            for (wxStaticText* label : {frame->GetSensorHzLabel(s), frame->GetSensorCountsLabel(s),
                                        frame->GetReferenceHzLabel(s), frame->GetReferenceCountsLabel(s),
                                        frame->GetTemperatureLabel(s), frame->GetRechargesLabel(s)}) {
                GtkAllocation given;
                gtk_widget_get_allocation(label->m_widget, &given);
                EXPECT_EQ(wxSize(given.width, given.height), label->GetSize()) << label->GetLabel();
                EXPECT_EQ(label->GetSize(), label->GetBestSize()) << label->GetLabel();
            }
        }
    }
};

} // namespace

TEST_F(TickRedrawTest, ReadoutsAreLaidOutInsideTheirPage)
{
    frame->GetLogToFileCheck()->SetValue(false);
    frame->Show(true);
    Settle();
    Click(frame->GetStartReadingButton());
    frame->Timer()->Stop();
    Ticks(2);

    int windowLayouts = 0, notebookLayouts = 0;
    g_signal_connect(frame->m_widget, "size-allocate", G_CALLBACK(CountAllocation), &windowLayouts);
    g_signal_connect(frame->GetNotebook()->m_widget, "size-allocate", G_CALLBACK(CountAllocation),
                     &notebookLayouts);
    const wxString before = frame->GetSensorHzLabel(0)->GetLabel();
    Ticks(4);
    EXPECT_NE(frame->GetSensorHzLabel(0)->GetLabel(), before) << "the readouts moved";
    ExpectReadoutsAtTheirSize();

    // Seven digits of Hz and three of temperature need more room than the
    // layout gave; then they shrink again.
    sim::SetFrequencies(1, 1040000.0, 1036000.0);
    sim::SetTemperature(1, 105.0);
    Ticks(2);
    EXPECT_EQ(frame->GetSensorHzLabel(1)->GetLabel().length(), 7u);
    ExpectReadoutsAtTheirSize();
    sim::SetFrequencies(1, 50000.0, 49000.0);
    sim::SetTemperature(1, 25.0);
    Ticks(2);
    ExpectReadoutsAtTheirSize();

    EXPECT_EQ(windowLayouts, 0);
    EXPECT_EQ(notebookLayouts, 0);
    g_signal_handlers_disconnect_by_data(frame->m_widget, &windowLayouts);
    g_signal_handlers_disconnect_by_data(frame->GetNotebook()->m_widget, &notebookLayouts);
}
