#include "BenchMain.h"
#include "BenchWindow.h"
#include "PrivateBus.h"
#include "TestDatabase.h"
#include "encoder/EncoderBus.h"
#include "encoder/TKIVEncoder.h"
#include "issuing/TForm_Main.h"

#include <QDBusMessage>
#include <functional>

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

// One card operation of the window through the real encoder client and the stand-in service on a bus of
// its own. bus_calls: the encoder calls the service received for one operation, each a blocking round trip.
void cardOperation(benchmark::State &state, void (TForm_Main::*operation)(QObject *))
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    if (!startService(state, bus))
        return;
    TestDatabase database(QStringLiteral("sqlite"));
    BenchWindow bench(database, std::make_unique<TKIVEncoder>(bus.connection()));
    TForm_Main &window = bench.window();
    EncoderControlClient control = bus.control();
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
    if (!succeeds(operate))
        return;
    for (auto _ : state) {
        if (!succeeds(operate))
            return;
    }
    if (!succeeds([&] { control.clearCalls(); }) || !succeeds(operate)
        || !succeeds([&] { state.counters["bus_calls"] = static_cast<double>(control.calls().size()); }))
        return;
    if (const QString boxes = bench.unexpectedBoxes(); !boxes.isEmpty())
        skipWithError(state, boxes);
    else if (window.state().StevilkaKartice != Card)
        skipWithError(state, QStringLiteral("the card in the encoder was not read"));
}

// The yardstick: one round trip to the stand-in service that does no work, answered by its bus library.
void ping(benchmark::State &state)
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    if (!startService(state, bus))
        return;
    const QDBusConnection connection = bus.connection();
    const QDBusMessage ping = QDBusMessage::createMethodCall(EncoderBus::ServiceName, QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    for (auto _ : state) {
        const QDBusMessage reply = connection.call(ping);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            skipWithError(state, reply.errorMessage());
            return;
        }
    }
    state.counters["bus_calls"] = 1;
}

} // namespace

BENCHMARK_CAPTURE(cardOperation, btnBeriClick, &TForm_Main::btnBeriClick)
    ->Name("Bus/btnBeriClick")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cardOperation, btnIzdajaClick, &TForm_Main::btnIzdajaClick)
    ->Name("Bus/btnIzdajaClick")
    ->Unit(benchmark::kMillisecond);

BENCHMARK(ping)->Name("Bus/Peer.Ping")->Unit(benchmark::kMillisecond);

KIV_BENCHMARK_MAIN()
