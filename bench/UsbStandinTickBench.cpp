// One reading tick on the real-board path (our libftdi1 backend, Debian's
// libftdi1, the USB stand-in below it) beside the same tick on the simulated
// board behind the D2XX layer. Run under xvfb-run from the build directory:
//   xvfb-run -a ./UsbStandinTickBench [--benchmark_format=json]
//
// BM_ReadingTick/simulated runs here. BM_ReadingTick/real_path runs its ticks
// in a second run of this program with the stand-in preloaded, one tick each
// reading period apart as the program runs them, and reports them here, so one
// report (one JSON document with --benchmark_format=json) holds both runs.
//
// On the real path the stand-in does not sleep the waits it models: the reads'
// wait for the chip's latency timer and a write's wait for room in the chip's
// buffer. (A read's wait for an expiry that brings nothing, with no answer on
// its way, it does sleep: that one is in the wall-clock time.) A tick's time
// there is its wall-clock time plus those waits, as it would take with a
// board. Counters of the real-path run, per tick:
//   real_path_latency_ms   the reads' modelled waits
//   timer_waits            the waits for the latency timer, as the stand-in
//                          counts them: once for each answer it held back,
//                          once for each expiry that brought nothing
//   write_wait_ms          the writes' modelled waits
//   protocol_model_ms      the tick's duration as the controller protocol
//                          counts it: the 16 ms latency timer once per sensor
//                          read, 2 ms of select waits per frame (a read and a
//                          write per populated sensor), twice the gate pulse
//                          when a sensor is gated from outside
//   real_path_over_model   the tick's modelled time over protocol_model_ms
// Both runs use KRV-31A chips unless KORVA_SIM_CHIP says otherwise: they count
// over their own window, so a tick sends no gate pulse. (An FT2232H buffers a
// pulse of the default gate time whole and clocks it out after the tick, so a
// tick with one waits for far less than the protocol's count.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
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
#include "platform/d2xx/ftd2xx.h"

extern char** environ;

namespace {

// Set in the second run: where it writes one line per tick, and how many ticks.
constexpr const char* kResultFileVariable = "KORVA_BENCH_USB_RESULTS";
constexpr const char* kTickCountVariable = "KORVA_BENCH_USB_TICKS";
constexpr const char* kDefaultChip = "KRV-31A";
constexpr int         kRealPathTicks = 30;
constexpr double      kLatencyTimerMs = 16.0;
constexpr double      kSelectWaitsPerFrameMs = 2.0;

struct TickFigures {
    double wallMs = 0.0;
    double latencyMs = 0.0;
    long   timerWaits = 0;
    double writeWaitMs = 0.0;
    double protocolModelMs = 0.0;

    double ModelledMs() const { return wallMs + latencyMs + writeWaitMs; }
};

// The stand-in's running totals of the waits it modelled.
struct StandinProbe {
    double (*latencyMs)() = nullptr;
    long (*timerWaits)() = nullptr;
    double (*writeWaitMs)() = nullptr;

    StandinProbe()
    {
        latencyMs = reinterpret_cast<double (*)()>(dlsym(RTLD_DEFAULT, "korva_usb_standin_latency_ms"));
        timerWaits = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "korva_usb_standin_timer_waits"));
        writeWaitMs = reinterpret_cast<double (*)()>(dlsym(RTLD_DEFAULT, "korva_usb_standin_write_wait_ms"));
    }
    bool Present() const { return latencyMs && timerWaits && writeWaitMs; }
    TickFigures Now() const { return {0.0, latencyMs(), timerWaits(), writeWaitMs(), 0.0}; }
};

// The two gate pulses at the end of a tick, 0 when no sensor is gated from outside.
double GatePulsesMs(cMainFrame* frame)
{
    bool gated = false;
    for (const auto& sensor : g_sensor)
        gated = gated || sensor.externalGate == 1;
    return gated ? 2.0 * frame->GetGateTimeSpin()->GetValue() : 0.0;
}

// The controller protocol's count of one tick (see the top of the file).
double ProtocolModelMs(cMainFrame* frame)
{
    int populated = 0;
    for (const auto& sensor : g_sensor)
        populated += sensor.populated ? 1 : 0;
    return populated * kLatencyTimerMs + 2 * populated * kSelectWaitsPerFrameMs + GatePulsesMs(frame);
}

// Time between two ticks: when the program's timer fires again (never under
// 600 ms) the chip has long clocked out the tick before and its latency timer
// has run out. Waiting for just that keeps the run short.
DWORD PauseBetweenTicksMs(cMainFrame* frame)
{
    return static_cast<DWORD>(GatePulsesMs(frame) + 2 * kLatencyTimerMs);
}

cMainFrame* StartReadingFrame()
{
    auto* frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    frame->GetLogToFileCheck()->SetValue(false);  // no files from a benchmark
    for (auto& sensor : g_sensor)
        sensor.populated = 1;
    wxCommandEvent start(wxEVT_BUTTON, ID_START_READING);
    frame->ProcessWindowEvent(start);
    return frame;
}

