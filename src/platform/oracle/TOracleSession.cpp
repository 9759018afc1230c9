#include "TOracleSession.h"

#include "EOracleError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace {

std::atomic<int> s_sessionCount{0};

const QString DefaultDriver = QStringLiteral("QSQLITE");
// A server that accepts and never answers, or a host that does not, must not hold the logon for long.
constexpr int ConnectTimeoutSeconds = 10;
const QString DefaultSqliteFile = QStringLiteral("kiv_duvodi.db");

QString sqliteFile(const QString &logonDatabase)
{
    const QString name = logonDatabase.isEmpty() ? DefaultSqliteFile : logonDatabase;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name);
}

// "host:port/dbname", "host/dbname" or "dbname". The host may be a socket directory ("/run/pg:5433/kiv"),
// so the database name follows the last '/' and the port the last ':' before it.
void configurePostgres(QSqlDatabase &db, const QString &logonDatabase)
{
    const qsizetype slash = logonDatabase.lastIndexOf(QLatin1Char('/'));
    db.setDatabaseName(logonDatabase.mid(slash + 1));
    if (slash < 0)
        return;
    QString host = logonDatabase.left(slash);
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw EOracleError(QStringLiteral("Invalid port in database \"%1\"").arg(logonDatabase));
        db.setPort(port);
        host.truncate(colon);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    db.setHostName(host);
}

} // namespace

TOracleSession::TOracleSession(QObject *owner)
    : QObject(owner), m_connectionName(QStringLiteral("kiv_session_%1").arg(++s_sessionCount))
{
}

TOracleSession::~TOracleSession()
{
    LogOff();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QString TOracleSession::driverName() const
{
    const QString driver = qEnvironmentVariable("KIV_DB_DRIVER").trimmed();
    return driver.isEmpty() ? DefaultDriver : driver;
}

QSqlDatabase TOracleSession::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TOracleSession::Connected() const
{
    return m_loggedOn && database().isOpen();
}

void TOracleSession::loadDriver()
{
    const QString driver = driverName();
    if (QSqlDatabase::contains(m_connectionName)) {
        if (database().driverName() == driver)
            return;
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    const QString failure = QStringLiteral("The database driver %1 could not be loaded").arg(driver);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EOracleError(failure);
    // A plugin that is listed may still fail to load, for instance without its client library.
    if (!QSqlDatabase::addDatabase(driver, m_connectionName).isValid()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw EOracleError(failure);
    }
}

void TOracleSession::configure(QSqlDatabase &db) const
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE")) {
        const QString file = sqliteFile(LogonDatabase);
        // SQLite would create a missing file, and the statements would then fail for want of NCARD.
        if (!QFileInfo(file).isFile())
            throw EOracleError(QStringLiteral("Database file \"%1\" does not exist").arg(file));
        db.setDatabaseName(file);
    } else if (driver == QLatin1String("QPSQL")) {
        configurePostgres(db, LogonDatabase);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds));
    } else if (driver == QLatin1String("QODBC")) {
        db.setDatabaseName(LogonDatabase);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(ConnectTimeoutSeconds));
    } else {
        db.setDatabaseName(LogonDatabase);
    }
    db.setUserName(LogonUsername);
    db.setPassword(LogonPassword);
}

void TOracleSession::LogOn()
{
    LogOff();
    loadDriver();
    open();
    m_loggedOn = true;
}

void TOracleSession::LogOff()
{
    if (!m_loggedOn)
        return;
    database().close();
    m_loggedOn = false;
}

void TOracleSession::open()
{
    QSqlDatabase db = database();
    db.close();
    m_inTransaction = false;
    configure(db);
    const bool opened = db.open();
    db.setPassword(QString());
    if (!opened)
        throw EOracleError::fromSqlError(db.lastError());
}

// Qt keeps a connection open after the server has gone; only a statement finds out.
bool TOracleSession::answers() const
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    QSqlQuery probe(db);
    return probe.exec(db.driver()->dbmsType() == QSqlDriver::Oracle ? QStringLiteral("SELECT 1 FROM DUAL")
                                                                    : QStringLiteral("SELECT 1"));
}

void TOracleSession::CheckConnection()
{
    if (!m_loggedOn)
        throw EOracleError::notLoggedOn();
    if (!answers())
        open();
}

void TOracleSession::RequireConnection()
{
    if (!m_loggedOn)
        throw EOracleError::notLoggedOn();
    if (!database().isOpen())
        open();
}

bool TOracleSession::ReconnectIfLost()
{
    if (!m_loggedOn || answers())
        return false;
    open();
    return true;
}

bool TOracleSession::StartTransaction()
{
    QSqlDatabase db = database();
    // Without transactions in the driver every statement stands on its own.
    if (!db.driver()->hasFeature(QSqlDriver::Transactions))
        return false;
    if (!db.transaction())
        throw EOracleError::fromSqlError(db.lastError());
    m_inTransaction = true;
    return true;
}

void TOracleSession::Commit()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlDatabase db = database();
    if (!db.commit()) {
        const EOracleError error = EOracleError::fromSqlError(db.lastError());
        // SQLite keeps the transaction open when its commit fails.
        db.rollback();
        throw error;
    }
}

void TOracleSession::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    database().rollback();
}
