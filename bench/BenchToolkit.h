// Toolkit start-up shared by the benchmark programs that build windows.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <wx/evtloop.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "frame/App.h"
#include "platform/d2xx/SimBoard.h"

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Starts the toolkit with a bare application; says why and returns false where
// it cannot (no display). Log messages go to stderr: no message box may stop a
// benchmark.
inline bool StartBenchToolkit(int& argc, char** argv)
{
    SetToolkitDefaults();   // the toolkit starts as in the program
    wxApp::SetInstance(new BenchApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (run under xvfb-run)\n");
        return false;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr());
    return true;
}

// Runs the benchmarks named on the command line with the toolkit started, the
// simulated board in board time, and an event loop made active so that what
// the frame defers (CallAfter, idle work) has a loop to go to.
inline int RunWindowBenchmarks(int argc, char** argv)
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
