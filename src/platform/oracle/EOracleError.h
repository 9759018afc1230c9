#pragma once

#include "../Exception.h"

#include <QSqlError>

// A failure of the database or of a statement; the message is the database's error text.
class EOracleError : public Exception
{
public:
    using Exception::Exception;

    // A statement or check on a session that is not logged on.
    static EOracleError notLoggedOn() { return EOracleError(QStringLiteral("Not logged on")); }

    // The text as the database gave it; Qt's own description only when the database gave none.
    static EOracleError fromSqlError(const QSqlError &error)
    {
        const QString text = error.databaseText().trimmed();
        return EOracleError(text.isEmpty() ? error.text().trimmed() : text);
    }
};
