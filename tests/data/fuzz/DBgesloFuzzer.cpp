#include "data/DBgeslo.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool rule)
{
    if (!rule)
        std::abort();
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
    const QByteArray key = input.left(qsizetype(size % 6));
    for (const QByteArray *value : {&stored.database, &stored.user, &stored.password}) {
        require(value->size() <= 100);
        require(Razsifriraj(*value, key).size() <= 30);
    }
    require(Razsifriraj(input, key).size() <= 100);
    HexVStevilo(input);
    return 0;
}
