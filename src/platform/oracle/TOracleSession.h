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

    // Logged on, and the connection open.
    bool Connected() const;
    // Logs on with the three logon texts; raises EOracleError with the database's text on failure.
    void LogOn();
    void LogOff();

    // Makes sure the connection answers. Raises "Not logged on" for a session that is not logged on;
    // a lost connection is opened again once with the session's own logon texts, and the database's
    // text is raised when that fails.
    void CheckConnection();
    // Before a statement: raises "Not logged on" for a session that is not logged on, and opens the
    // connection again once when an earlier attempt to re-connect left it closed.
    void RequireConnection();
    // After a failed statement: false when the connection still answers (the statement itself failed);
    // otherwise opens it again and returns true, or raises the database's text when that fails.
    bool ReconnectIfLost();

    // Raises EOracleError when the driver of KIV_DB_DRIVER cannot be loaded.
    void loadDriver();

    // A transaction around one write; outside one every statement is permanent at once. False when the
    // driver has no transactions.
    bool StartTransaction();
    // Makes the transaction's writes permanent; raises EOracleError (and rolls back) on failure.
    void Commit();
    // Undoes the transaction's writes; used on a failure, so it raises nothing of its own.
    void Rollback();

    QString driverName() const;
    // The Qt SQL connection; valid only while connected.
    QSqlDatabase database() const;

private:
    void configure(QSqlDatabase &db) const;
    // Opens the connection with the logon texts; raises EOracleError with the database's text.
    void open();
    bool answers() const;

    QString m_connectionName;
    // Logged on by LogOn until LogOff; stays set while a lost connection cannot be opened again.
    bool m_loggedOn = false;
    bool m_inTransaction = false;
};
