/*
 * Gives one test a database of its own and takes it away again. The constructor takes an id from a
 * process-wide counter, creates a SQLite file or a PostgreSQL database, opens a named second
 * connection to it and loads the NCARD script through that connection. execute and rows use the
 * same connection, looked up by name in Qt's registry at each call, while the session under test
 * gets its logon texts from setLogon. PostgreSQL databases are created and dropped over
 * short-lived admin connections, and the destructor closes the second connection before the drop.
 */
#include "TestDatabase.h"

#include "platform/oracle/EOracleError.h"
#include "platform/oracle/TOracleSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <stdexcept>

namespace {

// Fixtures and admin connections draw on the same counter, so ids are unique in the process but
// have gaps: a first PostgreSQL fixture takes 1, its CREATE runs on admin connection 2, its DROP
// on 3, and the next fixture is 4.
std::atomic<int> s_fixtureCount{0};

const QString Sqlite = QStringLiteral("sqlite");
const QString Postgres = QStringLiteral("postgres");
const QString Odbc = QStringLiteral("odbc");

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    // Both texts go into one arg call, which fills the placeholders in a single pass, so a "%2"
    // within the SQL stays as it is.
    throw std::runtime_error(QStringLiteral("%1: %2").arg(what, error.text()).toStdString());
}

QSqlQuery run(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // PostgreSQL prepares no DDL, so a statement without values runs as it is.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            fail(sql, query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        fail(sql, query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(sql, query.lastError());
    return query;
}

QString driverOf(const QString &backend)
{
    // A name that is neither "sqlite" nor "odbc" falls through to QPSQL; the constructor is what
    // rejects unknown names.
    if (backend == Sqlite)
        return QStringLiteral("QSQLITE");
    return backend == Odbc ? QStringLiteral("QODBC") : QStringLiteral("QPSQL");
}

// A connection to the harness's server as its superuser.
QSqlDatabase addPostgres(const QString &connectionName, const QString &database)
{
    // Qt's registry keeps the connection under its name, so a caller may drop the returned handle
    // and look it up later.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(qEnvironmentVariable("KIV_TEST_PG_HOST"));
    db.setPort(qEnvironmentVariable("KIV_TEST_PG_PORT").toInt());
    db.setUserName(qEnvironmentVariable("KIV_TEST_PG_USER"));
    db.setDatabaseName(database);
    if (!db.open())
        fail(QStringLiteral("Connecting to PostgreSQL database %1").arg(database), db.lastError());
    return db;
}

// Runs a statement on the harness's own database, through a connection that is gone afterwards.
void administer(const QString &sql)
{
    const QString name = QStringLiteral("kiv_test_admin_%1").arg(++s_fixtureCount);
    {
        // PostgreSQL refuses to drop the database a connection is itself in, hence the harness's
        // own. The block ends db's life before removeDatabase, which wants no handle of that name
        // left.
        QSqlDatabase db = addPostgres(name, qEnvironmentVariable("KIV_TEST_PG_DB"));
        run(db, sql, {});
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("Cannot write " + path.toStdString());
}

// unixODBC reads its driver configuration once per process, so one folder (ODBCSYSINI) serves every fixture:
// PostgreSQL's ODBC driver under the name and library that Debian registers, without the communication log
// that Debian's entry writes into /tmp.
void configureOdbcDriver()
{
    static QTemporaryDir folder;
    static bool written = false;
    if (written)
        return;
    if (!folder.isValid())
        throw std::runtime_error("Cannot create a temporary folder for unixODBC's configuration");
    writeFile(folder.filePath(QStringLiteral("odbcinst.ini")),
        QStringLiteral("[PostgreSQL Unicode]\nDriver = psqlodbcw.so\nCommLog = 0\nDebug = 0\n"));
    // Set for the rest of the process, since later fixtures return early above and rely on it. The
    // flag follows last, so the next fixture tries again after a failed write.
    qputenv("ODBCSYSINI", folder.path().toLocal8Bit());
    written = true;
}

} // namespace

QStringList TestDatabase::backends()
{
    return {Sqlite, Postgres};
}

QStringList TestDatabase::backendsWithOdbc()
{
    return backends() << Odbc;
}

void TestDatabase::addBackendRows(const QStringList &backends)
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : backends)
        QTest::newRow(qPrintable(backend)) << backend;
}

QString TestDatabase::unavailableReason(const QString &backend)
{
    if (backend != Sqlite && qEnvironmentVariable("KIV_TEST_PG_HOST").isEmpty())
        return QStringLiteral("KIV_TEST_PG_HOST is not set: start scripts/pg-harness for the PostgreSQL tests");
    if (backend == Odbc && !QSqlDatabase::isDriverAvailable(driverOf(backend)))
        return QStringLiteral("Qt's ODBC driver is not installed (libqt6sql6-odbc)");
    return {};
}

QString TestDatabase::passwordUser()
{
    return qEnvironmentVariable("KIV_TEST_PG_PASSWORD_USER");
}

QString TestDatabase::password()
{
    return qEnvironmentVariable("KIV_TEST_PG_PASSWORD");
}

QString TestDatabase::errorOf(const std::function<void()> &call)
{
    try {
        // Only EOracleError is turned into text; an exception of another type goes on to the test.
        call();
    } catch (const EOracleError &error) {
        return error.message();
    }
    return {};
}

