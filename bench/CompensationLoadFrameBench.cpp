// Loading a compensation file with a full 200-row table into a built main
// frame on the simulated board, as the page's button does once a file is
// chosen: reading and parsing, then the records, the page's controls (the
// table text included), the timing settings and the plot reset. Needs a
// display: run under xvfb-run. Counter: load_200_rows_ms, the mean CPU time
// of one load (CompensationLoadBench gives the same without the frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <wx/wx.h>

#include "bench/CompensationFileText.h"
#include "bench/CpuClock.h"
#include "frame/MainFrame.h"
#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "production/CompensationFile.h"

namespace {

namespace fs = std::filesystem;

void BM_FrameLoadCompensationFile(benchmark::State& state)
{
    sim::Reset();
    sim::SetRealTime(false);
    sim::SetChipKind(sim::ChipKind::KRV21A);
    auto* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    std::string pattern = (fs::temp_directory_path() / "korva-bench-frame-comp-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        frame->Destroy();
        return;
    }
    const fs::path file = fs::path(pattern) / "chosen.txt";
    std::ofstream(file, std::ios::binary) << TwoHundredRowFile(g_sensor[0].serialNumber, g_sensor[1].serialNumber);

    const double startMs = ProcessCpuMs();
    for (auto _ : state) {
        g_compFileLoaded = 0;
        g_lutRows = 0;
        frame->LoadCompensationFile(file.string(), 0);
        if (!g_compFileLoaded || g_lutRows != kCompLutMaxRows) {
            state.SkipWithError("the file did not load whole");
            break;
        }
    }
    const double cpuMs = ProcessCpuMs() - startMs;
    if (state.iterations() > 0)
        state.counters["load_200_rows_ms"] = cpuMs / static_cast<double>(state.iterations());
    fs::remove_all(pattern);
    delete frame;
}

BENCHMARK(BM_FrameLoadCompensationFile)->Unit(benchmark::kMicrosecond);

} // namespace
