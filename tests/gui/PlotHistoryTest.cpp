// The plot history: one point per cycle for every series, the trimming after
// 10,000 cycles, the reset and "Clear Plots". The reading tick is not driven
// here: the tests set the cycle state as the tick leaves it and call UpdatePlots.
#include "tests/support/GuiTest.h"

#include <wx/dcmemory.h>

#include "platform/mathplot/mathplot.h"

namespace {

struct Series {
    const char* name;
    mpFXYVector* layer;
    std::vector<double>* xs;
    std::vector<double>* ys;
};

std::vector<Series> AllSeries()
{
    return {{"Sensor 1", g_layerSensor1, &g_plotSensor1X, &g_plotSensor1Y},
            {"Reference 1", g_layerReference1, &g_plotReference1X, &g_plotReference1Y},
            {"Diff 1", g_layerDiff1, &g_plotDiff1X, &g_plotDiff1Y},
            {"Average", g_layerAverage, &g_plotAverageX, &g_plotAverageY},
            {"Sensor 2", g_layerSensor2, &g_plotSensor2X, &g_plotSensor2Y},
            {"Reference 2", g_layerReference2, &g_plotReference2X, &g_plotReference2Y},
            {"Diff 2", g_layerDiff2, &g_plotDiff2X, &g_plotDiff2Y}};
}

class PlotHistoryTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The "Display" combo with the one socket, as detection leaves it.
        display = frame->GetDisplayCombo();
        display->Clear();
        display->Append("Socket 0-0-0");
        display->SetSelection(0);
    }

    void SetRecords(double base)
    {
        g_sensor[0].fsensPlot = base + 1;
        g_sensor[0].frefPlot = base + 2;
        g_sensor[0].tid = base + 3;
        g_s0s1Avg = base + 4;
        g_sensor[1].fsensPlot = base + 5;
        g_sensor[1].frefPlot = base + 6;
        g_sensor[1].tid = base + 7;
    }

    // One cycle's point, as the tick adds it on a cycle where the history grows.
    void Cycle(double count)
    {
        g_cycleCount = count;
        g_started = 1;
        SetRecords(count * 10);
        frame->UpdatePlots();
    }

    // Histories holding x = first .. last, as an uninterrupted run leaves them.
    void Prefill(double first, double last)
    {
        for (const Series& s : AllSeries()) {
            s.xs->clear();
            s.ys->clear();
            for (double x = first; x <= last; ++x) {
                s.xs->push_back(x);
                s.ys->push_back(x);
            }
            s.layer->SetData(*s.xs, *s.ys);
        }
    }

    wxComboBox* display = nullptr;
};

} // namespace

TEST_F(PlotHistoryTest, FirstPointAfterAResetCarriesTheCycleCountAndEveryRecordValue)
{
    frame->ResetPlotHistory();
    Cycle(4.0);

    const double expected[] = {41, 42, 43, 44, 45, 46, 47};
    size_t k = 0;
    for (const Series& s : AllSeries()) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.xs->size(), 1u);
        ASSERT_EQ(s.ys->size(), 1u);
        EXPECT_EQ(s.xs->front(), 4.0);
        EXPECT_EQ(s.ys->front(), expected[k++]);
        EXPECT_EQ(s.layer->GetXs(), *s.xs);   // the layer got a copy of the new pair
        EXPECT_EQ(s.layer->GetYs(), *s.ys);
    }
    // Both views were refitted around the new point.
    for (mpWindow* w : {frame->PlotWindow1(), frame->PlotWindow2()}) {
        EXPECT_LT(w->GetXmin(), 4.0);
        EXPECT_GT(w->GetXmax(), 4.0);
    }
    EXPECT_LT(frame->PlotWindow1()->GetYmin(), 43.0);
    EXPECT_GT(frame->PlotWindow1()->GetYmax(), 43.0);
    EXPECT_LT(frame->PlotWindow2()->GetYmin(), 47.0);
    EXPECT_GT(frame->PlotWindow2()->GetYmax(), 47.0);

    Cycle(5.0);
    Cycle(6.0);
    EXPECT_EQ(g_plotDiff2X, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(g_plotDiff2Y, (std::vector<double>{47, 57, 67}));
    EXPECT_DOUBLE_EQ(frame->PlotWindow2()->GetXmin(), 4.0);
    EXPECT_DOUBLE_EQ(frame->PlotWindow2()->GetXmax(), 6.0);
    EXPECT_DOUBLE_EQ(frame->PlotWindow2()->GetYmax(), 67.0);
}

