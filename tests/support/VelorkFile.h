#pragma once

#include <QByteArray>
#include <QString>

// VELORK.INI as the tool that writes it stores a value: 20 filler characters and the value's
// Windows-1250 bytes, each combined with the 4-character key in turn, written as upper-case hex pairs.
class VelorkFile
{
public:
    static QByteArray scrambled(const QByteArray &plain, const QByteArray &key);

    // Writes the three key lines, CRLF ended, to path; false when the file cannot be written.
    static bool write(const QString &path, const QByteArray &key, const QString &database, const QString &username,
        const QString &password);
};
