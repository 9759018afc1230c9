/*
 * Checks TOracleSession by itself, without dialogs: which driver it loads, how it reads the
 * database text for PostgreSQL, SQLite and ODBC, and how it opens and releases its connection. A
 * test sets the logon texts, calls LogOn and looks at Connected, at the Qt connection behind the
 * session or at the error text raised. Some tests first set environment variables that choose the
 * driver or supply connection defaults, and these must be in place before LogOn. Tests that need a
 * backend or driver the machine lacks are skipped.
 */
#include "ScopedEnvironment.h"
#include "SilentListener.h"
#include "TestDatabase.h"
#include "platform/oracle/EOracleError.h"
#include "platform/oracle/TOracleSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

class TestOracleSession : public QObject
{
    Q_OBJECT

private slots:
    void unloadableDriverRaises_data();
    void unloadableDriverRaises();
    void postgresConnectStringForms_data();
    void postgresConnectStringForms();
    void sqliteFileRelativeToExecutable();
    void missingSqliteFileFailsWithoutCreatingIt();
    void logOffAndFreeingReleaseTheConnection_data();
    void logOffAndFreeingReleaseTheConnection();
    void sessionsAreIndependent();
    void silentServerEndsTheLogonWithTheClientsTimeout();
    void unknownDataSourceFailsWithTheDriverManagersText();
};

void TestOracleSession::unloadableDriverRaises_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::newRow("unknown driver") << QByteArray("QNOSUCH");
    // The Oracle row makes sense only where that driver is absent. With it installed, loading
    // would succeed and the expected message would not come.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")))
        QTest::newRow("Oracle driver not installed") << QByteArray("QOCI");
}

void TestOracleSession::unloadableDriverRaises()
{
    QFETCH(QByteArray, driver);
    ScopedEnvironment setting("KIV_DB_DRIVER", driver);
    TOracleSession session;
    session.LogonUsername = QStringLiteral("kiv");
    session.LogonPassword = QStringLiteral("password");

    // errorOf runs the call and hands back the text of the error raised; an empty text means that
    // the logon went through, as the connect string test relies on.
    const QString error = TestDatabase::errorOf([&] { session.LogOn(); });

    QCOMPARE(error, QStringLiteral("The database driver %1 could not be loaded").arg(QString::fromLatin1(driver)));
    QVERIFY(!session.Connected());
}

void TestOracleSession::postgresConnectStringForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("host:port/dbname") << QStringLiteral("host:port/dbname");
    QTest::newRow("host/dbname") << QStringLiteral("host/dbname");
    QTest::newRow("dbname") << QStringLiteral("dbname");
    QTest::newRow("bad port") << QStringLiteral("bad port");
}

void TestOracleSession::postgresConnectStringForms()
{
    QFETCH(QString, form);
    const QString backend = QStringLiteral("postgres");
    if (const QString reason = TestDatabase::unavailableReason(backend); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TestDatabase db(backend);
    const QString host = qEnvironmentVariable("KIV_TEST_PG_HOST");
    const QString port = qEnvironmentVariable("KIV_TEST_PG_PORT");
    // Takes what follows the last slash, so a host that is itself a socket folder does no harm:
    // /run/pg:5433/kiv1 gives kiv1.
    const QString name = db.logonDatabase().section(QLatin1Char('/'), -1);
    // Without a host or port in the connect string the client library takes them from PGHOST and PGPORT.
    ScopedEnvironment pgHost("PGHOST", host.toUtf8());
    ScopedEnvironment pgPort("PGPORT", port.toUtf8());
    TOracleSession session;
    db.setLogon(session);
    // With host db1, port 5433 and name kiv1 the four forms are db1:5433/kiv1, db1/kiv1, kiv1 and
    // db1:54x/kiv1. The last has a port that is no number and must be refused with a text that
    // mentions the port.
    session.LogonDatabase = form == QLatin1String("host:port/dbname") ? db.logonDatabase()
        : form == QLatin1String("host/dbname")                        ? host + QLatin1Char('/') + name
        : form == QLatin1String("dbname")                             ? name
                                                                      : host + QStringLiteral(":54x/") + name;

    const QString error = TestDatabase::errorOf([&] { session.LogOn(); });

    if (form == QLatin1String("bad port")) {
        QVERIFY2(error.contains(QLatin1String("port")), qPrintable(error));
        QVERIFY(!session.Connected());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(session.Connected());
    QCOMPARE(session.database().databaseName(), name);
    // For the bare name the session must leave the host unset. The client library then finds it
    // through PGHOST, and Qt's connection knows nothing of it.
    QCOMPARE(session.database().hostName(), form == QLatin1String("dbname") ? QString() : host);
}

void TestOracleSession::sqliteFileRelativeToExecutable()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // The process id keeps test programs running at the same time from using the same file. It
    // matters because QFile::copy does not overwrite: an existing file of that name makes the copy
    // fail.
    const QString name = QStringLiteral("session-test-%1.db").arg(QCoreApplication::applicationPid());
    const QString besideExecutable = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name);
    QVERIFY(QFile::copy(db.logonDatabase(), besideExecutable));
    // A failing QVERIFY or QCOMPARE returns from the function, so the removal is tied to the
    // scope. The guard is declared before the session and thus runs after the session is
    // destroyed, when the file is no longer in use.
    auto removeCopy = qScopeGuard([&] { QFile::remove(besideExecutable); });
    TOracleSession session;
    session.LogonDatabase = name;

    session.LogOn();

    QCOMPARE(session.database().databaseName(), besideExecutable);
}

