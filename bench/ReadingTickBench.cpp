// Cost of one reading tick on the simulated board: two burst reads, two burst
// writes, conversion, checks, display refresh, plot point. Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <wx/wx.h>

#include "frame/MainFrame.h"
#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

cMainFrame* NewFrame()
{
    return new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize, wxDEFAULT_FRAME_STYLE);
}

// One frame at a time: the board, like the real one, opens for one owner only.
void BM_ReadingTick(benchmark::State& state)
{
    cMainFrame* frame = NewFrame();
    frame->GetLogToFileCheck()->SetValue(false);  // no files from a benchmark
    wxCommandEvent start(wxEVT_BUTTON, ID_START_READING);
    frame->ProcessWindowEvent(start);
    for (auto _ : state) {
        wxTimerEvent tick(*frame->Timer());
        frame->ProcessWindowEvent(tick);
    }
    frame->ProcessWindowEvent(start);  // stop again
    delete frame;
}
BENCHMARK(BM_ReadingTick)->Unit(benchmark::kMicrosecond);

void BM_StartUpToFrame(benchmark::State& state)
{
    for (auto _ : state) {
        cMainFrame* frame = NewFrame();
        frame->Show(true);
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setenv("KORVA_USB", "simulated", 1);
    wxApp::SetInstance(new BenchApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr());  // no message box may stop a benchmark
    sim::Reset();
    sim::SetRealTime(false);  // the board's waits pass in board time, not wall time
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