TestDatabase::TestDatabase(const QString &backend)
    : m_id(++s_fixtureCount),
      m_backend(backend),
      m_secondName(QStringLiteral("kiv_test_second_%1").arg(m_id)),
      m_driver("KIV_DB_DRIVER", driverOf(backend).toUtf8())
{
    if (backend != Sqlite && backend != Postgres && backend != Odbc)
        throw std::runtime_error("Unknown test backend " + backend.toStdString());
    if (!m_folder.isValid())
        throw std::runtime_error("Cannot create a temporary folder for the test database");
    if (backend == Sqlite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver(), m_secondName);
        db.setDatabaseName(logonDatabase());
        if (!db.open())
            fail(QStringLiteral("Creating SQLite database %1").arg(logonDatabase()), db.lastError());
    } else {
        // The process id keeps test programs apart and m_id the fixtures within one, as in
        // kiv_t4711_1 for process 4711. The name is lower case because PostgreSQL folds unquoted
        // names, while a connection takes its database name literally.
        m_pgDatabase = QStringLiteral("kiv_t%1_%2").arg(QCoreApplication::applicationPid()).arg(m_id);
        administer(QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase));
        // On "odbc" too this connection uses QPSQL, so rows are read back without passing through
        // unixODBC.
        addPostgres(m_secondName, m_pgDatabase);
        if (backend == Odbc)
            writeDataSource();
    }
    // Comes last because it needs the second connection open: second() looks it up without opening
    // it.
    resetNcard();
}

TestDatabase::~TestDatabase()
{
    // The temporary handle dies at the end of this statement, before the name is removed.
    QSqlDatabase::database(m_secondName, false).close();
    QSqlDatabase::removeDatabase(m_secondName);
    // Empty on SQLite, whose file goes with m_folder.
    if (!m_pgDatabase.isEmpty()) {
        // A destructor is noexcept, so an exception leaving it would end the whole test program; a
        // failed drop becomes a warning instead.
        try {
            // A session that a failing test left connected must not keep the database alive.
            administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
        } catch (const std::exception &error) {
            qWarning("%s", error.what());
        }
    }
}

QString TestDatabase::backend() const
{
    return m_backend;
}

QString TestDatabase::driver() const
{
    return driverOf(m_backend);
}

QString TestDatabase::logonDatabase() const
{
    if (m_backend == Sqlite)
        return m_folder.filePath(QStringLiteral("ncard.db"));
    if (m_backend == Odbc)
        return dataSource();
    return QStringLiteral("%1:%2/%3")
        .arg(qEnvironmentVariable("KIV_TEST_PG_HOST"), qEnvironmentVariable("KIV_TEST_PG_PORT"), m_pgDatabase);
}

QString TestDatabase::username() const
{
    return m_backend == Sqlite ? QString() : qEnvironmentVariable("KIV_TEST_PG_USER");
}

void TestDatabase::setLogon(TOracleSession &session, const QString &password) const
{
    session.LogonDatabase = logonDatabase();
    session.LogonUsername = m_backend == Sqlite ? QStringLiteral("kiv") : username();
    session.LogonPassword = password;
}

// unixODBC keeps what it has read of a data source for the process's life, so each fixture names its own.
QString TestDatabase::dataSource() const
{
    return QStringLiteral("kiv_test_%1").arg(m_id);
}

// A user data source in the fixture's folder (ODBCINI) for the fixture's database on the harness's socket.
void TestDatabase::writeDataSource()
{
    // The data source below refers to its driver by the name that odbcinst.ini defines.
    configureOdbcDriver();
    const QString path = m_folder.filePath(QStringLiteral("odbc.ini"));
    writeFile(path,
        QStringLiteral("[%1]\nDriver = PostgreSQL Unicode\nServername = %2\nPort = %3\nDatabase = %4\n")
            .arg(dataSource(), qEnvironmentVariable("KIV_TEST_PG_HOST"), qEnvironmentVariable("KIV_TEST_PG_PORT"),
                m_pgDatabase));
    m_odbcIni.emplace("ODBCINI", path.toLocal8Bit());
}

void TestDatabase::resetNcard()
{
    const QString path = QStringLiteral(KIV_SOURCE_DIR "/sql/ncard.sql");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("Cannot read " + path.toStdString());
    QStringList lines;
    // Comment lines go before the text is cut at semicolons, so a semicolon in one does no harm.
    // One inside a string or in a comment behind code would still split the statement, so the
    // script must have none there.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines.append(line);
    }
    execute(QStringLiteral("DROP TABLE IF EXISTS NCARD"));
    for (const QString &statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!statement.trimmed().isEmpty())
            execute(statement);
    }
}

void TestDatabase::execute(const QString &sql, const QVariantList &values)
{
    run(second(), sql, values);
}

QVector<QVariantList> TestDatabase::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = run(second(), sql, values);
    QVector<QVariantList> result;
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < query.record().count(); ++column)
            row.append(query.value(column));
        result.append(row);
    }
    return result;
}

QSqlDatabase TestDatabase::second()
{
    // Passing false keeps Qt from opening a closed connection. A handle from here must be gone
    // before the fixture is, since the destructor removes the connection.
    return QSqlDatabase::database(m_secondName, false);
}
