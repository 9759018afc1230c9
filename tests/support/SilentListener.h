#pragma once

#include <QString>

// A Unix socket at a path that takes connections and never answers: a server that hangs. The kernel
// completes each connection into the listening queue, so nothing has to run for it to accept.
class SilentListener
{
public:
    explicit SilentListener(const QString &path);
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    bool isListening() const { return m_socket >= 0; }
    const QString &failure() const { return m_failure; }

private:
    int m_socket = -1;
    QString m_path;
    QString m_failure;
};
