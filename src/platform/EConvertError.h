#pragma once

#include "Exception.h"

// A text that is not a valid number or date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
