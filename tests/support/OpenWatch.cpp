/*
 * Watches files through one inotify descriptor: poll() waits until an opening is queued, and
 * drain() empties the queue so that the next wait needs a fresh one.
 */
#include "OpenWatch.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

OpenWatch::OpenWatch(const QStringList &paths)
{
    // Non-blocking, so that drain() ends when the queue is empty instead of waiting for another
    // opening.
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const QString &path : paths)
        if (m_inotify < 0 || inotify_add_watch(m_inotify, path.toLocal8Bit().constData(), IN_OPEN) < 0)
            m_failure += QStringLiteral("cannot watch %1: %2 ").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

OpenWatch::~OpenWatch()
{
    if (m_inotify >= 0)
        close(m_inotify);
}

bool OpenWatch::waitForOpen(int timeoutMs)
{
    pollfd watched{m_inotify, POLLIN, 0};
    int ready = 0;
    // A signal restarts the wait with the full time, so it can last longer than timeoutMs.
    do
        ready = poll(&watched, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    drain();
    return true;
}

void OpenWatch::drain()
{
    alignas(inotify_event) char events[4096];
    while (read(m_inotify, events, sizeof events) > 0) { }
}
