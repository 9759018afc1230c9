#include "BenchMain.h"
#include "FakeEncoder.h"
#include "OpenWatch.h"
#include "PrivateBus.h"
#include "RecordingDialogs.h"
#include "ScopedEnvironment.h"
#include "StartUpFolder.h"
#include "data/udm.h"
#include "encoder/TKIVEncoder.h"
#include "issuing/TForm_Main.h"
#include "platform/Application.h"
#include "platform/oracle/TOracleSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>

namespace {

constexpr int ProgramTimeout = 30000;

using Moment = std::chrono::steady_clock::time_point;

void setTimeSince(benchmark::State &state, Moment start)
{
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

QSize mainWindowSize()
{
    return TForm_Main(std::make_unique<FakeEncoder>()).size();
}

// In this process, from nothing to the shown main window with its issue tab filled from six parameters
// and its session logged on with VELORK.INI's credentials: the program's start-up without loading it.
void startUpInProcess(benchmark::State &state)
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    StartUpFolder folder(QCoreApplication::applicationDirPath());
    if (const QString failure = bus.isRunning() ? folder.failure() : bus.failure(); !failure.isEmpty()) {
        skipWithError(state, failure);
        return;
    }
    ScopedEnvironment key("KIV_VELORK_KEY", StartUpFolder::key());
    ScopedEnvironment driver("KIV_DB_DRIVER", "QSQLITE");
    Application::setParameters(StartUpFolder::parameters());
    RecordingDialogs dialogs;

    for (auto _ : state) {
        const Moment start = std::chrono::steady_clock::now();
        auto window = std::make_unique<TForm_Main>(std::make_unique<TKIVEncoder>(bus.connection()));
        DM = new TDM;
        window->show();
        // The application's first activation runs it once per process; each window's own start-up runs here.
        window->AppActivate(window.get());
        QCoreApplication::processEvents();
        setTimeSince(state, start);

        const bool loggedOn = DM->GlavniSession->Connected();
        delete DM;
        DM = nullptr;
        window.reset();
        if (!loggedOn || !dialogs.boxes().isEmpty()) {
            skipWithError(state, QStringLiteral("the start-up did not log on without a box: ") + dialogs.transcript());
            break;
        }
    }
    Application::setParameters(std::nullopt);
}

// The yardstick: a plain window of the main window's size, shown.
void bareWindowInProcess(benchmark::State &state)
{
    const QSize size = mainWindowSize();
    for (auto _ : state) {
        const Moment start = std::chrono::steady_clock::now();
        auto window = std::make_unique<QWidget>();
        window->setFixedSize(size);
        window->show();
        QCoreApplication::processEvents();
        setTimeSince(state, start);
    }
}

// From starting a program to the moment it opens the watched file; the program is killed then.
void timeProgramStarts(benchmark::State &state, const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, const QString &watched)
{
    OpenWatch watch({watched});
    if (!watch.failure().isEmpty()) {
        skipWithError(state, watch.failure());
        return;
    }
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        const Moment start = std::chrono::steady_clock::now();
        process.start(program, arguments);
        const bool reached = watch.waitForOpen(ProgramTimeout);
        setTimeSince(state, start);
        process.kill();
        process.waitForFinished();
        watch.drain();
        if (!reached) {
            skipWithError(state,
                QStringLiteral("%1 did not open %2: %3 %4")
                    .arg(program, watched, process.errorString(),
                        QString::fromLocal8Bit(process.readAllStandardError())));
            break;
        }
    }
}

QProcessEnvironment programEnvironment(const PrivateBus &bus)
{
    QProcessEnvironment environment = bus.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KIV_VELORK_KEY"), QString::fromLatin1(StartUpFolder::key()));
    environment.insert(QStringLiteral("KIV_DB_DRIVER"), QStringLiteral("QSQLITE"));
    return environment;
}

// The built program with six parameters, until its logon opens the database named in VELORK.INI.
void startUpProcess(benchmark::State &state)
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    QTemporaryDir place;
    StartUpFolder folder(place.path());
    const QString program = folder.addProgram(QStringLiteral(KIV_PROGRAM));
    if (const QString failure = bus.isRunning() ? folder.failure() : bus.failure(); !failure.isEmpty()) {
        skipWithError(state, failure);
        return;
    }
    timeProgramStarts(state, program, StartUpFolder::parameters(), programEnvironment(bus), folder.databasePath());
}

// The yardstick: a plain Qt program showing a window of the main window's size, until it has been shown.
void bareWindowProcess(benchmark::State &state)
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    QTemporaryDir place;
    const QString marker = place.filePath(QStringLiteral("shown"));
    QFile markerFile(marker);
    if (!bus.isRunning() || !markerFile.open(QIODevice::WriteOnly)) {
        skipWithError(state, bus.isRunning() ? QStringLiteral("cannot create ") + marker : bus.failure());
        return;
    }
    markerFile.close();
    const QSize size = mainWindowSize();
    timeProgramStarts(state, QStringLiteral(KIV_BARE_WINDOW),
        {QString::number(size.width()), QString::number(size.height()), marker}, programEnvironment(bus), marker);
}

} // namespace

BENCHMARK(startUpInProcess)->Name("StartUp/InProcess/TForm_Main")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bareWindowInProcess)->Name("StartUp/InProcess/bare_QWidget")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(startUpProcess)
    ->Name("StartUp/Process/KIV_DUVODI")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bareWindowProcess)
    ->Name("StartUp/Process/kiv-bare-window")
    ->UseManualTime()
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

KIV_BENCHMARK_MAIN()
