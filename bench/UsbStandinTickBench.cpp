// One reading tick on the real-board path (our libftdi1 backend, Debian's
// libftdi1, the USB stand-in below it) beside the same tick on the simulated
// board behind the D2XX layer. Run under xvfb-run from the build directory:
//   xvfb-run -a ./UsbStandinTickBench
// The program runs the simulated tick itself and the real-path tick in a child
// with the stand-in preloaded. On the real path every read waits for the chip's
// 16 ms latency timer; the stand-in counts that wait in board time instead of
// sleeping, and the tick's time here is the wall-clock time plus that wait.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <wx/wx.h>

#include "bench/BenchToolkit.h"
#include "frame/MainFrame.h"
#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

extern char** environ;

namespace {

constexpr const char* kRowFileVariable = "KORVA_BENCH_USB_ROW";

using LatencyProbe = double (*)();

// The stand-in's running total of latency waits; none on the simulated board.
LatencyProbe FindLatencyProbe()
{
    return reinterpret_cast<LatencyProbe>(dlsym(RTLD_DEFAULT, "korva_usb_standin_latency_ms"));
}

bool OnRealPath()
{
    return std::getenv(kRowFileVariable) != nullptr;
}

void BM_ReadingTick(benchmark::State& state)
{
    const LatencyProbe latency = FindLatencyProbe();
    cMainFrame* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize,
                                       wxDEFAULT_FRAME_STYLE);
    frame->GetLogToFileCheck()->SetValue(false);  // no files from a benchmark
    for (auto& sensor : g_sensor)
        sensor.populated = 1;
    wxCommandEvent start(wxEVT_BUTTON, ID_START_READING);
    frame->ProcessWindowEvent(start);
    double waited = 0.0;
    for (auto _ : state) {
        const double latencyBefore = latency ? latency() : 0.0;
        const auto before = std::chrono::steady_clock::now();
        wxTimerEvent tick(*frame->Timer());
        frame->ProcessWindowEvent(tick);
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        const double latencyMs = latency ? latency() - latencyBefore : 0.0;
        waited += latencyMs;
        state.SetIterationTime((wallMs + latencyMs) / 1000.0);
    }
    state.counters["latency_ms"] = benchmark::Counter(waited, benchmark::Counter::kAvgIterations);
    state.SetLabel(OnRealPath() ? "real path, latency timer modelled" : "simulated board");
    frame->ProcessWindowEvent(start);  // stop again
    delete frame;
}
BENCHMARK(BM_ReadingTick)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the one result this program measures, to print it beside the other path's.
class RowReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            tickMs = run.GetAdjustedRealTime();
            auto it = run.counters.find("latency_ms");
            latencyMs = it != run.counters.end() ? static_cast<double>(it->second) : 0.0;
            measured = true;
        }
    }
    bool   measured = false;
    double tickMs = 0.0;
    double latencyMs = 0.0;
};

// Runs this program again on the real path; returns its row ("tick latency").
bool RunRealPath(char** argv, double* tickMs, double* latencyMs)
{
    const std::string row = "/tmp/korva-usb-bench-" + std::to_string(getpid()) + ".txt";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("KORVA_USB=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("KORVA_USB=usb");
    env.push_back(std::string("LD_PRELOAD=") + KORVA_USB_STANDIN);
    env.push_back(std::string(kRowFileVariable) + "=" + row);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(row);
    const bool ok = static_cast<bool>(in >> *tickMs >> *latencyMs);
    std::remove(row.c_str());
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> originalArgs(argv, argv + argc);
    originalArgs.push_back(nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool realPath = OnRealPath();
    if (!realPath)
        setenv("KORVA_USB", "simulated", 1);
    if (!StartBenchToolkit(argc, argv))
        return 1;
    if (!realPath) {
        // The simulated board's waits pass in board time; on the real path the
        // board is the stand-in's, which this process does not reach.
        sim::Reset();
        sim::SetRealTime(false);
    }
    RowReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    wxEntryCleanup();

    if (realPath) {
        std::ofstream out(std::getenv(kRowFileVariable));
        out << reporter.tickMs << " " << reporter.latencyMs << "\n";
        return reporter.measured ? 0 : 1;
    }
    double usbTick = 0.0, usbLatency = 0.0;
    if (!reporter.measured || !RunRealPath(originalArgs.data(), &usbTick, &usbLatency)) {
        std::fprintf(stderr, "the real-path run failed\n");
        return 1;
    }
    std::printf("\nOne reading tick                        time [ms]   of it latency timer [ms]\n");
    std::printf("simulated board (D2XX layer)         %10.3f   %10.3f\n", reporter.tickMs, reporter.latencyMs);
    std::printf("real path (libftdi1 + USB stand-in)  %10.3f   %10.3f\n", usbTick, usbLatency);
    return 0;
}
