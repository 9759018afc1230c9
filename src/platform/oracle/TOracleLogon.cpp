/*
 * Logs the session on with its stored credentials or with those from the dialog, showing each
 * database error before the next attempt. Entered values are stored in the session first, so a
 * repeated dialog starts from them.
 */
#include "TOracleLogon.h"

#include "../Dialogs.h"
#include "EOracleError.h"
#include "TOracleSession.h"

#include <algorithm>

TOracleLogon::TOracleLogon(QObject *owner) : QObject(owner)
{
}

bool TOracleLogon::Execute()
{
    if (!Session)
        return false;
    // A missing driver is no logon failure: no dialog or retry can mend it, so it goes to the caller.
    Session->loadDriver();

    const bool automatic = (Options & ldAuto) && !Session->LogonUsername.isEmpty() && !Session->LogonPassword.isEmpty();
    // Retries of 2 allow three attempts; a negative value still allows one.
    const int attempts = 1 + std::max(0, Retries);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Only the first attempt can skip the dialog.
        if (attempt > 0 || !automatic) {
            LogonFields fields{Session->LogonUsername, Session->LogonPassword, Session->LogonDatabase};
            if (!Dialogs::showLogon(fields))
                return false;
            Session->LogonUsername = fields.username;
            Session->LogonPassword = fields.password;
            // Without this option an edited database name is ignored.
            if (Options & ldDatabase)
                Session->LogonDatabase = fields.database;
        }
        try {
            Session->LogOn();
            return true;
        } catch (const EOracleError &error) {
            Dialogs::showError(error.message());
        }
    }
    return Session->Connected();
}
