#pragma once

#include "ScopedEnvironment.h"

#include <QString>
#include <optional>

// Runs the process under a locale of the table (LOCPATH and LC_ALL set, the C library's locale and the
// program's formats loaded from it) while it lives, then loads the locale and formats of the environment
// as it was before.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QString &locale);
    ~ScopedLocale();

    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

    // The notice that loading the locale gave (empty when it loaded).
    QString notice() const { return m_notice; }

private:
    std::optional<ScopedEnvironment> m_locPath;
    std::optional<ScopedEnvironment> m_lcAll;
    QString m_notice;
};
