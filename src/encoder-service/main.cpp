#include "CardStore.h"
#include "EncoderControlClient.h"
#include "EncoderService.h"
#include "StandInEncoder.h"
#include "encoder/EncoderBus.h"
#include "encoder/SessionBus.h"
#include "platform/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << Qt::endl;
    return 1;
}

int number(const QCommandLineParser &parser, const QString &option)
{
    bool ok = false;
    // A failed conversion also yields 0, so only the flag tells "0" from "abc".
    const int value = parser.value(option).toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("--%1 needs a card number, not \"%2\"").arg(option, parser.value(option)));
    return value;
}

QString cardsPath(const QCommandLineParser &parser)
{
    if (parser.isSet("cards"))
        return parser.value("cards");
    // An empty variable counts as unset and falls through to the runtime folder.
    const QString fromEnvironment = qEnvironmentVariable("KIV_ENCODER_CARDS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath("kiv-encoder-cards.json");
}

// The shell form: steer the running service and exit.
int control(const QCommandLineParser &parser)
{
    // The options can be combined and run in this fixed order, whatever their order on the command
    // line: a card is inserted before the calls are printed, and quitting comes last.
    EncoderControlClient client(SessionBus::connect());
    if (parser.isSet("insert"))
        client.insertCard(number(parser, "insert"));
    if (parser.isSet("remove"))
        client.removeCard();
    if (parser.isSet("calls"))
        QTextStream(stdout) << client.calls().join('\n') << Qt::endl;
    if (parser.isSet("quit"))
        client.quit();
    return 0;
}

int serve(const QCommandLineParser &parser)
{
    // Store, encoder and service each refer to the one before, so they are declared in this order
    // and destroyed in reverse.
    CardStore store(cardsPath(parser));
    store.load();
    StandInEncoder encoder(store);
    // Done before the bus is joined, so an unknown card number ends the program before it claims
    // the name.
    if (parser.isSet("card"))
        encoder.insertCard(number(parser, "card"));

    QDBusConnection bus = SessionBus::connect();
    EncoderService service(encoder);
    // Queued, so that the call which emits the signal returns before the application quits.
    QObject::connect(&service, &EncoderService::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The object comes before the name, so that a client which sees the name finds the object in
    // place.
    if (!bus.registerVirtualObject(EncoderBus::ObjectPath, &service))
        return fail(QStringLiteral("cannot register %1: %2").arg(EncoderBus::ObjectPath, bus.lastError().message()));
    if (!bus.registerService(EncoderBus::ServiceName)) {
        // A name that another process owns is a refusal and not a bus error, so lastError can be
        // empty here.
        const QString reason
            = bus.lastError().isValid() ? bus.lastError().message() : QStringLiteral("it has an owner");
        return fail(QStringLiteral("cannot own the bus name %1: %2").arg(EncoderBus::ServiceName, reason));
    }
    // A service the bus started must not outlive the bus.
    QTimer busWatch;
    QObject::connect(&busWatch, &QTimer::timeout, qApp, [&bus] {
        if (!bus.isConnected())
            QCoreApplication::quit();
    });
    busWatch.start(500);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kiv-encoder-service");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Stand-in card encoder on the session bus. With --insert, --remove, --calls or --quit it steers the "
        "running service instead and exits.");
    parser.addHelpOption();
    parser.addOptions({
        {"cards",
            "The card file (created with demo cards when missing); default $KIV_ENCODER_CARDS, else "
            "kiv-encoder-cards.json in the runtime folder.",
            "file"},
        {"card", "The card in the encoder at start.", "number"},
        {"insert", "Put this card into the running service's encoder.", "number"},
        {"remove", "Take the card out of the running service's encoder."},
        {"calls", "Print the calls the running service received."},
        {"quit", "End the running service."},
    });
    // Handles --help and unknown options itself by ending the process.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    try {
        // One steering option is enough to choose control, and --cards and --card then have no
        // effect.
        const bool steers
            = parser.isSet("insert") || parser.isSet("remove") || parser.isSet("calls") || parser.isSet("quit");
        return steers ? control(parser) : serve(parser);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
}
