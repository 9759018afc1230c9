/*
 * Turns dates, times and numbers into text and back, using process-wide settings: the date format,
 * the time format and the decimal separator. These begin with fixed defaults; loadFromEnvironment
 * replaces them from the C library's locale, and a setter called later overrides one of them.
 * Dates are written and read through one cached DateFormat, so both directions share a format. The
 * try functions do the parsing and return false on bad input; the raising functions wrap them.
 */
#include "LocaleFormat.h"

#include "DateFormat.h"
#include "EConvertError.h"

#include <QDateTime>
#include <QLocale>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <optional>

namespace {

// Used only to make s_dateFormat while that is empty; loadFromEnvironment fills s_dateFormat
// directly and leaves this text unchanged.
QString s_shortDateFormat = QStringLiteral("dd.MM.yyyy");
QString s_longTimeFormat = QStringLiteral("HH:mm:ss");
QChar s_decimalSeparator = QLatin1Char(',');

// Day 0, so 1 January 1900 is day 2 and dates before day 0 are negative.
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
    // qtFormat adds nothing for an empty pattern, so a conversion not listed here drops out while
    // the text around it stays.
    default:
        return {};
    }
}

// Made when first needed, so that a format set before the locale is loaded takes the locale's names.
std::optional<DateFormat> s_dateFormat;

const DateFormat &dateFormat()
{
    if (!s_dateFormat)
        s_dateFormat = DateFormat::fromQt(s_shortDateFormat);
    return *s_dateFormat;
}

