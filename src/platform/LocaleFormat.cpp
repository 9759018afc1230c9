#include "LocaleFormat.h"

#include "Clock.h"
#include "EConvertError.h"

#include <QDateTime>
#include <QLocale>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <optional>
#include <vector>

namespace {

QString s_shortDateFormat = QStringLiteral("dd.MM.yyyy");
QString s_longTimeFormat = QStringLiteral("HH:mm:ss");
QChar s_decimalSeparator = QLatin1Char(',');

const QDate DayZero(1899, 12, 30);

void appendLiteral(QString &format, QChar c)
{
    // Letters are pattern characters in a Qt format; a quote starts quoted text.
    if (c == QLatin1Char('\''))
        format += QStringLiteral("''");
    else if (c.isLetter() && c.unicode() < 128)
        format += QLatin1Char('\'') + c + QLatin1Char('\'');
    else
        format += c;
}

QString qtPattern(QChar conversion)
{
    switch (conversion.toLatin1()) {
    case 'd':
        return QStringLiteral("dd");
    case 'e':
        return QStringLiteral("d");
    case 'm':
        return QStringLiteral("MM");
    case 'Y':
        return QStringLiteral("yyyy");
    case 'y':
        return QStringLiteral("yy");
    case 'b':
    case 'h':
        return QStringLiteral("MMM");
    case 'B':
        return QStringLiteral("MMMM");
    case 'a':
        return QStringLiteral("ddd");
    case 'A':
        return QStringLiteral("dddd");
    case 'D':
        return QStringLiteral("MM/dd/yy");
    case 'F':
        return QStringLiteral("yyyy-MM-dd");
    case 'H':
        return QStringLiteral("HH");
    case 'k':
        return QStringLiteral("H");
    case 'I':
        return QStringLiteral("hh");
    case 'l':
        return QStringLiteral("h");
    case 'M':
        return QStringLiteral("mm");
    case 'S':
        return QStringLiteral("ss");
    case 'p':
    case 'P':
        return QStringLiteral("AP");
    case 'r':
        return QStringLiteral("hh:mm:ss AP");
    case 'T':
        return QStringLiteral("HH:mm:ss");
    case 'R':
        return QStringLiteral("HH:mm");
    case 'n':
        return QStringLiteral("\n");
    case 't':
        return QStringLiteral("\t");
    case '%':
        return QStringLiteral("%");
    default:
        return {};
    }
}

enum class Field { Day, Month, Year };

struct DatePart
{
    std::optional<Field> field;
    QString literal;
};

// The parts of a numeric date format in order; nothing when the format holds names or other fields.
std::optional<std::vector<DatePart>> numericDateParts(const QString &format)
{
    std::vector<DatePart> parts;
    bool seen[3] = {false, false, false};
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            if (end == i + 1) {
                parts.push_back({std::nullopt, QStringLiteral("'")});
                i += 2;
                continue;
            }
            if (end < 0)
                return std::nullopt;
            parts.push_back({std::nullopt, format.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        std::optional<Field> field;
        if (c == QLatin1Char('d') && run <= 2)
            field = Field::Day;
        else if (c == QLatin1Char('M') && run <= 2)
            field = Field::Month;
        else if (c == QLatin1Char('y') && (run == 2 || run == 4))
            field = Field::Year;
        else if (c.isLetter() && c.unicode() < 128)
            return std::nullopt;
        if (field) {
            bool &fieldSeen = seen[static_cast<int>(*field)];
            if (fieldSeen)
                return std::nullopt;
            fieldSeen = true;
            parts.push_back({field, {}});
        } else {
            parts.push_back({std::nullopt, format.mid(i, run)});
        }
        i += run;
    }
    if (!seen[0] || !seen[1] || !seen[2])
        return std::nullopt;
    return parts;
}

int fullYear(int twoDigitYear)
{
    const int pivot = Clock::today().year() - 50;
    int year = pivot / 100 * 100 + twoDigitYear;
    if (year < pivot)
        year += 100;
    return year;
}

QDate parseNumericDate(const QString &text, const std::vector<DatePart> &parts)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    int day = 0, month = 0, year = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const DatePart &part = parts[p];
        if (!part.field) {
            if (text.mid(pos, part.literal.size()) == part.literal)
                pos += part.literal.size();
            else if (p + 1 != parts.size())
                return {};
            continue;
        }
        const int maxDigits = *part.field == Field::Year ? 4 : 2;
        int value = 0;
        int digits = 0;
        while (digits < maxDigits && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++digits;
            ++pos;
        }
        switch (*part.field) {
        case Field::Day:
        case Field::Month:
            if (digits == 0)
                return {};
            (*part.field == Field::Day ? day : month) = value;
            break;
        case Field::Year:
            if (digits == 2)
                year = fullYear(value);
            else if (digits == 4)
                year = value;
            else
                return {};
            break;
        }
    }
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    if (pos != text.size() || !QDate::isValid(year, month, day))
        return {};
    return QDate(year, month, day);
}

