/*
 * Finds the session bus address and opens a connection under a name made from it. QtDBus keeps
 * connections by name, so repeated calls with one address share a connection.
 */
#include "SessionBus.h"

#include "EOleException.h"

#include <QDBusError>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace SessionBus {

QString address()
{
    const QString fromEnvironment = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    // The user's bus of a systemd session: a socket of our own in the runtime folder.
    const QString socket = QDir(runtime).filePath(QStringLiteral("bus"));
    struct stat status
    {
    };
    // The path counts only if it is a socket owned by the user running the process.
    if (::stat(QFile::encodeName(socket).constData(), &status) != 0 || !S_ISSOCK(status.st_mode)
        || status.st_uid != ::getuid())
        return {};
    return QStringLiteral("unix:path=") + socket;
}

QDBusConnection connect()
{
    const QString busAddress = address();
    if (busAddress.isEmpty())
        throw EOleException(QStringLiteral("No session bus: DBUS_SESSION_BUS_ADDRESS is not set"));
    const QString name = QStringLiteral("kiv-session:") + busAddress;
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, name);
    if (!connection.isConnected()) {
        // The error is copied before the connection is dropped. Without the drop, QtDBus would
        // hand the failed connection back for the same name.
        const QDBusError error = connection.lastError();
        QDBusConnection::disconnectFromBus(name);
        throw EOleException::fromError(error);
    }
    return connection;
}

} // namespace SessionBus
