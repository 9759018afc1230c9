#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

// A calendar day as a day number: days since 30 December 1899 (the encoder's DATE).
using TDateTime = double;

// Conversions between numbers, dates and text in the user's locale: the short date and long time
// formats of LC_TIME and the decimal separator of LC_NUMERIC, unless a test set them.
class LocaleFormat
{
public:
    // Reads the formats from the process locale (setlocale(LC_ALL, "") first). When the locale that the
    // environment names cannot be loaded, returns a notice for the operator that says so.
    static QString loadFromEnvironment();
    // A strftime format as nl_langinfo gives it, as a Qt format: "%d.%m.%Y" is "dd.MM.yyyy".
    static QString qtFormat(const QString &posixFormat);

    // Qt date/time format strings, e.g. "dd.MM.yyyy" and "HH:mm:ss".
    static void setShortDateFormat(const QString &format);
    static void setLongTimeFormat(const QString &format);
    static void setDecimalSeparator(QChar separator);

    static TDateTime dayNumber(const QDate &date);
    static QDate dateOf(TDateTime day);

    static QString dateToText(TDateTime day);
    static QString dateToText(const QDate &date);
    // The date in the short format, then a blank and the time in the long format unless it is midnight.
    static QString dateTimeToText(const QDateTime &moment);
    // Raises EConvertError "'%s' is not a valid date".
    static TDateTime textToDate(const QString &text);
    static bool tryTextToDate(const QString &text, TDateTime &day);

    // Raises EConvertError "'%s' is not a valid integer value".
    static int32_t textToInt(const QString &text);
    static bool tryTextToInt(const QString &text, int32_t &value);
    static QString intToText(int64_t value);

    // Shortest text of at most 15 significant digits, no trailing zeros, separator only with a fraction.
    static QString generalNumber(double value);
    // Fixed point with exactly two decimals.
    static QString fixedNumber(double value);
};
