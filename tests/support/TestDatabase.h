#pragma once

#include "ScopedEnvironment.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVector>
#include <QtTest>
#include <functional>
#include <optional>

class TOracleSession;

// A fresh database holding an empty NCARD for one test: on "sqlite" a file in a temporary folder, on
// "postgres" a database of its own on the server of scripts/pg-harness (KIV_TEST_PG_*), dropped
// afterwards, so test programs may run side by side; on "odbc" such a database reached through QODBC,
// unixODBC and PostgreSQL's ODBC driver, by a data source that the fixture writes (ODBCINI). While the
// fixture lives, KIV_DB_DRIVER names its driver. Rows are read back through a second, independent
// connection. Helpers throw std::runtime_error with the database's text on failure, which fails the
// running test.
class TestDatabase
{
public:
    // "sqlite" and "postgres".
    static QStringList backends();
    // Those and "odbc", for the tests of what the road through QODBC must do as well.
    static QStringList backendsWithOdbc();
    // Adds the column "backend" with one row per backend.
    static void addBackendRows(const QStringList &backends = TestDatabase::backends());
    // Empty when the backend can be used, else the reason it cannot.
    static QString unavailableReason(const QString &backend);
    // The PostgreSQL role that must give a password, and its password.
    static QString passwordUser();
    static QString password();
    // The message of the EOracleError that the call raises, empty when it raises none.
    static QString errorOf(const std::function<void()> &call);

    explicit TestDatabase(const QString &backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString backend() const;
    QString driver() const;
    // The connect string for LogonDatabase: the file's path, "host:port/dbname", or the data source.
    QString logonDatabase() const;
    QString username() const;
    // Sets the session's logon texts so that LogOn reaches this database (PostgreSQL's superuser
    // logs on without a password, so any password serves).
    void setLogon(TOracleSession &session, const QString &password = QStringLiteral("password")) const;

    // Drops NCARD and creates it again from sql/ncard.sql.
    void resetNcard();
    // Runs a statement with "?" placeholders on the second connection.
    void execute(const QString &sql, const QVariantList &values = {});
    // The rows of a query on the second connection, each as its column values.
    QVector<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    // The second connection, independent of every session.
    QSqlDatabase second();

private:
    QString dataSource() const;
    void writeDataSource();

    const int m_id;
    QString m_backend;
    QTemporaryDir m_folder;
    QString m_pgDatabase;
    QString m_secondName;
    ScopedEnvironment m_driver;
    std::optional<ScopedEnvironment> m_odbcIni;
};

// In a test with the column "backend": declares the fixture `name` for the row's backend, or skips the
// row when that backend is not set up (PostgreSQL without the harness).
#define KIV_TEST_DATABASE(name)                                                                                        \
    QFETCH(QString, backend);                                                                                          \
    if (const QString reason = TestDatabase::unavailableReason(backend); !reason.isEmpty())                            \
        QSKIP(qPrintable(reason));                                                                                     \
    TestDatabase name(backend)
