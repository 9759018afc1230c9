/*
 * Fills a folder with what a start of the program needs: a copied database, a VELORK.INI that
 * names it and, on request, the program itself. Each file is noted once it is in place, and the
 * destructor removes the noted ones; a step that fails leaves its reason in m_failure.
 */
#include "StartUpFolder.h"

#include "TestDatabase.h"
#include "VelorkFile.h"
#include "platform/Clock.h"
#include "platform/LocaleFormat.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString DatabaseName = QStringLiteral("bench.db");

}

StartUpFolder::StartUpFolder(const QString &path) : m_folder(path)
{
    const QString database = databasePath();
    {
        TestDatabase empty(QStringLiteral("sqlite"));
        // QFile::copy does not overwrite, so a database left from an earlier run has to go first.
        QFile::remove(database);
        if (!QFile::copy(empty.logonDatabase(), database)) {
            m_failure = QStringLiteral("cannot copy an empty NCARD database to %1").arg(database);
            return;
        }
    }
    m_added.append(DatabaseName);

    const QString settings = m_folder.filePath(QStringLiteral("VELORK.INI"));
    if (!VelorkFile::write(settings, key(), DatabaseName, QStringLiteral("bench"), QStringLiteral("bench"))) {
        m_failure = QStringLiteral("cannot write %1").arg(settings);
        return;
    }
    m_added.append(QStringLiteral("VELORK.INI"));
}

StartUpFolder::~StartUpFolder()
{
    for (const QString &name : m_added)
        QFile::remove(m_folder.filePath(name));
}

// The constructor writes VELORK.INI with this key and the start-up benchmark passes it on in
// KIV_VELORK_KEY, so both sides agree.
QByteArray StartUpFolder::key()
{
    return QByteArrayLiteral("bnch");
}

QStringList StartUpFolder::parameters()
{
    return {QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("34"), LocaleFormat::dateToText(Clock::today()),
        LocaleFormat::dateToText(Clock::today().addDays(3)), QStringLiteral("bench")};
}

QString StartUpFolder::databasePath() const
{
    return m_folder.filePath(DatabaseName);
}

QString StartUpFolder::addProgram(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    const QString copy = m_folder.filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(program, copy)) {
        m_failure = QStringLiteral("cannot copy %1 to %2").arg(program, copy);
        return {};
    }
    // Noted by name only, as the destructor resolves it against the folder again.
    m_added.append(name);
    return copy;
}
