#pragma once

#include "../Exception.h"

// A failure of the database or of a statement; the message is the database's error text.
class EOracleError : public Exception
{
public:
    using Exception::Exception;
};
