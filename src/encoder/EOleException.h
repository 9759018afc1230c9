#pragma once

#include "platform/Exception.h"

#include <cstdint>

class QDBusError;

// A failed call of the card encoder, also a failed connection to it.
class EOleException : public Exception
{
public:
    using Exception::Exception;

    static EOleException fromError(const QDBusError &error);

    // The description with trailing blanks, control characters and full stops removed; without one,
    // the error's name; without that, "OLE error %.8x" with the code.
    static QString messageFor(const QString &description, const QString &name, uint32_t code);
};
