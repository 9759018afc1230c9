/*
 * Drives a PostgreSQL server through the pg-harness script, which gets a command and the temporary
 * folder. The constructor starts the server, then copies the connection settings the script wrote
 * to "env" into this process's environment. stop() and start() change only the server and
 * m_running; the settings stay until destruction.
 */
#include "PrivatePostgres.h"

#include <QFile>
#include <QProcess>
#include <algorithm>

namespace {

// In milliseconds: each harness command gets two minutes.
constexpr int HarnessTimeout = 120000;

const char *const Settings[] = {"KIV_TEST_PG_HOST", "KIV_TEST_PG_PORT", "KIV_TEST_PG_USER", "KIV_TEST_PG_DB",
    "KIV_TEST_PG_PASSWORD_USER", "KIV_TEST_PG_PASSWORD"};

} // namespace

PrivatePostgres::PrivatePostgres()
{
    if (!m_folder.isValid()) {
        m_failure = QStringLiteral("cannot create a folder for the private PostgreSQL server");
        return;
    }
    if (!start())
        return;
    // The settings stay as long as the server may run again.
    QFile settings(m_folder.filePath(QStringLiteral("env")));
    if (!settings.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_failure = QStringLiteral("pg-harness wrote no settings to ") + settings.fileName();
        return;
    }
    // Lines "export NAME=value"; the harness's values are paths and words that need no quoting.
    const QList<QByteArray> lines = settings.readAll().split('\n');
    for (const char *name : Settings) {
        // For KIV_TEST_PG_PORT, a line "export KIV_TEST_PG_PORT=5433" yields "5433".
        const QByteArray prefix = QByteArray("export ") + name + '=';
        const auto line = std::find_if(
            lines.begin(), lines.end(), [&](const QByteArray &candidate) { return candidate.startsWith(prefix); });
        if (line == lines.end()) {
            m_failure
                = QStringLiteral("pg-harness wrote no %1 to %2").arg(QString::fromLatin1(name), settings.fileName());
            stop();
            return;
        }
        // Built in place because a ScopedEnvironment cannot be copied; it keeps the name's
        // pointer, which here is a literal.
        m_settings.emplace_back(name, line->mid(prefix.size()).trimmed());
    }
}

PrivatePostgres::~PrivatePostgres()
{
    // The server has to stop first: once this body ends, the members go in reverse order,
    // restoring the environment and then removing the folder.
    if (m_running)
        stop();
}

bool PrivatePostgres::stop()
{
    // A failed stop leaves m_running true, so the destructor tries once more.
    if (harness(QStringLiteral("stop")))
        m_running = false;
    return !m_running;
}

bool PrivatePostgres::start()
{
    if (harness(QStringLiteral("start")))
        m_running = true;
    return m_running;
}

bool PrivatePostgres::harness(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KIV_SOURCE_DIR "/scripts/pg-harness"), {command, m_folder.path()});
    // False on a timeout and also when the script could not be started, so both end in the failure
    // text below.
    if (process.waitForFinished(HarnessTimeout) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    // The channels are merged, so this holds the script's normal output and its errors together.
    m_failure = QStringLiteral("pg-harness %1 %2 failed: %3")
                    .arg(command, m_folder.path(), QString::fromLocal8Bit(process.readAll()));
    return false;
}
