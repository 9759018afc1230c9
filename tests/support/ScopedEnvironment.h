/*
 * Changes one environment variable in the constructor and puts it back in the destructor, so
 * nested changes unwind in reverse order.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable while it lives, or unsets it, then restores what was there before.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }

    explicit ScopedEnvironment(const char *name)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qunsetenv(name);
    }

    ~ScopedEnvironment()
    {
        // qgetenv gives an empty value for an unset variable as well, so the flag decides between
        // restoring an empty one and removing it.
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    // Only the pointer is kept; the text must outlive this object.
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};
