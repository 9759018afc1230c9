#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The database session: logon texts, connected state, logoff when freed. The driver is the setting
// KIV_DB_DRIVER (default QSQLITE); LogonDatabase is the connect string read per driver:
// QSQLITE a database file (relative to the executable's folder, "kiv_duvodi.db" when empty),
// QPSQL "host:port/dbname", "host/dbname" or "dbname", QOCI the connect string, QODBC a data source.
class TOracleSession : public QObject
{
    Q_OBJECT

public:
    explicit TOracleSession(QObject *owner = nullptr);
    ~TOracleSession() override;

    QString LogonDatabase;
    QString LogonUsername;
    QString LogonPassword;
    // Writes are committed one by one, so a logoff never finds anything to roll back or keep.
    bool RollbackOnDisconnect = false;

    bool Connected() const;
    // Logs on with the three logon texts; raises EOracleError with the database's text on failure.
    void LogOn();
    void LogOff();

    // Raises EOracleError when the driver of KIV_DB_DRIVER cannot be loaded.
    void loadDriver();

    // A transaction around one write; outside one every statement is permanent at once.
    void StartTransaction();
    // Makes the transaction's writes permanent; raises EOracleError (and rolls back) on failure.
    void Commit();
    // Undoes the transaction's writes; used on a failure, so it raises nothing of its own.
    void Rollback();

    QString driverName() const;
    // The Qt SQL connection; valid only while connected.
    QSqlDatabase database() const;

private:
    void configure(QSqlDatabase &db) const;

    QString m_connectionName;
    bool m_connected = false;
    bool m_inTransaction = false;
};
