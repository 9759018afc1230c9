/*
 * Makes an exception from a D-Bus error, using the error's type as the code of last resort.
 */
#include "EOleException.h"

#include <QDBusError>

namespace {

QString withoutTrailingPunctuation(QString text)
{
    // "Card locked. " becomes "Card locked". A text of only dots and blanks becomes empty, which
    // sends messageFor on to its next source.
    while (!text.isEmpty()
        && (text.back() <= QChar(' ') || text.back().isSpace() || text.back() == QChar('.')
            || text.back().category() == QChar::Other_Control))
        text.chop(1);
    return text;
}

} // namespace

EOleException EOleException::fromError(const QDBusError &error)
{
    return EOleException(messageFor(error.message(), error.name(), static_cast<uint32_t>(error.type())));
}

QString EOleException::messageFor(const QString &description, const QString &name, uint32_t code)
{
    const QString text = withoutTrailingPunctuation(description);
    if (!text.isEmpty())
        return text;
    const QString trimmedName = withoutTrailingPunctuation(name);
    if (!trimmedName.isEmpty())
        return trimmedName;
    // Eight hex digits with leading zeros: code 5 gives "OLE error 00000005".
    return QString::asprintf("OLE error %.8x", code);
}
