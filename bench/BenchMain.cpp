// The entry of the benchmark programs that build windows: the toolkit started
// with a bare application, the simulated board in board time, and an event loop
// made active so that what the frame defers (CallAfter, idle work) has a loop to
// go to. Linked into each such program in place of a main() of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <wx/evtloop.h>

#include "bench/BenchToolkit.h"
#include "frame/App.h"
#include "platform/d2xx/SimBoard.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setenv("KORVA_USB", "simulated", 1);
    if (!StartBenchToolkit(argc, argv))
        return 1;
    SetLoopDefaults();   // the loop runs as in the program
    sim::Reset();
    sim::SetRealTime(false);  // the board's waits pass in board time, not wall time
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    // Also deletes the top-level windows a benchmark left behind.
    wxEntryCleanup();
    return 0;
}
