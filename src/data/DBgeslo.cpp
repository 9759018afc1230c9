#include "DBgeslo.h"

#include "platform/EInOutError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr char kSettingsFileName[] = "VELORK.INI";
constexpr char kKeySetting[] = "KIV_VELORK_KEY";
constexpr qsizetype kKeyLength = 4;
constexpr qsizetype kValueLength = 100;
constexpr qsizetype kFillerLength = 20;
constexpr qsizetype kPlainLength = 100;
constexpr char kCtrlZ = 26;

// The longest key, its separator and the value: nothing further along a line is looked at, so a line of any
// length costs no more memory than this.
constexpr qsizetype kUsefulLineLength = 12 + 1 + kValueLength;

// Unicode for the bytes 0x80 to 0xFF; the five codes that Windows-1250 leaves undefined keep their own value,
// as Windows itself decodes them, so no byte is lost.
constexpr std::array<char16_t, 128> kWindows1250UpperHalf = {0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020,
    0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8,
    0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0,
    0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E,
    0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D,
    0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6,
    0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

QString fromWindows1250(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<uchar>(byte);
        text.append(QChar(code < 0x80 ? char16_t(code) : kWindows1250UpperHalf[code - 0x80]));
    }
    return text;
}

std::optional<char> windows1250Code(QChar character)
{
    if (character.unicode() < 0x80)
        return static_cast<char>(character.unicode());
    for (std::size_t i = 0; i < kWindows1250UpperHalf.size(); ++i) {
        if (kWindows1250UpperHalf[i] == character.unicode())
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// The key as single-byte text; none unless the setting is 4 characters that Windows-1250 can write.
std::optional<QByteArray> unscramblingKey(const QString &setting)
{
    if (setting.size() != kKeyLength)
        return std::nullopt;
    QByteArray key;
    for (const QChar character : setting) {
        const std::optional<char> code = windows1250Code(character);
        if (!code)
            return std::nullopt;
        key.append(*code);
    }
    return key;
}

void reportMissingKey()
{
    std::fprintf(stderr,
        "KIV_DUVODI: %s is not set to the 4-character key of %s; the database name, user name and "
        "password in it are not used.\n",
        kKeySetting, kSettingsFileName);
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

bool isBlankOrControl(char character)
{
    return static_cast<uchar>(character) <= 32;
}

// The one character after the key is the separator, whatever it is.
QByteArray keyLineValue(const QByteArray &line, qsizetype keyLength)
{
    QByteArrayView value = QByteArrayView(line).sliced(std::min(line.size(), keyLength + 1));
    value = value.first(std::min(value.size(), kValueLength));
    while (!value.isEmpty() && isBlankOrControl(value.front()))
        value = value.sliced(1);
    while (!value.isEmpty() && isBlankOrControl(value.back()))
        value.chop(1);
    return value.toByteArray();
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
    readCredentials(
        folder + QLatin1String(kSettingsFileName), qEnvironmentVariable(kKeySetting), ime, uporabnik, geslo);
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
                QStringLiteral("Error reading %1: %2").arg(QLatin1String(kSettingsFileName), file.errorString()));
        if (count == 0)
            break;
        for (qint64 i = 0; i < count; ++i) {
            const char character = chunk[i];
            if (skippingRestOfLine) {
                skippingRestOfLine = character != '\n';
                atLineStart = !skippingRestOfLine;
                continue;
            }
            if (character == kCtrlZ && atLineStart)
                return stored;
            atLineStart = false;
            // A carriage return never belongs to a line, whether a line feed follows it or not.
            if (character == '\n' || character == kCtrlZ) {
                takeLine(line, stored);
                line.clear();
                atLineStart = character == '\n';
                skippingRestOfLine = character == kCtrlZ;
            } else if (character != '\r' && line.size() < kUsefulLineLength) {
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
    for (qsizetype pair = kFillerLength; pair < kFillerLength + kPlainLength && 2 * pair < value.size(); ++pair) {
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
