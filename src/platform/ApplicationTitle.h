#pragma once

#include <QString>

// The application's title, which the message boxes carry. It stays at its default: the executable's
// file name up to its first full stop, every letter after the first in lower case.
class ApplicationTitle
{
public:
    // The running program's title; empty before the application object exists.
    static QString current();
    static QString of(const QString &executablePath);
};