TEST_F(PlotHistoryTest, OldestPointDropsOnlyOnceTheCountPassesTenThousand)
{
    const struct {
        double count;
        size_t length;
        double oldest;
    } cases[] = {
        {10000.0, 9997, 4.0},   // grows to x = 4 .. 10000
        {10001.0, 9997, 5.0},   // then each point replaces the oldest
    };
    Prefill(4.0, 9999.0);
    for (const auto& c : cases) {
        Cycle(c.count);
        for (const Series& s : AllSeries()) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(c.count));
            ASSERT_EQ(s.xs->size(), c.length);
            ASSERT_EQ(s.ys->size(), c.length);
            EXPECT_EQ(s.xs->front(), c.oldest);
            EXPECT_EQ(s.xs->back(), c.count);
            EXPECT_EQ(s.layer->CountPoints(), c.length);
        }
    }
    EXPECT_DOUBLE_EQ(frame->PlotWindow1()->GetXmin(), 5.0);
    EXPECT_DOUBLE_EQ(frame->PlotWindow1()->GetXmax(), 10001.0);
}

TEST_F(PlotHistoryTest, CountPastTheLimitWithEmptyHistoriesJustAddsThePoint)
{
    // START after a long run keeps the old count; a reset in between emptied the vectors.
    Cycle(25000.0);
    for (const Series& s : AllSeries()) {
        ASSERT_EQ(s.xs->size(), 1u) << s.name;
        EXPECT_EQ(s.xs->front(), 25000.0);
    }
}

TEST_F(PlotHistoryTest, HiddenSeriesKeepGrowingAndShowEverythingWhenAddedAgain)
{
    mpWindow* w1 = frame->PlotWindow1();
    // "Reference 1 - Sensor 1" is shown at start; hide it, "Sensor 1" never was.
    frame->PlotFrame1()->ProcessCommand(ID_PLOT_SHOW_DIFF1);
    for (double count = 4; count <= 9; ++count)
        Cycle(count);
    EXPECT_EQ(g_layerSensor1->CountPoints(), 6u);
    EXPECT_EQ(g_layerDiff1->CountPoints(), 6u);

    frame->PlotFrame1()->ProcessCommand(ID_PLOT_SHOW_SENSOR1);
    frame->PlotFrame1()->ProcessCommand(ID_PLOT_SHOW_DIFF1);
    ASSERT_EQ(w1->GetLayer(static_cast<int>(w1->CountLayers()) - 2), g_layerSensor1);
    ASSERT_EQ(w1->GetLayer(static_cast<int>(w1->CountLayers()) - 1), g_layerDiff1);
    EXPECT_EQ(g_layerDiff1->GetXs(), (std::vector<double>{4, 5, 6, 7, 8, 9}));
    Cycle(10);
    w1->Fit();
    EXPECT_DOUBLE_EQ(w1->GetXmin(), 4.0);
    EXPECT_DOUBLE_EQ(w1->GetYmin(), 41.0);    // Sensor 1 at x = 4
    EXPECT_DOUBLE_EQ(w1->GetYmax(), 103.0);   // Reference 1 - Sensor 1 at x = 10
}

TEST_F(PlotHistoryTest, ResetEmptiesEverySeriesAndRestartsTheCycleState)
{
    for (double count = 4; count <= 8; ++count)
        Cycle(count);
    g_startCycle = 3.0;
    g_sensor[0].averageStarted = g_sensor[1].averageStarted = 1;
    g_sensor[0].rads = 12.5;
    g_sensor[1].rads = -3.25;
    g_sensor[0].diffAvgState = g_sensor[1].diffAvgState = 99.0;

    frame->ResetPlotHistory();

    EXPECT_EQ(g_cycleCount, 0.0);
    EXPECT_EQ(g_startCycle, 0.0);
    EXPECT_EQ(g_started, 0);
    EXPECT_EQ(g_sensor[0].averageStarted, 0);
    EXPECT_EQ(g_sensor[1].averageStarted, 0);
    EXPECT_EQ(g_sensor[0].diffAvgState, 12.5);
    EXPECT_EQ(g_sensor[1].diffAvgState, -3.25);
    for (const Series& s : AllSeries()) {
        EXPECT_TRUE(s.xs->empty()) << s.name;
        EXPECT_TRUE(s.ys->empty()) << s.name;
        EXPECT_EQ(s.layer->CountPoints(), 0u) << s.name;
    }
    // Drawing the emptied windows is harmless.
    wxBitmap bitmap(300, 300);
    wxMemoryDC dc(bitmap);
    frame->PlotWindow1()->DrawCanvas(dc, bitmap.GetSize());
}