void StopReading(cMainFrame* frame)
{
    wxCommandEvent start(wxEVT_BUTTON, ID_START_READING);
    frame->ProcessWindowEvent(start);
    delete frame;
}

void RunTick(cMainFrame* frame)
{
    wxTimerEvent tick(*frame->Timer());
    frame->ProcessWindowEvent(tick);
}

void BM_ReadingTick_Simulated(benchmark::State& state)
{
    cMainFrame* frame = StartReadingFrame();
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        RunTick(frame);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
    }
    state.counters["protocol_model_ms"] = ProtocolModelMs(frame);
    state.SetLabel(std::string("simulated board, ") + std::getenv("KORVA_SIM_CHIP"));
    StopReading(frame);
}

// The second run: ticks on the real path, one line of figures each.
int RunRealPathTicks(const char* resultPath, int ticks)
{
    const StandinProbe probe;
    if (!probe.Present()) {
        std::fprintf(stderr, "the USB stand-in is not preloaded\n");
        return 1;
    }
    cMainFrame* frame = StartReadingFrame();
    std::ofstream out(resultPath);
    for (int i = 0; i < ticks; ++i) {
        FT_Wait(PauseBetweenTicksMs(frame));
        const TickFigures before = probe.Now();
        const auto start = std::chrono::steady_clock::now();
        RunTick(frame);
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const TickFigures after = probe.Now();
        out << wallMs << ' ' << after.latencyMs - before.latencyMs << ' ' << after.timerWaits - before.timerWaits
            << ' ' << after.writeWaitMs - before.writeWaitMs << ' ' << ProtocolModelMs(frame) << '\n';
    }
    StopReading(frame);
    return out ? 0 : 1;
}

// Starts the second run with the stand-in preloaded and reads its figures.
bool RealPathTicks(int ticks, std::vector<TickFigures>* figures)
{
    const std::string results = "/tmp/korva-usb-bench-" + std::to_string(getpid()) + ".txt";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("KORVA_USB=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("KORVA_USB=usb");
    env.push_back(std::string("LD_PRELOAD=") + KORVA_USB_STANDIN);
    env.push_back(std::string(kResultFileVariable) + "=" + results);
    env.push_back(std::string(kTickCountVariable) + "=" + std::to_string(ticks));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};

    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // Its console output would spoil this run's report.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(results);
    for (TickFigures f; in >> f.wallMs >> f.latencyMs >> f.timerWaits >> f.writeWaitMs >> f.protocolModelMs;)
        figures->push_back(f);
    std::remove(results.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && static_cast<int>(figures->size()) == ticks;
}

void BM_ReadingTick_RealPath(benchmark::State& state)
{
    std::vector<TickFigures> ticks;
    if (!RealPathTicks(static_cast<int>(state.max_iterations), &ticks)) {
        state.SkipWithError("the real-path run failed");
        return;
    }
    TickFigures sum;
    double modelledMs = 0.0;
    size_t i = 0;
    for (auto _ : state) {
        const TickFigures& tick = ticks[i++];
        state.SetIterationTime(tick.ModelledMs() / 1000.0);
        sum.latencyMs += tick.latencyMs;
        sum.timerWaits += tick.timerWaits;
        sum.writeWaitMs += tick.writeWaitMs;
        sum.protocolModelMs += tick.protocolModelMs;
        modelledMs += tick.ModelledMs();
    }
    const double n = static_cast<double>(ticks.size());
    state.counters["real_path_latency_ms"] = sum.latencyMs / n;
    state.counters["timer_waits"] = sum.timerWaits / n;
    state.counters["write_wait_ms"] = sum.writeWaitMs / n;
    state.counters["protocol_model_ms"] = sum.protocolModelMs / n;
    state.counters["real_path_over_model"] = modelledMs / sum.protocolModelMs;
    state.SetLabel(std::string("real path, waits modelled, ") + std::getenv("KORVA_SIM_CHIP"));
}

} // namespace

BENCHMARK(BM_ReadingTick_Simulated)->Name("BM_ReadingTick/simulated")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingTick_RealPath)
    ->Name("BM_ReadingTick/real_path")
    ->Iterations(kRealPathTicks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("KORVA_SIM_CHIP", kDefaultChip, 0);
    const char* resultPath = std::getenv(kResultFileVariable);
    const char* ticks = std::getenv(kTickCountVariable);
    if (resultPath != nullptr && ticks != nullptr) {
        if (!StartBenchToolkit(argc, argv))
            return 1;
        const int status = RunRealPathTicks(resultPath, std::atoi(ticks));
        wxEntryCleanup();
        return status;
    }

    // The simulated board's waits pass in board time; on the real path the
    // board is the stand-in's, in the other run.
    return RunWindowBenchmarks(argc, argv);
}
