#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

class QIODevice;

// The three values of the settings file as they stand on their key lines, still scrambled.
struct StoredLogon
{
    QByteArray database;
    QByteArray user;
    QByteArray password;
};

// Reads VELORK.INI beside the running executable and unscrambles its values with the key in the
// environment setting KIV_VELORK_KEY. Leaves the three texts as they were when there is no such file, it
// cannot be opened, or the setting does not hold a 4-character key (then says so on standard error).
// Raises EInOutError when reading fails after the file was opened, again leaving the texts as they were.
void BeriDBGeslo(QString &ime, QString &uporabnik, QString &geslo);

// BeriDBGeslo for a given settings file and key setting.
void readCredentials(
    const QString &fileName, const QString &keySetting, QString &database, QString &user, QString &password);

// The key lines of an opened settings file; raises EInOutError when a read fails.
StoredLogon readStoredLogon(QIODevice &file);

// The plain text of one stored value: hexadecimal pairs combined with the key, after 20 filler characters,
// at most 100 characters, decoded as Windows-1250. An empty key leaves the pairs as they are.
QString Razsifriraj(QByteArrayView value, QByteArrayView key);

// Hexadecimal text as a 32-bit integer: characters that are no digits read as 0, only the last eight count.
int32_t HexVStevilo(QByteArrayView text);
