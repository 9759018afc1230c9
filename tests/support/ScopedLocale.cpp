/*
 * Switches the locale through the environment, then has LocaleFormat load from it.
 */
#include "ScopedLocale.h"

#include "LocaleTable.h"
#include "platform/LocaleFormat.h"

ScopedLocale::ScopedLocale(const QString &locale)
{
    m_locPath.emplace("LOCPATH", LocaleTable::path().toLocal8Bit());
    m_lcAll.emplace("LC_ALL", locale.toLocal8Bit());
    m_notice = LocaleFormat::loadFromEnvironment();
}

ScopedLocale::~ScopedLocale()
{
    // Both variables are restored before the reload, which would otherwise read the table's locale
    // again.
    m_lcAll.reset();
    m_locPath.reset();
    LocaleFormat::loadFromEnvironment();
}