TEST_F(PlotHistoryTest, ClearPlotsLeavesTheTimerAsItWas)
{
    wxWindow* clear = frame->FindWindow(ID_CLEAR_PLOTS);

    // Stopped: histories emptied, timer stays stopped.
    Cycle(4);
    Click(clear);
    EXPECT_TRUE(g_plotSensor1X.empty());
    EXPECT_EQ(g_cycleCount, 0.0);
    EXPECT_FALSE(frame->Timer()->IsRunning());

    // Running: restarted with the current period.
    Cycle(4);
    g_timerPeriodMs = 1500;
    frame->Timer()->Start(2500, wxTIMER_CONTINUOUS);
    Click(clear);
    EXPECT_TRUE(g_plotSensor2Y.empty());
    EXPECT_TRUE(frame->Timer()->IsRunning());
    EXPECT_EQ(frame->Timer()->GetInterval(), 1500);
    frame->Timer()->Stop();
}

TEST_F(PlotHistoryTest, ASocketWithoutRecordsAddsNoPoint)
{
    display->Append("Socket 0-0-1");
    display->SetSelection(1);
    Cycle(4);
    for (const Series& s : AllSeries())
        EXPECT_TRUE(s.xs->empty()) << s.name;

    display->SetSelection(0);
    Cycle(5);
    EXPECT_EQ(g_plotSensor1X, (std::vector<double>{5}));
}

TEST_F(PlotHistoryTest, ChoosingTheDisplayEntryAgainEmptiesTheHistories)
{
    for (double count = 4; count <= 7; ++count)
        Cycle(count);
    g_startCycle = 2.0;

    Choose(display, 0);

    for (const Series& s : AllSeries()) {
        EXPECT_TRUE(s.xs->empty()) << s.name;
        EXPECT_TRUE(s.ys->empty()) << s.name;
        EXPECT_EQ(s.layer->CountPoints(), 0u) << s.name;
    }
    EXPECT_EQ(g_cycleCount, 0.0);
    EXPECT_EQ(g_startCycle, 0.0);
    EXPECT_EQ(g_started, 0);
    for (mpWindow* w : {frame->PlotWindow1(), frame->PlotWindow2()})
        EXPECT_LT(w->GetXmax(), 4.0);   // refitted to the empty plot
}

// Driven by real reading ticks on the simulated board.
TEST_F(PlotHistoryTest, ClearPlotsWhileReadingRestartsOnTheFourthTickWithThatTicksReadings)
{
    frame->GetLogToFileCheck()->SetValue(false);   // logging has its own tests
    g_sensor[0].populated = g_sensor[1].populated = 1;
    Click(frame->GetStartReadingButton());
    for (int tick = 0; tick < 6; ++tick)
        Tick();
    ASSERT_EQ(g_plotSensor1X.size(), 3u);

    wxWindow* clear = frame->FindWindow(ID_CLEAR_PLOTS);
    ASSERT_NE(clear, nullptr);
    Click(clear);
    EXPECT_TRUE(frame->Timer()->IsRunning());
    for (int tick = 1; tick <= 3; ++tick) {
        Tick();
        for (const Series& s : AllSeries())
            EXPECT_TRUE(s.xs->empty()) << s.name << ", tick " << tick;
    }
    Tick();

    const double expected[] = {g_sensor[0].fsensPlot, g_sensor[0].frefPlot, g_sensor[0].tid, g_s0s1Avg,
                               g_sensor[1].fsensPlot, g_sensor[1].frefPlot, g_sensor[1].tid};
    EXPECT_GT(expected[0], 0.0);   // a real reading, not an untouched record
    EXPECT_GT(expected[5], 0.0);
    size_t k = 0;
    for (const Series& s : AllSeries()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(*s.xs, (std::vector<double>{4.0}));
        EXPECT_EQ(*s.ys, (std::vector<double>{expected[k++]}));
        EXPECT_EQ(s.layer->GetYs(), *s.ys);
    }
    // Each window shows its series at start, "Reference n - Sensor n", refitted around the new point.
    const struct {
        mpWindow* window;
        double y;
    } views[] = {{frame->PlotWindow1(), g_sensor[0].tid}, {frame->PlotWindow2(), g_sensor[1].tid}};
    for (const auto& v : views) {
        EXPECT_LT(v.window->GetXmin(), 4.0);
        EXPECT_GT(v.window->GetXmax(), 4.0);
        EXPECT_LT(v.window->GetYmin(), v.y);
        EXPECT_GT(v.window->GetYmax(), v.y);
    }
    Click(frame->GetStartReadingButton());
    EXPECT_FALSE(frame->Timer()->IsRunning());
}
