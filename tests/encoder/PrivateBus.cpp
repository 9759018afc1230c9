/*
 * Runs a dbus-daemon and, on request, the encoder service as child processes. The constructor
 * prepares the configuration, starts the daemon, reads its address and opens the connection. Where
 * a step fails, it leaves the reason in m_failure and stops, so callers check isRunning() before
 * anything else. The other methods reach the bus through connection(), and the destructor ends the
 * service before the daemon it depends on.
 */
#include "PrivateBus.h"

#include "encoder/EncoderBus.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// In milliseconds; it also bounds the waits for the service and the daemon to end.
constexpr int StartTimeout = 10000;

}

PrivateBus::PrivateBus(Activation activation)
{
    QString config = QStringLiteral(KIV_SESSION_CONF);
    if (activation == WithoutActivation) {
        // The same bus without the build tree's service folder.
        QFile sessionConfig(config);
        if (!sessionConfig.open(QIODevice::ReadOnly)) {
            m_failure = "cannot read " + config;
            return;
        }
        // The dot does not match a line break, so each servicedir element must stand on one line
        // to be removed. Without the folder the bus cannot start the service itself.
        const QString withoutServices
            = QString::fromUtf8(sessionConfig.readAll()).remove(QRegularExpression("<servicedir>.*</servicedir>"));
        config = m_folder.filePath("no-services.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(withoutServices.toUtf8()) < 0) {
            m_failure = "cannot write " + config;
            return;
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A service started by the bus inherits the daemon's environment, so the card file has to be
    // set before the daemon starts.
    environment.insert("KIV_ENCODER_CARDS", cardsPath());
    m_daemon.setProcessEnvironment(environment);
    // With --nofork the daemon stays a direct child that the destructor can end, and its address
    // arrives as one line on standard output.
    m_daemon.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config});
    if (!m_daemon.waitForStarted(StartTimeout)) {
        m_failure = "dbus-daemon did not start: " + m_daemon.errorString();
        return;
    }
    // Output can come in pieces, so this waits for a full line. A timeout or an early exit ends
    // the loop too, and the empty address is caught below.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(StartTimeout)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_failure = "dbus-daemon gave no address: " + QString::fromUtf8(m_daemon.readAllStandardError());
        return;
    }
    // The address makes the name unique, so two buses in one process keep separate connections.
    m_connectionName = "test-bus-" + m_address;
    if (!connection().isConnected())
        m_failure = "cannot connect to " + m_address + ": " + connection().lastError().message();
}

PrivateBus::~PrivateBus()
{
    if (isRunning() && serviceRegistered()) {
        try {
            // An exception must not leave a destructor; a service that fails to quit is killed
            // below.
            control().quit();
        } catch (const std::exception &) {
        }
    }
    if (m_service.state() != QProcess::NotRunning && !m_service.waitForFinished(StartTimeout))
        m_service.kill();
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(StartTimeout))
        m_daemon.kill();
    m_daemon.waitForFinished();
    m_service.waitForFinished();
}

QDBusConnection PrivateBus::connection() const
{
    // The first call opens the connection; later calls find the open one by its name.
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

QProcessEnvironment PrivateBus::environment() const
{
    QProcessEnvironment environment = m_daemon.processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
    return environment;
}

EncoderControlClient PrivateBus::control() const
{
    return EncoderControlClient(connection());
}

QString PrivateBus::cardsPath() const
{
    return m_folder.filePath("cards.json");
}

void PrivateBus::writeCards(const QJsonArray &cards, const QJsonObject &tariff) const
{
    QFile file(cardsPath());
    const QJsonObject content{
        {"Tariff", tariff.isEmpty() ? QJsonObject{{"TokenPrice", 1.5}, {"DayPrice", 4}} : tariff}, {"Cards", cards}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(content).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(cardsPath()));
}

QJsonObject PrivateBus::cardInFile(int number) const
{
    QFile file(cardsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &card : QJsonDocument::fromJson(file.readAll())["Cards"].toArray())
        if (card["CardId"].toInt() == number)
            return card.toObject();
    return {};
}

bool PrivateBus::startService(const QStringList &arguments)
{
    // Lets an earlier service finish, since a QProcess cannot start again while it runs.
    m_service.waitForFinished(StartTimeout);
    m_service.setProcessEnvironment(environment());
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(serviceProgram(), arguments);
    // The wait ends at registration or when the process exits, so a failed start is not waited
    // out; the last check tells which it was.
    return QTest::qWaitFor(
               [this] { return serviceRegistered() || m_service.state() == QProcess::NotRunning; }, StartTimeout)
        && serviceRegistered();
}

bool PrivateBus::serviceRegistered() const
{
    return connection().interface()->isServiceRegistered(EncoderBus::ServiceName).value();
}

bool PrivateBus::waitUntilServiceGone() const
{
    return QTest::qWaitFor([this] { return !serviceRegistered(); }, StartTimeout);
}

QString PrivateBus::serviceProgram()
{
    return QStringLiteral(KIV_ENCODER_SERVICE);
}
