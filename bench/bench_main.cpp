// The benches' main: the built resources first, so every page is measured with its text.
#include <benchmark/benchmark.h>

#include "BenchResources.h"

int main(int argc, char** argv) {
    bench::UseBuiltResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
