/*
 * Binds a Unix socket and listens on it without ever calling accept(), so clients connect and then
 * wait for a reply.
 */
#include "SilentListener.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

SilentListener::SilentListener(const QString &path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must leave room for the terminating zero, which the zeroed address supplies.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        m_failure = QStringLiteral("socket path too long: ") + path;
        return;
    }
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(socket, 16) != 0) {
        m_failure = QStringLiteral("cannot listen on %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (socket >= 0)
            ::close(socket);
        return;
    }
    m_socket = socket;
}

SilentListener::~SilentListener()
{
    // Without a listening socket the path is left alone, as another socket may own that file.
    if (m_socket < 0)
        return;
    ::close(m_socket);
    // Closing leaves the socket's file behind, and a later bind to the same path would fail on it.
    QFile::remove(m_path);
}
