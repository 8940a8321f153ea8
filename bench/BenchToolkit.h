// Toolkit start-up shared by the benchmark programs that build windows.
#pragma once

#include <cstdio>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "frame/App.h"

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
