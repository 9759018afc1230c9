#include "data/DBgeslo.h"

#include <QBuffer>
#include <QByteArrayList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A second reading of the settings file, written plainly and independently of the reader, so that the fuzzer
// can compare every value the reader gives instead of only its size.
namespace simple {

// The file's lines: each ends at LF; CR is dropped wherever it stands; Ctrl-Z ends its line (what follows up
// to the next LF is skipped), and a Ctrl-Z that is a line's first byte in the file ends the file.
QByteArrayList lines(const QByteArray &file)
{
    QByteArrayList result;
    qsizetype at = 0;
    while (at < file.size()) {
        if (file[at] == 26)
            return result;
        QByteArray line;
        while (at < file.size() && file[at] != '\n' && file[at] != 26) {
            if (file[at] != '\r')
                line += file[at];
            ++at;
        }
        if (at < file.size() && file[at] == 26)
            while (at < file.size() && file[at] != '\n')
                ++at;
        ++at;
        result << line;
    }
    return result;
}

bool startsWithKey(const QByteArray &line, const QByteArray &key)
{
    if (line.size() < key.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != key[i])
            return false;
    }
    return true;
}

// Columns key + 2 to key + 101, without bytes 0 to 32 at either end.
QByteArray value(const QByteArray &line, qsizetype keyLength)
{
    QByteArray text = line.mid(keyLength + 1, 100);
    while (!text.isEmpty() && uchar(text.front()) <= 32)
        text.remove(0, 1);
    while (!text.isEmpty() && uchar(text.back()) <= 32)
        text.chop(1);
    return text;
}

StoredLogon stored(const QByteArray &file)
{
    StoredLogon result;
    for (const QByteArray &line : lines(file)) {
        if (startsWithKey(line, "DATABASENAME"))
            result.database = value(line, 12);
        if (startsWithKey(line, "USERNAME"))
            result.user = value(line, 8);
        if (startsWithKey(line, "PASSWORD"))
            result.password = value(line, 8);
    }
    return result;
}

int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Every pair from the first character, a lone last one with a second digit of 0, each XOR its key byte; the
// bytes from the 21st on, at most 100.
QByteArray plainBytes(const QByteArray &stored, const QByteArray &key)
{
    QByteArray all;
    for (qsizetype first = 0; first < stored.size(); first += 2) {
        const int second = first + 1 < stored.size() ? digit(stored[first + 1]) : 0;
        const int number = 16 * digit(stored[first]) + second;
        const int keyByte = key.isEmpty() ? 0 : uchar(key[(first / 2) % key.size()]);
        all += char(number ^ keyByte);
    }
    return all.mid(20, 100);
}

int32_t hexNumber(const QByteArray &text)
{
    uint32_t sum = 0;
    uint32_t place = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        sum += uint32_t(digit(text[i])) * place;
        place *= 16;
    }
    return int32_t(sum);
}

} // namespace simple

namespace {

void require(bool rule, const char *what)
{
    if (!rule) {
        std::fprintf(stderr, "DBgesloFuzzer: %s\n", what);
        std::abort();
    }
}

// The character the reader gives for each plain byte, learnt from the reader itself through a value whose one
// plain byte is that byte: the comparison then does not depend on how single-byte text is decoded.
const std::array<QChar, 256> &decodedBytes()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> result;
        for (int byte = 0; byte < 256; ++byte) {
            const QString text
                = Razsifriraj(QByteArray(40, '0') + QByteArray::number(byte, 16).rightJustified(2, '0'), {});
            require(text.size() == 1, "a 42-digit value gives one character");
            require(byte >= 0x80 || text[0] == QLatin1Char(char(byte)), "an ASCII byte reads as itself");
            result[byte] = text[0];
        }
        return result;
    }();
    return table;
}

QString decoded(const QByteArray &bytes)
{
    QString text;
    for (const char byte : bytes)
        text += decodedBytes()[uchar(byte)];
    return text;
}

} // namespace

// The input is a settings file; its size picks a key of 0 to 5 of its first bytes, so that empty and odd-sized
// keys are tried as well as the 4-character one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file;
    file.setData(input);
    file.open(QIODevice::ReadOnly);
    const StoredLogon stored = readStoredLogon(file);
    const StoredLogon expected = simple::stored(input);
    require(stored.database == expected.database, "database name as stored");
    require(stored.user == expected.user, "user name as stored");
    require(stored.password == expected.password, "password as stored");

    const QByteArray key = input.left(qsizetype(size % 6));
    for (const QByteArray *value : {&stored.database, &stored.user, &stored.password})
        require(Razsifriraj(*value, key) == decoded(simple::plainBytes(*value, key)), "unscrambled value");
    require(Razsifriraj(input, key) == decoded(simple::plainBytes(input, key)), "unscrambled input");
    require(HexVStevilo(input) == simple::hexNumber(input), "hexadecimal number");
    return 0;
}
