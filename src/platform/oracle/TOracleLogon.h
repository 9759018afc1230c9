#pragma once

#include <QObject>

class TOracleSession;

enum TLogonOption { ldAuto = 0x1, ldDatabase = 0x2 };

// The logon component: logs its session on, through the "Oracle Logon" dialog where needed.
class TOracleLogon : public QObject
{
    Q_OBJECT

public:
    explicit TOracleLogon(QObject *owner = nullptr);

    TOracleSession *Session = nullptr;
    int Options = 0;
    int Retries = 0;

    // ldAuto: when user name and password are both set, the first attempt needs no dialog.
    // ldDatabase: the database text of the dialog is taken as well.
    // At most 1 + Retries attempts; a failed one shows the database's error and the dialog again;
    // "Cancel" ends at once. A driver that cannot be loaded raises EOracleError.
    // Returns true when the session is connected.
    bool Execute();
};
