#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// A folder the program can start from with six parameters and no dialog: VELORK.INI beside it names a
// SQLite database there with an empty NCARD. What it put into the folder goes when it ends.
class StartUpFolder
{
public:
    explicit StartUpFolder(const QString &path);
    ~StartUpFolder();
    StartUpFolder(const StartUpFolder &) = delete;
    StartUpFolder &operator=(const StartUpFolder &) = delete;

    // The key VELORK.INI is scrambled with, for KIV_VELORK_KEY.
    static QByteArray key();
    // Six valid parameters: 5 tokens, vessel 12, customer 34, today to three days on, user "bench".
    static QStringList parameters();

    // Empty when the folder is ready, else why not.
    const QString &failure() const { return m_failure; }
    QString databasePath() const;
    // Copies the program into the folder, so that it reads this VELORK.INI; the copy's path.
    QString addProgram(const QString &program);

private:
    QDir m_folder;
    QStringList m_added;
    QString m_failure;
};
