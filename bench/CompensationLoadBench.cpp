// Loading a compensation file with a full 200-row table from disk: reading and
// decoding the bytes, then parsing every section, as the frame does before it
// fills the records and the page. The frame's controls are not part of it, so
// no display is needed. Counter: load_200_rows_ms, the mean CPU time of one load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/CompensationFileText.h"
#include "bench/CpuClock.h"
#include "production/CompensationFile.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSerial1 = 1200;
constexpr uint32_t kSerial2 = 1201;

void BM_LoadCompensationFile(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "korva-bench-comp-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path file = fs::path(pattern) / CompensationFileName(kSerial1);
    std::ofstream(file, std::ios::binary) << TwoHundredRowFile(kSerial1, kSerial2);
    const uint32_t serial[kCompSensors] = {kSerial1, kSerial2};

    const double startMs = ProcessCpuMs();
    for (auto _ : state) {
        const sTextFile text = ReadTextFile(file.string());
        sCompensationData data = ParseCompensationFile(text.text, kCompFileKey21A, serial);
        benchmark::DoNotOptimize(data);
        if (data.end != eCompLoadEnd::Complete || data.lut.size() != kCompLutMaxRows) {
            state.SkipWithError("the file did not load whole");
            break;
        }
    }
    const double cpuMs = ProcessCpuMs() - startMs;
    if (state.iterations() > 0)
        state.counters["load_200_rows_ms"] = cpuMs / static_cast<double>(state.iterations());
    fs::remove_all(pattern);
}

} // namespace

BENCHMARK(BM_LoadCompensationFile)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