// The environment's locale for the C library; the name of one that could not be loaded, or empty.
QString loadProcessLocale()
{
    if (std::setlocale(LC_ALL, ""))
        return {};
    // setlocale keeps every category as it was when one fails; take those that load.
    struct Category
    {
        int category;
        const char *variable;
    };
    QString failed;
    for (const Category &category : {Category{LC_TIME, "LC_TIME"}, Category{LC_NUMERIC, "LC_NUMERIC"},
             Category{LC_CTYPE, "LC_CTYPE"}, Category{LC_COLLATE, "LC_COLLATE"}, Category{LC_MONETARY, "LC_MONETARY"},
             Category{LC_MESSAGES, "LC_MESSAGES"}}) {
        const bool loaded = std::setlocale(category.category, "") != nullptr;
        // Only the first failure is named, but the loop goes on so that the remaining categories
        // still load.
        if (loaded || !failed.isEmpty())
            continue;
        // setlocale looks for a name in this order, so the first non-empty value is the one that
        // failed: with LC_ALL unset, LC_TIME=xx_YY and LANG=de_DE, a failed LC_TIME gives xx_YY.
        for (const char *variable : {"LC_ALL", category.variable, "LANG"}) {
            if (const QByteArray value = qgetenv(variable); !value.isEmpty()) {
                failed = QString::fromLocal8Bit(value);
                break;
            }
        }
    }
    return failed;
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

// Copies plain text through appendLiteral and replaces each conversion by its Qt pattern: "%-d.
// %B" becomes "d. MMMM". A percent sign at the very end counts as plain text.
QString LocaleFormat::qtFormat(const QString &posix)
{
    QString format;
    for (qsizetype i = 0; i < posix.size(); ++i) {
        if (posix[i] != QLatin1Char('%') || i + 1 == posix.size()) {
            appendLiteral(format, posix[i]);
            continue;
        }
        ++i;
        // Flags (%-d, %_d), a width and the modifiers (%Ey, %Od) name the same field.
        bool unpadded = false;
        // The increment stands left of the || so that it runs for each flag, even once unpadded is
        // set. The bound leaves i on a valid character for the lookup below.
        while (i + 1 < posix.size() && QStringView(u"-_0^#").contains(posix[i]))
            unpadded = posix[i++] == QLatin1Char('-') || unpadded;
        while (i + 1 < posix.size() && posix[i].isDigit())
            ++i;
        if ((posix[i] == QLatin1Char('E') || posix[i] == QLatin1Char('O')) && i + 1 < posix.size())
            ++i;
        QString pattern = qtPattern(posix[i]);
        // Dropping one letter gives the unpadded field, HH to H; AP fails the equality test and
        // MMM the size test, so both stay whole.
        if (unpadded && pattern.size() == 2 && pattern[0] == pattern[1])
            pattern.chop(1);
        if (pattern == QLatin1String("%") || pattern == QLatin1String("\n") || pattern == QLatin1String("\t"))
            appendLiteral(format, pattern[0]);
        else
            format += pattern;
    }
    return format;
}

QString LocaleFormat::loadFromEnvironment()
{
    // This must come first, because nl_langinfo answers for the locale that is set at the time of
    // the call.
    const QString notice = loadProcessLocale();
    const QString posixDate = DateFormat::fromLocale(nl_langinfo(D_FMT));
    s_dateFormat = DateFormat::fromPosix(posixDate);
    s_longTimeFormat = qtFormat(DateFormat::fromLocale(nl_langinfo(T_FMT)));
    const QString radix = DateFormat::fromLocale(nl_langinfo(RADIXCHAR));
    if (!radix.isEmpty())
        s_decimalSeparator = radix[0];
    if (notice.isEmpty())
        return {};
    // Both values go in with one arg call, so percent signs inside them are not taken for place
    // markers.
    return QStringLiteral("The locale %1 could not be loaded; dates use the format %2 instead.").arg(notice, posixDate);
}

void LocaleFormat::setShortDateFormat(const QString &format)
{
    s_shortDateFormat = format;
    // Without this the DateFormat made earlier, from the old text or from the locale, would stay
    // in use.
    s_dateFormat.reset();
}

void LocaleFormat::setLongTimeFormat(const QString &format)
{
    s_longTimeFormat = format;
}

void LocaleFormat::setDecimalSeparator(QChar separator)
{
    s_decimalSeparator = separator;
}

// An invalid date also gives 0, the number of 30 December 1899, so validity has to be checked
// beforehand, as tryTextToDate does.
TDateTime LocaleFormat::dayNumber(const QDate &date)
{
    return static_cast<TDateTime>(DayZero.daysTo(date));
}

QDate LocaleFormat::dateOf(TDateTime day)
{
    // Beyond about ±3.6 million days no calendar date exists; this also keeps NaN and infinities out.
    if (!(std::fabs(day) < 4.0e6))
        return {};
    // The fraction is cut toward zero: 1.75 is 31 December 1899 and -1.75 is 29 December 1899.
    return DayZero.addDays(static_cast<qint64>(std::trunc(day)));
}

QString LocaleFormat::dateToText(TDateTime day)
{
    return dateToText(dateOf(day));
}

QString LocaleFormat::dateToText(const QDate &date)
{
    return dateFormat().write(date);
}

QString LocaleFormat::dateTimeToText(const QDateTime &moment)
{
    QString text = dateToText(moment.date());
    // The comparison includes milliseconds, so half a second past midnight still gets its time
    // written.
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
    const QDate date = dateFormat().read(text);
    if (!date.isValid())
        return false;
    day = dayNumber(date);
    return true;
}

int32_t LocaleFormat::textToInt(const QString &text)
{
    return converted<int32_t>(text, &LocaleFormat::tryTextToInt, "'%1' is not a valid integer value");
}

// Accepts leading blanks, one optional sign and then only ASCII digits up to the end: " -12" is
// -12, while "12 " and "+" fail. On failure value is left untouched.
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
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        // Checking after each digit keeps the 64-bit magnitude from overflowing, however long the
        // text is.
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
    // Negative zero equals 0.0 and is replaced by it, so no "-0" appears. From 1e15 upwards 15
    // digits no longer suffice and the text takes an exponent, "1e+15".
    return withSeparator(QString::number(value == 0.0 ? 0.0 : value, 'g', 15));
}

QString LocaleFormat::fixedNumber(double value)
{
    QString text = QString::number(value, 'f', 2);
    // A small negative amount rounds to zero, which has no sign.
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    // The separator goes in last, since the test above expects a point: with a comma set, -0.004
    // passes through "-0.00" and ends as "0,00".
    return withSeparator(text);
}
