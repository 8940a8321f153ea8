// The entry of the benchmark programs that build windows. Linked into each such
// program in place of a main() of its own.
#include "bench/BenchToolkit.h"

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
