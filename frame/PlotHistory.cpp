// The plot history: one point per reading cycle for every series, kept for the
// last stretch of cycles, and its reset.
#include "frame/PlotHistory.h"
#include "frame/ConfigControls.h"

#include <array>

#include "frame/MainFrame.h"
#include "platform/mathplot/mathplot.h"

namespace {

struct SeriesHistory {
    mpFXYVector* layer;
    std::vector<double>& xs;
    std::vector<double>& ys;
};

std::array<SeriesHistory, 4> Window1Series()
{
    return {{{g_layerSensor1, g_plotSensor1X, g_plotSensor1Y},
             {g_layerReference1, g_plotReference1X, g_plotReference1Y},
             {g_layerDiff1, g_plotDiff1X, g_plotDiff1Y},
             {g_layerAverage, g_plotAverageX, g_plotAverageY}}};
}

std::array<SeriesHistory, 3> Window2Series()
{
    return {{{g_layerSensor2, g_plotSensor2X, g_plotSensor2Y},
             {g_layerReference2, g_plotReference2X, g_plotReference2Y},
             {g_layerDiff2, g_plotDiff2X, g_plotDiff2Y}}};
}

void DropOldest(std::vector<double>& v)
{
    if (!v.empty())
        v.erase(v.begin());
}

// The layer holds a copy, so every change of a pair is handed on to it.
void Append(const SeriesHistory& s, double x, double y)
{
    s.xs.push_back(x);
    s.ys.push_back(y);
    s.layer->SetData(s.xs, s.ys);
}

void Clear(const SeriesHistory& s)
{
    s.xs.clear();
    s.ys.clear();
    s.layer->SetData(s.xs, s.ys);
}

void Redraw(mpWindow* window)
{
    window->UpdateAll();
    window->Fit();
}

} // namespace

bool PlotHistoryDropsOldest(double cycleCount)
{
    return cycleCount > static_cast<double>(kPlotHistoryLimit);
}

int PlotRecordBase(int displaySelection)
{
    // Both sensors of the shown socket must have records.
    const int socket = ShownSocket(displaySelection);
    return SensorIndexForSocket(socket, 1) >= 0 ? SensorIndexForSocket(socket, 0) : -1;
}

void cMainFrame::UpdatePlots()
{
    wxComboBox* display = GetDisplayCombo();
    const int b = PlotRecordBase(display ? display->GetSelection() : wxNOT_FOUND);
    if (b < 0)
        return;
    const sSensor& first = g_sensor[b];
    const sSensor& second = g_sensor[b + 1];
    const double x = g_cycleCount;

    if (PlotHistoryDropsOldest(g_cycleCount)) {
        for (const SeriesHistory& s : Window1Series()) {
            DropOldest(s.xs);
            DropOldest(s.ys);
        }
        for (const SeriesHistory& s : Window2Series()) {
            DropOldest(s.xs);
            DropOldest(s.ys);
        }
    }
    const auto window1 = Window1Series();
    Append(window1[0], x, first.fsensPlot);
    Append(window1[1], x, first.frefPlot);
    Append(window1[2], x, first.tid);
    Append(window1[3], x, g_s0s1Avg);
    Redraw(m_plotWindow1);

    const auto window2 = Window2Series();
    Append(window2[0], x, second.fsensPlot);
    Append(window2[1], x, second.frefPlot);
    Append(window2[2], x, second.tid);
    Redraw(m_plotWindow2);
}

void cMainFrame::ResetPlotHistory()
{
    g_cycleCount = 0.0;
    g_startCycle = 0.0;
    g_started = 0;
    g_sensor[0].averageStarted = 0;
    for (const SeriesHistory& s : Window1Series())
        Clear(s);
    Redraw(m_plotWindow1);

    g_sensor[1].averageStarted = 0;
    for (const SeriesHistory& s : Window2Series())
        Clear(s);
    Redraw(m_plotWindow2);

    // With the average marked unstarted, the next conversion restarts it from here.
    g_sensor[0].diffAvgState = g_sensor[0].rads;
    g_sensor[1].diffAvgState = g_sensor[1].rads;
}

void cMainFrame::OnClearPlots(wxCommandEvent&)
{
    RunWithTimerPaused([this] { ResetPlotHistory(); });
}
