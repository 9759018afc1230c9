#pragma once

#include "ScopedEnvironment.h"

#include <QString>
#include <QTemporaryDir>
#include <list>

// A PostgreSQL server of one test's own, run by scripts/pg-harness in a folder of its own, that the test
// may stop and start again without touching the server that other tests share. While it lives, the
// KIV_TEST_PG_* settings name it, so TestDatabase fixtures made meanwhile live on it.
class PrivatePostgres
{
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    bool isRunning() const { return m_running; }
    // Why the last start or stop failed.
    const QString &failure() const { return m_failure; }

    // Both wait until the server has stopped or accepts connections; false, with failure(), when it did not.
    bool stop();
    bool start();

private:
    bool harness(const QString &command);

    QTemporaryDir m_folder;
    std::list<ScopedEnvironment> m_settings;
    QString m_failure;
    bool m_running = false;
};
