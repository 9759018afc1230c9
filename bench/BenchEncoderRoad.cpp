#include "BenchMain.h"
#include "BenchWindow.h"
#include "PrivateBus.h"
#include "TestDatabase.h"
#include "encoder/EncoderBus.h"
#include "encoder/TKIVEncoder.h"
#include "issuing/TForm_Main.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <functional>
#include <vector>

namespace {

constexpr int Card = 1002;

// The stand-in service with the card in its encoder, on the bus; false when it did not start.
bool startService(benchmark::State &state, PrivateBus &bus)
{
    if (bus.isRunning() && bus.startService({"--card", QString::number(Card)}))
        return true;
    skipWithError(state, bus.isRunning() ? QStringLiteral("the encoder service did not start") : bus.failure());
    return false;
}

// A bare read of the property CardId on the connection: the same round trip as each of the window's
// property reads, with nothing of the window's around it.
QDBusMessage bareRead(const QString &owner)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        owner, EncoderBus::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(EncoderBus::Interface), QStringLiteral("CardId")});
    return get;
}

// One card operation of the shown window through the real encoder client and the stand-in service on a bus
// of its own, the window's repaints in its pending-message passes included. Each operation is followed by
// as many bare property reads as it made bus calls, so that both meet the same machine. bus_calls: the
// encoder calls the service received for one operation, each a blocking round trip; per_bare_calls: the
// operation's median over bus_calls times the bare read's median.
void cardOperation(benchmark::State &state, void (TForm_Main::*operation)(QObject *))
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    if (!startService(state, bus))
        return;
    TestDatabase database(QStringLiteral("sqlite"));
    BenchWindow bench(database, std::make_unique<TKIVEncoder>(bus.connection()));
    TForm_Main &window = bench.window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        skipWithError(state, QStringLiteral("the window was not shown"));
        return;
    }
    EncoderControlClient control = bus.control();
    const QDBusConnection connection = bus.connection();
    const QDBusMessage get = bareRead(connection.interface()->serviceOwner(EncoderBus::ServiceName).value());
    const auto succeeds = [&state](const std::function<void()> &step) {
        try {
            step();
            return true;
        } catch (const std::exception &error) {
            skipWithError(state, QString::fromUtf8(error.what()));
            return false;
        }
    };
    const auto operate = [&] { (window.*operation)(&window); };

    // The client attaches to the service on its first call, once per program run.
    int busCalls = 0;
    if (!succeeds(operate) || !succeeds([&] { control.clearCalls(); }) || !succeeds(operate)
        || !succeeds([&] { busCalls = static_cast<int>(control.calls().size()); }))
        return;
    std::vector<double> operations;
    std::vector<double> reads;
    for (auto _ : state) {
        double seconds = 0;
        if (!succeeds([&] { seconds = secondsOf(operate); }))
            return;
        operations.push_back(seconds);
        state.SetIterationTime(seconds);
        for (int read = 0; read < busCalls; ++read) {
            QDBusMessage reply;
            reads.push_back(secondsOf([&] { reply = connection.call(get); }));
            if (reply.type() != QDBusMessage::ReplyMessage) {
                skipWithError(state, reply.errorMessage());
                return;
            }
        }
    }
    if (const QString boxes = bench.unexpectedBoxes(); !boxes.isEmpty()) {
        skipWithError(state, boxes);
        return;
    }
    if (window.state().StevilkaKartice != Card) {
        skipWithError(state, QStringLiteral("the card in the encoder was not read"));
        return;
    }
    const double typical = median(operations);
    const double read = median(reads);
    state.counters["bus_calls"] = busCalls;
    state.counters["operation_ms"] = typical * 1e3;
    state.counters["bare_read_us"] = read * 1e6;
    state.counters["per_bare_calls"] = read > 0 ? typical / (busCalls * read) : 0;
}

} // namespace

BENCHMARK_CAPTURE(cardOperation, btnBeriClick, &TForm_Main::btnBeriClick)
    ->Name("Bus/btnBeriClick")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cardOperation, btnIzdajaClick, &TForm_Main::btnIzdajaClick)
    ->Name("Bus/btnIzdajaClick")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

KIV_BENCHMARK_MAIN()
