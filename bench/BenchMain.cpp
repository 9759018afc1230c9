/*
 * Runs the registered benchmarks inside one application object and gives them their error report
 * and median.
 */
#include "BenchMain.h"

#include "platform/Application.h"
#include "platform/LocaleFormat.h"

#include <algorithm>

int runBenchmarks(int argc, char **argv, const std::function<void()> &afterRun)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Qt chooses its platform plugin while the application object is built, so the default has to
    // be in place before that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    LocaleFormat::loadFromEnvironment();
    benchmark::RunSpecifiedBenchmarks();
    if (afterRun)
        afterRun();
    benchmark::Shutdown();
    return 0;
}

void skipWithError(benchmark::State &state, const QString &failure)
{
    state.SkipWithError(failure.toStdString().c_str());
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    if (samples.size() % 2 == 1)
        return *middle;
    // nth_element left the smaller half before middle, so the largest there is the other central
    // sample: 4, 1, 3, 2 gives (3 + 2) / 2 = 2.5.
    return (*middle + *std::max_element(samples.begin(), middle)) / 2;
}