void TestOracleSession::missingSqliteFileFailsWithoutCreatingIt()
{
    TestDatabase db(QStringLiteral("sqlite"));
    const QString defaultFile = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("kiv_duvodi.db");
    // An empty database text would open this file if it existed, and the error expected further
    // down would not be raised.
    if (QFile::exists(defaultFile))
        QSKIP("kiv_duvodi.db exists beside the test program");
    const QString missing = db.logonDatabase() + QStringLiteral(".missing");
    TOracleSession session;

    session.LogonDatabase = missing;
    QVERIFY2(
        TestDatabase::errorOf([&] { session.LogOn(); }).contains(missing), "the error names the missing database file");
    // SQLite by default creates a file that is missing when it opens it, so a mistyped path would
    // otherwise give an empty database and a logon that seems to work.
    QVERIFY2(!QFile::exists(missing), "a failed logon creates no database file");

    session.LogonDatabase.clear();
    QVERIFY2(TestDatabase::errorOf([&] { session.LogOn(); }).contains(defaultFile),
        "an empty database means kiv_duvodi.db beside the program");
    QVERIFY(!session.Connected());
}

void TestOracleSession::logOffAndFreeingReleaseTheConnection_data()
{
    TestDatabase::addBackendRows();
}

void TestOracleSession::logOffAndFreeingReleaseTheConnection()
{
    KIV_TEST_DATABASE(db);
    // Taken after the test database is set up, so that a connection it may hold counts on both
    // sides of the comparison.
    const QStringList before = QSqlDatabase::connectionNames();
    auto session = std::make_unique<TOracleSession>();
    db.setLogon(*session);

    session->LogOn();
    QVERIFY(session->Connected());
    session->LogOff();
    QVERIFY(!session->Connected());
    session->LogOn();
    QVERIFY2(session->Connected(), "a session logs on again after a logoff");
    // The session is still logged on at this point, so its destructor has to remove the connection
    // without a LogOff before it. The unique_ptr lets that happen ahead of the comparison.
    session.reset();

    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void TestOracleSession::sessionsAreIndependent()
{
    TestDatabase first(QStringLiteral("sqlite"));
    TestDatabase second(QStringLiteral("sqlite"));
    TOracleSession one;
    TOracleSession other;
    first.setLogon(one);
    second.setLogon(other);

    one.LogOn();
    other.LogOn();
    // Qt keeps connections in one table by name, and adding a name already in use replaces the
    // older connection. If the two sessions shared a name, the second logon or this logoff would
    // take the first one's connection away.
    other.LogOff();

    QVERIFY2(one.Connected(), "each session has a connection of its own");
    QCOMPARE(one.database().databaseName(), first.logonDatabase());
}

// A socket that takes the connection and never answers: without a connect timeout the logon would wait
// for good.
void TestOracleSession::silentServerEndsTheLogonWithTheClientsTimeout()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("no PostgreSQL driver");
    QTemporaryDir folder;
    // Given a folder as host, the PostgreSQL client connects to the socket file .s.PGSQL.<port>
    // inside it. The 5432 in this file name must therefore match the port in LogonDatabase below.
    // The folder is declared first so that it outlives the listener.
    SilentListener silent(folder.filePath(QStringLiteral(".s.PGSQL.5432")));
    QVERIFY2(silent.isListening(), qPrintable(silent.failure()));
    ScopedEnvironment driver("KIV_DB_DRIVER", "QPSQL");
    TOracleSession session;
    session.LogonUsername = QStringLiteral("kiv");
    session.LogonPassword = QStringLiteral("password");
    session.LogonDatabase = folder.path() + QStringLiteral(":5432/kiv");

    const QString error = TestDatabase::errorOf([&] { session.LogOn(); });

    QVERIFY2(error.contains(QLatin1String("timeout")), qPrintable(error));
    QVERIFY(!session.Connected());
}

// An admin's likeliest slip on the ODBC road: VELORK.INI names a data source that odbc.ini lacks.
void TestOracleSession::unknownDataSourceFailsWithTheDriverManagersText()
{
    const QString backend = QStringLiteral("odbc");
    if (const QString reason = TestDatabase::unavailableReason(backend); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TestDatabase db(backend);
    TOracleSession session;
    db.setLogon(session, QStringLiteral("secret-Pa55"));
    // Must follow setLogon, which fills in the working data source and would overwrite this one.
    session.LogonDatabase = QStringLiteral("kiv_no_such_source");

    const QString error = TestDatabase::errorOf([&] { session.LogOn(); });

    QVERIFY2(error.contains(QLatin1String("Data source name not found")), qPrintable(error));
    // Looks for a fragment of secret-Pa55 only, so a password quoted in part is caught as well.
    QVERIFY2(!error.contains(QLatin1String("Pa55")), "the error never shows the password");
    QVERIFY(!session.Connected());
}

QTEST_MAIN(TestOracleSession)
#include "TestOracleSession.moc"
