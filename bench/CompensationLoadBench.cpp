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

#include "production/CompensationFile.h"

namespace {

namespace fs = std::filesystem;

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr uint32_t kSerial1 = 1200;
constexpr uint32_t kSerial2 = 1201;

std::string TwoHundredRowFile()
{
    std::string text = "KRV21A_COMP_FILE\r\nMODE,1\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
                       "1200,412.9,-3,1201,300.5,4\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n0.500000\t,-0.200000\r\n"
                       "#0, LINEAR\r\nA1,B1,A2,B2\r\n1.23456789,-12.5,0.99,7\r\n#1, LUT\r\nX1,Y1,X2,Y2\r\n";
    char row[128];
    for (int r = 0; r < kCompLutMaxRows; ++r) {
        const double x = 50000.0 - 100.37 * r;
        std::snprintf(row, sizeof row, "%.3f,%.3f,%.3f,%.3f\r\n", x, x + 12.25, x - 900.5, x - 877.125);
        text += row;
    }
    return text + "#EOLUT\r\n";
}

void BM_LoadCompensationFile(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "korva-bench-comp-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path file = fs::path(pattern) / CompensationFileName(kSerial1);
    std::ofstream(file, std::ios::binary) << TwoHundredRowFile();
    const uint32_t serial[kCompSensors] = {kSerial1, kSerial2};

    const double startMs = ProcessCpuMs();
    for (auto _ : state) {
        const sTextFile text = ReadTextFile(file.string());
        sCompensationData data = ParseCompensationFile(text.lines, kCompFileKey21A, serial);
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
