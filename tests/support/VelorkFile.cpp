/*
 * Writes a three-line settings file whose values are turned into Windows-1250, prefixed with
 * filler, XORed with a repeating key and stored as hex.
 */
#include "VelorkFile.h"

#include <QFile>
#include <QStringEncoder>

namespace {

const QByteArray Filler = "twenty filler chars!";

QByteArray windows1250(const QString &text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

} // namespace

QByteArray VelorkFile::scrambled(const QByteArray &plain, const QByteArray &key)
{
    QByteArray text = Filler + plain;
    // The key must not be empty, as i is taken modulo its length. With 4 bytes, the value starts
    // at key[0] again, since 20 % 4 is 0.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
    return text.toHex().toUpper();
}

bool VelorkFile::write(const QString &path, const QByteArray &key, const QString &database, const QString &username,
    const QString &password)
{
    const QByteArray content = "DATABASENAME=" + scrambled(windows1250(database), key) + "\r\nUSERNAME="
        + scrambled(windows1250(username), key) + "\r\nPASSWORD=" + scrambled(windows1250(password), key) + "\r\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
