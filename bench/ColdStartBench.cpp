// Cold start of the program, from exec to its main window on screen, over that
// of the least wxWidgets program showing one frame (bench/coldstart/HelloFrame),
// both run as whole processes in the same run, one after the other in turns.
// A GTK module loaded into both (bench/coldstart/ShownStampModule) stops the
// clock once the first top-level window has been mapped and painted and the X
// server has carried out the paint. Needs a display: run under xvfb-run.
//
//   BM_ColdStart  counters: cold_start_ms and hello_ms, the medians of the runs
//                 of each program; cold_start_over_hello, their ratio;
//                 cold_start_cpu_ms and hello_cpu_ms, the medians of the CPU
//                 time each process took (the X server's not counted), which a
//                 busy machine disturbs less than the times on the clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int    kRunsEach = 15;
constexpr double kTimeoutMs = 30000.0;

double MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The environment of this process with the module and the stamp file set, and
// with nothing the caller set for GTK modules: both programs load exactly one.
std::vector<std::string> ChildEnvironment(const std::string& stampFile)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("GTK_MODULES=", 0) != 0 && entry.rfind("KORVA_USB=", 0) != 0 &&
            entry.rfind("KORVA_SHOWN_STAMP=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string("GTK_MODULES=") + KORVA_SHOWN_STAMP_MODULE);
    env.push_back("KORVA_SHOWN_STAMP=" + stampFile);
    env.push_back("KORVA_USB=simulated");
    return env;
}

struct Start {
    double ms = -1.0;      // from the spawn to the window on screen; negative: never got there
    double cpuMs = 0.0;    // CPU time of the whole process, user and system
};

Start ColdStart(const char* program, const fs::path& folder)
{
    const std::string stampFile = (folder / "shown.stamp").string();
    fs::remove(stampFile);
    std::vector<std::string> env = ChildEnvironment(stampFile);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    Start result;
    pid_t pid = 0;
    const double start = MonotonicMs();
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0)
        return result;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (MonotonicMs() - start > kTimeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::ifstream in(stampFile);
    double shown = 0.0;
    if (!(in >> shown))
        return result;
    result.ms = shown - start;
    result.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return result;
}

void BM_ColdStart(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    // The program starts in a folder of its own: it finds no compensation file
    // there and writes nothing anywhere else.
    std::string pattern = (fs::temp_directory_path() / "korva-cold-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern;
    const fs::path oldCwd = fs::current_path();
    fs::current_path(folder);

    for (auto _ : state) {
        // One run of each first, so both find their libraries in the page cache.
        ColdStart(KORVA_HELLO_PROGRAM, folder);
        ColdStart(KORVA_PROGRAM, folder);
        std::vector<double> program, hello, programCpu, helloCpu;
        for (int i = 0; i < kRunsEach; ++i) {
            const Start h = ColdStart(KORVA_HELLO_PROGRAM, folder);
            const Start p = ColdStart(KORVA_PROGRAM, folder);
            if (h.ms < 0 || p.ms < 0) {
                state.SkipWithError("a program did not show its window");
                break;
            }
            hello.push_back(h.ms);
            program.push_back(p.ms);
            helloCpu.push_back(h.cpuMs);
            programCpu.push_back(p.cpuMs);
        }
        if (program.empty())
            break;
        const double programMs = Median(program);
        const double helloMs = Median(hello);
        state.SetIterationTime(programMs / 1e3);
        state.counters["cold_start_ms"] = programMs;
        state.counters["hello_ms"] = helloMs;
        state.counters["cold_start_over_hello"] = programMs / helloMs;
        state.counters["cold_start_min_ms"] = *std::min_element(program.begin(), program.end());
        state.counters["cold_start_max_ms"] = *std::max_element(program.begin(), program.end());
        state.counters["cold_start_cpu_ms"] = Median(programCpu);
        state.counters["hello_cpu_ms"] = Median(helloCpu);
    }

    fs::current_path(oldCwd);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_ColdStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
