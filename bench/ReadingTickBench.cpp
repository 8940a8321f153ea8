// What a production run costs on the simulated board (its waits pass in board
// time, so only our own work is measured). Needs a display: run under xvfb-run.
//
//   BM_ReadingTick       one bare tick: two burst reads, two burst writes,
//                        conversion, checks, display refresh, plot point.
//   BM_ProductionRun     20,000 ticks as a technician runs them: "Log to file"
//                        on, both plot windows shown and repainted after every
//                        tick. Counters:
//                          cpu_over_mandated  CPU time of one tick with full
//                                             10,000-point histories, over the
//                                             8 ms of waits the protocol
//                                             mandates for a two-sensor tick;
//                          history_rss_mb     resident memory after 10,000
//                                             ticks minus the freshly built frame;
//                          rss_growth_mb      after 20,000 ticks minus after 10,000;
//                          plots_shown_rss_mb the part of history_rss_mb that
//                                             START's showing of the plot
//                                             windows takes before any tick.
//   BM_StartUpToFrame    start-up to the first shown main frame (startup_ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "bench/BenchWorkFolder.h"
#include "bench/CpuClock.h"
#include "frame/MainFrame.h"
#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "platform/mathplot/mathplot.h"

namespace {

constexpr double kMandatedWaitsMs = 8.0;
constexpr int    kHistoryTicks = 10000;

cMainFrame* NewFrame()
{
    return new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize, wxDEFAULT_FRAME_STYLE);
}

double ResidentMb()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the toolkit's pending work (paints included) as the main loop would
// between two ticks.
void RunEventLoop()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    loop->ProcessIdle();
}

void Tick(cMainFrame* frame)
{
    wxTimerEvent tick(*frame->Timer());
    frame->ProcessWindowEvent(tick);
}

// One frame at a time: the board, like the real one, opens for one owner only.
void BM_ReadingTick(benchmark::State& state)
{
    cMainFrame* frame = NewFrame();
    frame->GetLogToFileCheck()->SetValue(false);
    wxCommandEvent start(wxEVT_BUTTON, ID_START_READING);
    frame->ProcessWindowEvent(start);
    for (auto _ : state)
        Tick(frame);
    frame->ProcessWindowEvent(start);  // stop again
    delete frame;
}
BENCHMARK(BM_ReadingTick)->Unit(benchmark::kMicrosecond);

void BM_ProductionRun(benchmark::State& state)
{
    const BenchWorkFolder logs;
    if (!logs.Made()) {
        state.SkipWithError("no temporary folder for the logs");
        return;
    }

    for (auto _ : state) {
        cMainFrame* frame = NewFrame();
        frame->Show(true);
        RunEventLoop();
        sim::ClearRecords();
        const double rssFresh = ResidentMb();

        long paints = 0;
        for (mpWindow* w : {frame->PlotWindow1(), frame->PlotWindow2()})
            w->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) { ++paints; e.Skip(); });

        frame->GetLogToFileCheck()->SetValue(true);
        wxCommandEvent start(wxEVT_BUTTON, ID_START_READING);
        frame->ProcessWindowEvent(start);
        RunEventLoop();
        RunEventLoop();
        sim::ClearRecords();
        const double rssShown = ResidentMb();
        // The toolkit paints at most once per screen frame; a tick is much
        // shorter than a real period, so each window is made to paint now.
        // The stand-in keeps the last megabytes of transfers and trace lines for
        // the tests to read; a real board keeps none, so they are let go each tick
        // and the memory figures count only the program's own.
        auto tickAndRepaint = [frame] {
            Tick(frame);
            sim::ClearRecords();
            frame->PlotWindow1()->Update();
            frame->PlotWindow2()->Update();
            RunEventLoop();
        };

        for (int n = 0; n < kHistoryTicks; ++n)
            tickAndRepaint();
        const double rssHistory = ResidentMb();

        const long paintsBefore = paints;
        const double cpu0 = ProcessCpuMs();
        for (int n = 0; n < kHistoryTicks; ++n)
            tickAndRepaint();
        const double cpuMsPerTick = (ProcessCpuMs() - cpu0) / kHistoryTicks;
        const double rssAfter = ResidentMb();

        state.counters["cpu_over_mandated"] = cpuMsPerTick / kMandatedWaitsMs;
        state.counters["cpu_ms_per_tick"] = cpuMsPerTick;
        state.counters["history_rss_mb"] = rssHistory - rssFresh;
        state.counters["plots_shown_rss_mb"] = rssShown - rssFresh;
        state.counters["rss_growth_mb"] = rssAfter - rssHistory;
        state.counters["paints_per_tick"] = static_cast<double>(paints - paintsBefore) / kHistoryTicks;
        state.counters["points_per_series"] = static_cast<double>(g_plotSensor1X.size());

        frame->ProcessWindowEvent(start);  // stop, closing the logs
        delete frame;
        RunEventLoop();
    }
}
BENCHMARK(BM_ProductionRun)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StartUpToFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cMainFrame* frame = NewFrame();
        frame->Show(true);
        // Shown means on the screen, which takes the toolkit's own round trips.
        while (!frame->IsShownOnScreen())
            RunEventLoop();
        RunEventLoop();
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.PauseTiming();
        delete frame;
        RunEventLoop();
        state.ResumeTiming();
    }
    state.counters["startup_ms"] = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUpToFrame)->Unit(benchmark::kMillisecond);

} // namespace
