#include "BenchMain.h"
#include "FakeEncoder.h"
#include "OpenWatch.h"
#include "PrivateBus.h"
#include "StartUpFolder.h"
#include "XvfbDisplay.h"
#include "issuing/TForm_Main.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace {

constexpr int ProgramTimeout = 30000;

enum Platform { Offscreen, Xvfb };

QSize mainWindowSize()
{
    return TForm_Main(std::make_unique<FakeEncoder>()).size();
}

// The peak resident memory of a running process so far, in MiB, as the kernel counts it (VmHWM).
double peakMemoryMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // The kernel gives the file no size, so it is read whole rather than up to an end that atEnd() would see.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// One program and the file whose opening ends its start.
struct Start
{
    QString program;
    QStringList arguments;
    OpenWatch *watch;
    std::vector<double> seconds;
    std::vector<double> peakMiB;
};

// Starts the program and waits until it opens its watched file; its time and peak memory then, and the
// program is killed. Empty when it went well, else why not.
QString startOnce(Start &start, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    start.watch->drain();
    double peak = 0;
    bool reached = false;
    const double seconds = secondsOf([&] {
        process.start(start.program, start.arguments);
        reached = start.watch->waitForOpen(ProgramTimeout);
    });
    if (reached)
        peak = peakMemoryMiB(process.processId());
    process.kill();
    process.waitForFinished();
    if (!reached || peak <= 0)
        return QStringLiteral("%1 did not reach its end point: %2 %3")
            .arg(start.program, process.errorString(), QString::fromLocal8Bit(process.readAllStandardError()));
    start.seconds.push_back(seconds);
    start.peakMiB.push_back(peak);
    return {};
}

// The built program with six parameters, from starting it until its logon opens the database named in
// VELORK.INI, against the yardstick: a plain Qt program with a window of the main window's size holding a
// three-tab tab widget with texts, until its first page has been painted. The two start in turn, each
// first every other time, on the same bus and platform. Time is the program's; the counters give both
// medians, their ratio, and both peaks of resident memory at the end point with their ratio.
void startUp(benchmark::State &state, Platform platform)
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    QTemporaryDir place;
    StartUpFolder folder(place.path());
    const QString program = folder.addProgram(QStringLiteral(KIV_PROGRAM));
    const QString marker = place.filePath(QStringLiteral("shown"));
    QFile markerFile(marker);
    if (const QString failure = bus.isRunning() ? folder.failure() : bus.failure(); !failure.isEmpty()) {
        skipWithError(state, failure);
        return;
    }
    if (!markerFile.open(QIODevice::WriteOnly)) {
        skipWithError(state, QStringLiteral("cannot create ") + marker);
        return;
    }
    markerFile.close();

    QProcessEnvironment environment = bus.environment();
    std::unique_ptr<XvfbDisplay> display;
    if (platform == Xvfb) {
        display = std::make_unique<XvfbDisplay>();
        if (!display->isRunning()) {
            skipWithError(state, display->failure());
            return;
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display->name());
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("KIV_VELORK_KEY"), QString::fromLatin1(StartUpFolder::key()));
    environment.insert(QStringLiteral("KIV_DB_DRIVER"), QStringLiteral("QSQLITE"));

    OpenWatch logon({folder.databasePath()});
    OpenWatch painted({marker});
    if (const QString failure = logon.failure() + painted.failure(); !failure.isEmpty()) {
        skipWithError(state, failure);
        return;
    }
    const QSize size = mainWindowSize();
    Start own{program, StartUpFolder::parameters(), &logon, {}, {}};
    Start bare{QStringLiteral(KIV_BARE_WINDOW), {QString::number(size.width()), QString::number(size.height()), marker},
        &painted, {}, {}};

    bool ownFirst = true;
    for (auto _ : state) {
        Start &first = ownFirst ? own : bare;
        Start &second = ownFirst ? bare : own;
        ownFirst = !ownFirst;
        QString failure = startOnce(first, environment);
        if (failure.isEmpty())
            failure = startOnce(second, environment);
        if (!failure.isEmpty()) {
            skipWithError(state, failure);
            return;
        }
        state.SetIterationTime(own.seconds.back());
    }
    const double ownTime = median(own.seconds);
    const double bareTime = median(bare.seconds);
    const double ownPeak = median(own.peakMiB);
    const double barePeak = median(bare.peakMiB);
    state.counters["program_ms"] = ownTime * 1e3;
    state.counters["bare_ms"] = bareTime * 1e3;
    state.counters["time_ratio"] = bareTime > 0 ? ownTime / bareTime : 0;
    state.counters["program_MiB"] = ownPeak;
    state.counters["bare_MiB"] = barePeak;
    state.counters["memory_ratio"] = barePeak > 0 ? ownPeak / barePeak : 0;
}

} // namespace

BENCHMARK_CAPTURE(startUp, xvfb, Xvfb)
    ->Name("StartUp/Xvfb")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startUp, offscreen, Offscreen)
    ->Name("StartUp/offscreen")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

KIV_BENCHMARK_MAIN()
