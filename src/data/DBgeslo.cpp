#include "DBgeslo.h"

#include "platform/EInOutError.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr char SettingsFileName[] = "VELORK.INI";
constexpr char KeySetting[] = "KIV_VELORK_KEY";
constexpr qsizetype KeyLength = 4;
constexpr qsizetype ValueLength = 100;
constexpr qsizetype FillerLength = 20;
constexpr qsizetype PlainLength = 100;
constexpr char CtrlZ = 26;

// The longest key, its separator and the value: nothing further along a line is looked at, so a line of any
// length costs no more memory than this.
constexpr qsizetype UsefulLineLength = 12 + 1 + ValueLength;

// Qt's Windows-1250 codec keeps the five codes that Windows-1250 leaves undefined (0x81, 0x83, 0x88, 0x90,
// 0x98) as their own value both ways, as Windows itself does, so no byte is lost.
QString fromWindows1250(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.decode(bytes);
}

// The key as single-byte text; none unless the setting is 4 characters that Windows-1250 can write.
std::optional<QByteArray> unscramblingKey(const QString &setting)
{
    if (setting.size() != KeyLength)
        return std::nullopt;
    QStringEncoder encoder("windows-1250");
    const QByteArray key = encoder.encode(setting);
    if (encoder.hasError())
        return std::nullopt;
    return key;
}

void reportMissingKey()
{
    std::fprintf(stderr,
        "KIV_DUVODI: %s is not set to the 4-character key of %s; the database name, user name and "
        "password in it are not used.\n",
        KeySetting, SettingsFileName);
    std::fflush(stderr);
}

// Only a to z are folded, whatever the locale.
char asciiUpper(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

bool isKeyLine(const QByteArray &line, QByteArrayView key)
{
    if (line.size() < key.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (asciiUpper(line[i]) != key[i])
            return false;
    }
    return true;
}

// The one character after the key is the separator, whatever it is.
QByteArray keyLineValue(const QByteArray &line, qsizetype keyLength)
{
    QByteArrayView value = QByteArrayView(line).sliced(std::min(line.size(), keyLength + 1));
    return trimBlanks(value.first(std::min(value.size(), ValueLength))).toByteArray();
}

void takeLine(const QByteArray &line, StoredLogon &stored)
{
    struct KeyLine
    {
        QByteArrayView key;
        QByteArray StoredLogon::*value;
    };
    static constexpr KeyLine keyLines[] = {
        {"DATABASENAME", &StoredLogon::database},
        {"USERNAME", &StoredLogon::user},
        {"PASSWORD", &StoredLogon::password},
    };
    for (const KeyLine &keyLine : keyLines) {
        if (isKeyLine(line, keyLine.key))
            stored.*keyLine.value = keyLineValue(line, keyLine.key.size());
    }
}

int hexDigit(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    return 0;
}

} // namespace

void BeriDBGeslo(QString &ime, QString &uporabnik, QString &geslo)
{
    const QString executable = QCoreApplication::applicationFilePath();
    const QString folder = executable.left(executable.lastIndexOf(u'/') + 1);
    readCredentials(folder + QLatin1String(SettingsFileName), qEnvironmentVariable(KeySetting), ime, uporabnik, geslo);
}

void readCredentials(
    const QString &fileName, const QString &keySetting, QString &database, QString &user, QString &password)
{
    // A folder counts as no file, and so does anything else that is not a regular file: a pipe would block.
    if (!QFileInfo(fileName).isFile())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    const StoredLogon stored = readStoredLogon(file);
    file.close();

    const std::optional<QByteArray> key = unscramblingKey(keySetting);
    if (!key) {
        reportMissingKey();
        return;
    }
    database = Razsifriraj(stored.database, *key);
    user = Razsifriraj(stored.user, *key);
    password = Razsifriraj(stored.password, *key);
}

StoredLogon readStoredLogon(QIODevice &file)
{
    StoredLogon stored;
    QByteArray line;
    bool atLineStart = true;
    bool skippingRestOfLine = false;
    std::array<char, 16384> chunk;
    for (;;) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count < 0)
            throw EInOutError(
                QStringLiteral("Error reading %1: %2").arg(QLatin1String(SettingsFileName), file.errorString()));
        if (count == 0)
            break;
        for (qint64 i = 0; i < count; ++i) {
            const char character = chunk[i];
            if (skippingRestOfLine) {
                skippingRestOfLine = character != '\n';
                atLineStart = !skippingRestOfLine;
                continue;
            }
            if (character == CtrlZ && atLineStart)
                return stored;
            atLineStart = false;
            // A carriage return never belongs to a line, whether a line feed follows it or not.
            if (character == '\n' || character == CtrlZ) {
                takeLine(line, stored);
                line.clear();
                atLineStart = character == '\n';
                skippingRestOfLine = character == CtrlZ;
            } else if (character != '\r' && line.size() < UsefulLineLength) {
                line.append(character);
            }
        }
    }
    if (!skippingRestOfLine)
        takeLine(line, stored);
    return stored;
}

QString Razsifriraj(QByteArrayView value, QByteArrayView key)
{
    QByteArray plain;
    // The filler pairs are skipped, not decoded: only the key position they take matters.
    for (qsizetype pair = FillerLength; pair < FillerLength + PlainLength && 2 * pair < value.size(); ++pair) {
        const qsizetype first = 2 * pair;
        const char digits[2] = {value[first], first + 1 < value.size() ? value[first + 1] : '0'};
        const auto number = static_cast<uchar>(HexVStevilo(QByteArrayView(digits, 2)));
        const auto keyCode = key.isEmpty() ? uchar(0) : static_cast<uchar>(key[pair % key.size()]);
        plain.append(static_cast<char>(keyCode ^ number));
    }
    return fromWindows1250(plain);
}

int32_t HexVStevilo(QByteArrayView text)
{
    uint32_t sum = 0;
    uint32_t place = 1;
    // After eight characters the place value has wrapped to 0, so nothing further to the left can count.
    for (qsizetype i = text.size() - 1; i >= 0 && place != 0; --i, place *= 16)
        sum += static_cast<uint32_t>(hexDigit(text[i])) * place;
    return static_cast<int32_t>(sum);
}
