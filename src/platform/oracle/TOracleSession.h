#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The database session: logon texts, connected state, logoff when freed. The driver is the setting
// KIV_DB_DRIVER (default QSQLITE); LogonDatabase is the connect string read per driver.
class TOracleSession : public QObject
{
    Q_OBJECT

public:
    explicit TOracleSession(QObject *owner = nullptr);
    ~TOracleSession() override;

    QString LogonDatabase;
    QString LogonUsername;
    QString LogonPassword;
    bool RollbackOnDisconnect = false;

    bool Connected() const;
    // Logs on with the three logon texts; raises EOracleError with the database's text on failure.
    void LogOn();
    void LogOff();

    // Makes the session's writes so far permanent; raises EOracleError on failure.
    void Commit();

    QString driverName() const;
    // The Qt SQL connection; valid only while connected.
    QSqlDatabase database() const;

private:
    QString m_connectionName;
    bool m_connected = false;
};
