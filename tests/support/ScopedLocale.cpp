#include "ScopedLocale.h"

#include "LocaleTable.h"
#include "platform/LocaleFormat.h"

namespace {

void restore(const char *name, const QByteArray &value, bool wasSet)
{
    if (wasSet)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

ScopedLocale::ScopedLocale(const QString &locale)
    : m_locPath(qgetenv("LOCPATH")),
      m_lcAll(qgetenv("LC_ALL")),
      m_locPathSet(qEnvironmentVariableIsSet("LOCPATH")),
      m_lcAllSet(qEnvironmentVariableIsSet("LC_ALL"))
{
    qputenv("LOCPATH", LocaleTable::path().toLocal8Bit());
    qputenv("LC_ALL", locale.toLocal8Bit());
    m_notice = LocaleFormat::loadFromEnvironment();
}

ScopedLocale::~ScopedLocale()
{
    restore("LOCPATH", m_locPath, m_locPathSet);
    restore("LC_ALL", m_lcAll, m_lcAllSet);
    LocaleFormat::loadFromEnvironment();
}
