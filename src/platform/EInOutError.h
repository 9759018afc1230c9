#pragma once

#include "Exception.h"

// A file operation that failed after the file was opened.
class EInOutError : public Exception
{
public:
    using Exception::Exception;
};
