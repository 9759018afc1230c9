#pragma once

#include <QString>
#include <QStringList>

// Reports when one of the files is opened, by any process: the moment a program that was started reaches it.
class OpenWatch
{
public:
    explicit OpenWatch(const QStringList &paths);
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    // Empty when the file is watched, else why not.
    const QString &failure() const { return m_failure; }
    // Waits for the next opening; false when none came within the time (0: only those already seen).
    bool waitForOpen(int timeoutMs);
    // Forgets the openings that came since the last wait.
    void drain();

private:
    int m_inotify = -1;
    QString m_failure;
};
