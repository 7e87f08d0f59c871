// The main of every benchmark program: Google Benchmark's, with defaults that make a
// plain run report the median and the spread (standard deviation, coefficient of
// variation) over repetitions rather than one sample or the best of a few, with the
// repetitions of all benchmarks interleaved in random order, so that a benchmark and
// its baseline meet the same load of a shared machine. Flags given on the command line
// come later and win.
#include "bench_support.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> defaults{"--benchmark_repetitions=5", "--benchmark_display_aggregates_only=true",
                                      "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> args{argv[0]};
    for (std::string& d : defaults) args.push_back(d.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
