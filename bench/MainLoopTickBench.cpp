// What a reading tick costs the way a technician's machine runs it: the
// program's own main loop and its own reading timer at the shortest period,
// 600 ms, with the main window and both plot windows on the screen, the plots
// showing their default series over full 10,000-point histories, and "Log to
// file" on. Nothing but the loop drives the ticks; the toolkit paints when it
// would. Needs a display: run under xvfb-run with a screen that holds the
// windows (1600x1200, as the tests use).
//
//   BM_MainLoopTicks   a fixed number of ticks after a few to settle. Counters:
//                        tick_cpu_over_mandated  CPU time of the whole process
//                                                per tick (the loop's painting,
//                                                layout and idle work included)
//                                                over the 8 ms of waits the
//                                                protocol mandates per tick;
//                        cpu_ms_per_tick         the same in ms;
//                        cycle_ms                wall time from tick to tick;
//                        page_faults_per_tick    pages the process faulted in.
//
// The histories are filled first by 10,000 ticks run straight through the
// frame, the windows' painting held until the loop runs; that part is not
// measured. The run takes about two minutes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "bench/BenchWorkFolder.h"
#include "bench/CpuClock.h"
#include "frame/MainFrame.h"
#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

constexpr double kMandatedWaitsMs = 8.0;
constexpr int    kHistoryTicks = 10000;
constexpr int    kSettleTicks = 5;
constexpr int    kMeasuredTicks = 100;
constexpr int    kShortestPeriodMs = 600;

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void PressStart(cMainFrame* frame)
{
    wxButton* start = frame->GetStartReadingButton();
    wxCommandEvent click(wxEVT_BUTTON, start->GetId());
    click.SetEventObject(start);
    start->ProcessWindowEvent(click);
}

void RunPending()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    loop->ProcessIdle();
}

void BM_MainLoopTicks(benchmark::State& state)
{
    const BenchWorkFolder logs;
    if (!logs.Made()) {
        state.SkipWithError("no temporary folder for the logs");
        return;
    }

    for (auto _ : state) {
        // The board's clock follows the wall clock, as a real board's does: the
        // counters latch a new window every second and the readouts move.
        sim::Reset();
        sim::SetRealTime(true);
        auto* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE);
        frame->Show(true);
        while (!frame->IsShownOnScreen())
            RunPending();
        PressStart(frame);
        // The default settings ("Auto", board-gated sensors) ask for the shortest period.
        if (g_timerPeriodMs != kShortestPeriodMs) {
            state.SkipWithError("the reading period is not the shortest");
            PressStart(frame);
            delete frame;
            break;
        }

        // Ticks back to back fill the histories within seconds of the board's
        // clock: the series show a steady sensor's count noise on a slow drift.
        wxTimerEvent fill(*frame->Timer());
        for (int n = 0; n < kHistoryTicks; ++n) {
            frame->ProcessWindowEvent(fill);
            sim::ClearRecords();
        }

        // Counts the ticks as the timer delivers them; at the last it ends the loop.
        int ticks = 0;
        double cpuStart = 0.0, cpuEnd = 0.0;
        long faultsStart = 0, faultsEnd = 0;
        std::chrono::steady_clock::time_point wallStart, wallEnd;
        frame->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
            // The stand-in keeps its transfers for tests to read; a real board keeps none.
            sim::ClearRecords();
            if (ticks == kSettleTicks) {
                faultsStart = MinorFaults();
                cpuStart = ProcessCpuMs();
                wallStart = std::chrono::steady_clock::now();
            }
            if (ticks == kSettleTicks + kMeasuredTicks) {
                cpuEnd = ProcessCpuMs();
                faultsEnd = MinorFaults();
                wallEnd = std::chrono::steady_clock::now();
                wxTheApp->ExitMainLoop();
                return;   // this tick is not run
            }
            ++ticks;
            event.Skip();
        }, frame->Timer()->GetId());
        wxTheApp->MainLoop();

        const double cpuMsPerTick = (cpuEnd - cpuStart) / kMeasuredTicks;
        state.counters["tick_cpu_over_mandated"] = cpuMsPerTick / kMandatedWaitsMs;
        state.counters["cpu_ms_per_tick"] = cpuMsPerTick;
        state.counters["cycle_ms"] =
            std::chrono::duration<double, std::milli>(wallEnd - wallStart).count() / kMeasuredTicks;
        state.counters["page_faults_per_tick"] = static_cast<double>(faultsEnd - faultsStart) / kMeasuredTicks;
        state.counters["points_per_series"] = static_cast<double>(g_plotSensor1X.size());

        PressStart(frame);  // stop, closing the logs
        delete frame;
        RunPending();
    }
}
BENCHMARK(BM_MainLoopTicks)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
