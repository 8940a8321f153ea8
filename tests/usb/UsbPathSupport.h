// Running the program, or one scenario of this test binary, in a child process
// on either path to the board: the real one (our libftdi1 backend on Debian's
// libftdi1, with the USB stand-in preloaded) or the simulated board behind the
// D2XX layer. The child's board writes its trace to a file the parent reads.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace usbpath {

enum class Path { Usb, Simulated };

using Settings = std::vector<std::pair<std::string, std::string>>;

struct ChildRun {
    bool                     finished = false;   // false: it hung and was killed
    int                      exitCode = -1;
    std::vector<std::string> trace;              // the board's trace lines
    std::string              output;             // what it printed
};

// Runs one disabled test of this binary, named "Suite.DISABLED_Name".
ChildRun RunScenario(const std::string& test, Path path, const Settings& settings, int timeoutSeconds = 90);

// Runs the unchanged program until its start-up traffic has ended, then stops it.
ChildRun RunProgramStartUp(Path path, const Settings& settings);

// Trace lines of transfers: "A> .." and "A< ..", empty reads left out. On the
// real path an answer may reach the host in parts, one read each: reads that
// follow each other on a channel are joined into one line.
std::vector<std::string> TransferLines(const std::vector<std::string>& trace);

// How many transfers the board counted (towards KORVA_SIM_UNPLUG_AFTER).
long CountedTransfers(const std::vector<std::string>& trace);

// Lines containing `part`.
std::vector<std::string> LinesWith(const std::vector<std::string>& trace, const std::string& part);

const char* PathName(Path path);
inline void PrintTo(Path path, std::ostream* os) { *os << PathName(path); }

// What the stand-in preloaded into this process has spared the host so far, in
// board time (all zero without it): IN transfers waiting for answers, how many
// of them ended on a latency timer, OUT transfers waiting for room in the chip;
// and where the host stands on the board's clock.
struct StandinCounts {
    double latencyMs = 0.0;
    long   timerWaits = 0;
    double writeWaitMs = 0.0;
    double boardMs = 0.0;
};
StandinCounts ReadStandinCounts();
StandinCounts operator-(const StandinCounts& after, const StandinCounts& before);

} // namespace usbpath
