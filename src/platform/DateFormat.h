#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// A short date format, taken from the locale's strftime form (D_FMT) or from a Qt format, that writes
// dates as the C library does and reads them back leniently. Names and the locale's own digits come
// from the process locale (LC_TIME) as it is when the format is made.
class DateFormat
{
public:
    static DateFormat fromPosix(const QString &format);
    static DateFormat fromQt(const QString &format);

    QString write(const QDate &date) const;
    // An invalid date when the text is not a date in this format.
    QDate read(const QString &text) const;

    // A text of the C library, in the locale's character set.
    static QString fromLocale(const char *bytes);

    // Years given with two digits fall in the hundred years around today.
    static int fullYear(int twoDigitYear);

    enum class Kind { Day, Month, Year, ShortYear, Century, EraYear, MonthName, WeekdayName, Literal };
    enum class Padding { Zero, Blank, None };
    struct Part
    {
        Kind kind = Kind::Literal;
        Padding padding = Padding::Zero;
        bool upperCase = false;
        // %O: the locale's own digits; with a month name, its nominative form.
        bool alternative = false;
        bool fullName = false;
        QString literal;
    };

    // The locale's words and digits that dates are written with.
    struct Texts
    {
        QStringList months, abbreviatedMonths, standaloneMonths, abbreviatedStandaloneMonths;
        QStringList weekdays, abbreviatedWeekdays;
        // The locale's way of writing 0 to 99 (%O), empty when it has none.
        QStringList alternativeNumbers;
        // The locale's ten digits when it writes numbers digit by digit, else empty.
        QString digits;
        // The era year (%Ey) minus the year, for a locale with one era.
        std::optional<int> eraOffset;
    };

private:
    struct Number
    {
        qsizetype end;
        int value;
        int digits;
    };
    // What has been read so far; -1 where nothing was.
    struct Reading
    {
        int day = -1, month = -1, year = -1, shortYear = -1, century = -1;
        bool skippedName = false;
        // What was typed for the locale's "-" between numbers, itself or a stand-in; a blank for blanks alone.
        QChar typedSeparator;
    };

    QString number(const Part &part, int value, int width) const;
    // The ways a number can be read at pos, the longest first.
    std::vector<Number> numbers(const QString &text, qsizetype pos, int maxDigits) const;
    qsizetype nameEnd(const QString &text, qsizetype pos, const QList<const QStringList *> &names, int &index) const;
    bool readFrom(const QString &text, std::size_t p, qsizetype pos, Reading reading, QDate &date) const;

    std::vector<Part> m_parts;
    Texts m_texts;
};
