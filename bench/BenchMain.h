#pragma once

#include <QString>
#include <benchmark/benchmark.h>
#include <functional>

// Runs the registered benchmarks inside the program's own application object, on the offscreen platform
// unless QT_QPA_PLATFORM names another. afterRun frees what the benchmarks kept, while the application lives.
int runBenchmarks(int argc, char **argv, const std::function<void()> &afterRun = {});

// Ends the benchmark with the failure as its error; the caller leaves its loop.
void skipWithError(benchmark::State &state, const QString &failure);

#define KIV_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return runBenchmarks(argc, argv);                                                                              \
    }