QDate parseDate(const QString &text)
{
    if (const auto parts = numericDateParts(s_shortDateFormat))
        return parseNumericDate(text, *parts);
    return QLocale::system().toDate(text.trimmed(), s_shortDateFormat);
}

template <typename Value>
Value converted(const QString &text, bool (*tryConvert)(const QString &, Value &), const char *message)
{
    Value value{};
    if (!tryConvert(text, value))
        throw EConvertError(QString::fromLatin1(message).arg(text));
    return value;
}

QString withSeparator(QString number)
{
    number.replace(QLatin1Char('.'), s_decimalSeparator);
    return number;
}

} // namespace

QString LocaleFormat::qtFormat(const QString &posix)
{
    QString format;
    for (qsizetype i = 0; i < posix.size(); ++i) {
        if (posix[i] != QLatin1Char('%') || i + 1 == posix.size()) {
            appendLiteral(format, posix[i]);
            continue;
        }
        ++i;
        // Alternative-representation modifiers (%Ey, %Od) name the same field.
        if ((posix[i] == QLatin1Char('E') || posix[i] == QLatin1Char('O')) && i + 1 < posix.size())
            ++i;
        const QString pattern = qtPattern(posix[i]);
        if (pattern == QLatin1String("%") || pattern == QLatin1String("\n") || pattern == QLatin1String("\t"))
            appendLiteral(format, pattern[0]);
        else
            format += pattern;
    }
    return format;
}

void LocaleFormat::loadFromEnvironment()
{
    std::setlocale(LC_ALL, "");
    s_shortDateFormat = qtFormat(QString::fromLocal8Bit(nl_langinfo(D_FMT)));
    s_longTimeFormat = qtFormat(QString::fromLocal8Bit(nl_langinfo(T_FMT)));
    const QString radix = QString::fromLocal8Bit(nl_langinfo(RADIXCHAR));
    if (!radix.isEmpty())
        s_decimalSeparator = radix[0];
}

void LocaleFormat::setShortDateFormat(const QString &format)
{
    s_shortDateFormat = format;
}

void LocaleFormat::setLongTimeFormat(const QString &format)
{
    s_longTimeFormat = format;
}

void LocaleFormat::setDecimalSeparator(QChar separator)
{
    s_decimalSeparator = separator;
}

TDateTime LocaleFormat::dayNumber(const QDate &date)
{
    return static_cast<TDateTime>(DayZero.daysTo(date));
}

QDate LocaleFormat::dateOf(TDateTime day)
{
    // Beyond about ±3.6 million days no calendar date exists; this also keeps NaN and infinities out.
    if (!(std::fabs(day) < 4.0e6))
        return {};
    return DayZero.addDays(static_cast<qint64>(std::trunc(day)));
}

QString LocaleFormat::dateToText(TDateTime day)
{
    return dateToText(dateOf(day));
}

QString LocaleFormat::dateToText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QLocale::system().toString(date, s_shortDateFormat);
}

QString LocaleFormat::dateTimeToText(const QDateTime &moment)
{
    QString text = dateToText(moment.date());
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + QLocale::system().toString(moment.time(), s_longTimeFormat);
    return text;
}

TDateTime LocaleFormat::textToDate(const QString &text)
{
    return converted<TDateTime>(text, &LocaleFormat::tryTextToDate, "'%1' is not a valid date");
}

bool LocaleFormat::tryTextToDate(const QString &text, TDateTime &day)
{
    const QDate date = parseDate(text);
    if (!date.isValid())
        return false;
    day = dayNumber(date);
    return true;
}

int32_t LocaleFormat::textToInt(const QString &text)
{
    return converted<int32_t>(text, &LocaleFormat::tryTextToInt, "'%1' is not a valid integer value");
}

bool LocaleFormat::tryTextToInt(const QString &text, int32_t &value)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    if (pos == text.size())
        return false;
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

QString LocaleFormat::intToText(int64_t value)
{
    return QString::number(value);
}

QString LocaleFormat::generalNumber(double value)
{
    return withSeparator(QString::number(value == 0.0 ? 0.0 : value, 'g', 15));
}

QString LocaleFormat::fixedNumber(double value)
{
    QString text = QString::number(value, 'f', 2);
    // A small negative amount rounds to zero, which has no sign.
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return withSeparator(text);
}
