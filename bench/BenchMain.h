#pragma once

#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <vector>

// Runs the registered benchmarks inside the program's own application object, on the offscreen platform
// unless QT_QPA_PLATFORM names another. afterRun frees what the benchmarks kept, while the application lives.
int runBenchmarks(int argc, char **argv, const std::function<void()> &afterRun = {});

// Ends the benchmark with the failure as its error; the caller leaves its loop.
void skipWithError(benchmark::State &state, const QString &failure);

// The median of the samples (0 when there are none): the figure that the ratios compare, as one slow call
// (a commit that waited long for the disk, a bus daemon descheduled) moves a mean but not a median.
double median(std::vector<double> samples);

// Seconds that the call took on the steady clock.
template <typename Call>
double secondsOf(Call &&call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#define KIV_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return runBenchmarks(argc, argv);                                                                              \
    }
