/*
 * Compiles a POSIX or Qt date format into a list of parts, which writing and reading both walk in
 * order. The locale's names and numbers are gathered before the format is compiled, because the
 * meaning of %Ey depends on them. Writing turns each part into text; reading matches the parts
 * against the text by recursion and goes back to another reading of a number when the rest does
 * not fit. Both resolve two-digit years through the same window around Clock's today, so changing
 * it changes what is written as well as what is read.
 */
#include "DateFormat.h"

#include "Clock.h"

#include <QStringDecoder>
#include <algorithm>
#include <ctime>
#include <langinfo.h>

namespace {

using Part = DateFormat::Part;
using Kind = DateFormat::Kind;
using Padding = DateFormat::Padding;

// Runs strftime for 1 January of the year; tm_year counts from 1900, so 2000 goes in as 100. The
// weekday is not worked out, so use it only for formats of the year.
QString formatted(const char *format, int year)
{
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mday = 1;
    char buffer[256];
    const std::size_t size = std::strftime(buffer, sizeof buffer, format, &moment);
    // The QByteArray adds the closing zero byte and lives until fromLocale has returned. A size of
    // 0 gives an empty text.
    return DateFormat::fromLocale(QByteArray(buffer, static_cast<qsizetype>(size)).constData());
}

// Relies on the items being numbered in a row: MON_1 + 11 is December. Each text is converted at
// once, since a later nl_langinfo call may overwrite it.
QStringList langinfoList(nl_item first, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << DateFormat::fromLocale(nl_langinfo(static_cast<nl_item>(first + i)));
    return texts;
}

DateFormat::Texts localeTexts()
{
    DateFormat::Texts texts;
    texts.months = langinfoList(MON_1, 12);
    texts.abbreviatedMonths = langinfoList(ABMON_1, 12);
    texts.standaloneMonths = langinfoList(ALTMON_1, 12);
    texts.abbreviatedStandaloneMonths = langinfoList(_NL_ABALTMON_1, 12);
    texts.weekdays = langinfoList(DAY_1, 7);
    texts.abbreviatedWeekdays = langinfoList(ABDAY_1, 7);

    // The years 2000 to 2099 make %Oy run through 0 to 99. One form that differs from plain %y is
    // enough to keep the whole list; otherwise it is emptied, and empty means ordinary digits.
    bool ownNumbers = false;
    for (int value = 0; value < 100; ++value) {
        const QString alternative = formatted("%Oy", 2000 + value);
        ownNumbers = ownNumbers || alternative != formatted("%y", 2000 + value);
        texts.alternativeNumbers << alternative;
    }
    if (!ownNumbers) {
        texts.alternativeNumbers.clear();
    } else {
        // Digit by digit when 0 to 9 are one character each, perhaps after the locale's own zero.
        for (int value = 0; value < 10; ++value) {
            const QString &written = texts.alternativeNumbers.at(value);
            const QString &zero = texts.alternativeNumbers.at(0);
            // The last character is the digit: if the locale writes zero as "z" and seven as "s",
            // both "s" and "zs" give "s". A form of another shape adds nothing, so the count below
            // falls short of ten.
            if (written.size() == 1 || (written.size() == 2 && written.at(0) == zero.at(0)))
                texts.digits += written.back();
        }
        // The position in this text is the digit's value, so it must hold all ten or none.
        // Ordinary digits need no entry, as numbers() reads them anyway.
        if (texts.digits.size() != 10 || texts.digits.contains(QLatin1Char('0')))
            texts.digits.clear();
    }

    bool isNumber = false;
    // The year 2000 serves as the sample: an era year written "2543" gives the offset 543. A text
    // that is not a plain number, or equals the two-digit year, leaves the offset unset.
    const QString era = formatted("%Ey", 2000);
    const int eraYear = era.toInt(&isNumber);
    if (isNumber && era != formatted("%y", 2000))
        texts.eraOffset = eraYear - 2000;
    return texts;
}

Part numberPart(Kind kind, Padding padding = Padding::Zero)
{
    Part part;
    part.kind = kind;
    part.padding = padding;
    return part;
}

// Joins neighbouring literals, so that two literals never stand side by side. readFrom depends on
// this when it looks at the parts just before and after a literal.
void appendLiteral(std::vector<Part> &parts, const QString &text)
{
    if (!parts.empty() && parts.back().kind == Kind::Literal) {
        parts.back().literal += text;
        return;
    }
    Part part;
    part.literal = text;
    parts.push_back(part);
}

bool isNumeric(Kind kind)
{
    return kind != Kind::MonthName && kind != Kind::WeekdayName && kind != Kind::Literal;
}

QString withoutBlanks(const QString &text)
{
    QString kept;
    for (const QChar c : text)
        if (!c.isSpace())
            kept += c;
    return kept;
}

qsizetype skipBlanks(const QString &text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    return pos;
}

// "-" steps the date fields and cannot be typed into them, so where the locale parts two numbers with
// it, what a person writes instead reads as it: "." or "/", or blanks alone; the same one each time.
// The blanks before the separator are already skipped at pos.
bool readDashOrStandIn(const QString &text, qsizetype start, qsizetype &pos, QChar &typed)
{
    // Stays a blank when blanks were passed but no separator follows. With pos still at start
    // there was not even a blank, and nothing parts the numbers.
    QChar found = QLatin1Char(' ');
    if (pos < text.size() && QStringLiteral("-./").contains(text.at(pos)))
        found = text.at(pos);
    else if (pos == start)
        return false;
    // The first separator binds the later ones: "1.2.2024" passes, "1.2/2024" does not.
    if (!typed.isNull() && typed != found)
        return false;
    typed = found;
    // The caller has already skipped the blanks, so only a real character moves pos.
    if (found != QLatin1Char(' '))
        ++pos;
    return true;
}

// Takes each conversion apart in strftime's order: "%", flags, width, E or O, then the letter.
// Parts are added to the end of the list, so the function can call itself for the compound forms.
// A "%" that ends the format is literal text.
void compilePosix(const QString &format, std::vector<Part> &parts, const DateFormat::Texts &texts)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) != QLatin1Char('%') || i + 1 == format.size()) {
            appendLiteral(parts, format.at(i));
            continue;
        }
        // start stays on the "%", so that a conversion that is unfinished or not handled can be
        // copied whole.
        const qsizetype start = i++;
        // Empty until a flag sets it, so the letter's own padding holds by default: "%e" pads with
        // a blank, "%-e" not at all.
        std::optional<Padding> padding;
        bool upperCase = false;
        for (; i < format.size(); ++i) {
            const QChar flag = format.at(i);
            if (flag == QLatin1Char('-'))
                padding = Padding::None;
            else if (flag == QLatin1Char('_'))
                padding = Padding::Blank;
            else if (flag == QLatin1Char('0'))
                padding = Padding::Zero;
            else if (flag == QLatin1Char('^') || flag == QLatin1Char('#'))
                upperCase = true;
            else
                break;
        }
        // A width is passed over and not kept: "%10d" compiles like "%d".
        while (i < format.size() && format.at(i).isDigit())
            ++i;
        bool era = false;
        bool alternative = false;
        if (i < format.size() && (format.at(i) == QLatin1Char('E') || format.at(i) == QLatin1Char('O'))) {
            era = format.at(i) == QLatin1Char('E');
            alternative = !era;
            ++i;
        }
        // The format ended before the letter came, so "%-" at its end stays as text.
        if (i == format.size()) {
            appendLiteral(parts, format.mid(start));
            break;
        }
        Part part;
        switch (format.at(i).toLatin1()) {
        case 'd':
            part = numberPart(Kind::Day);
            break;
        case 'e':
            part = numberPart(Kind::Day, Padding::Blank);
            break;
        case 'm':
            part = numberPart(Kind::Month);
            break;
        case 'Y':
            part = numberPart(Kind::Year);
            break;
        case 'y':
            // %Ey becomes an era year only when localeTexts found an offset; otherwise it is the
            // plain two-digit year.
            part = numberPart(era && texts.eraOffset ? Kind::EraYear : Kind::ShortYear);
            break;
        case 'C':
            part = numberPart(Kind::Century);
            break;
        case 'b':
        case 'h':
        case 'B':
            part.kind = Kind::MonthName;
            part.fullName = format.at(i) == QLatin1Char('B');
            break;
        case 'a':
        case 'A':
            part.kind = Kind::WeekdayName;
            part.fullName = format.at(i) == QLatin1Char('A');
            break;
        case 'D':
            // The inner call has already added the parts, so continue passes by the push_back
            // below; the same holds for the literals.
            compilePosix(QStringLiteral("%m/%d/%y"), parts, texts);
            continue;
        case 'F':
            compilePosix(QStringLiteral("%Y-%m-%d"), parts, texts);
            continue;
        case 'n':
            appendLiteral(parts, QStringLiteral("\n"));
            continue;
        case 't':
            appendLiteral(parts, QStringLiteral("\t"));
            continue;
        case '%':
            appendLiteral(parts, QStringLiteral("%"));
            continue;
        default:
            // The length takes in the letter itself, so "%-H" appears in the date unchanged.
            appendLiteral(parts, format.mid(start, i - start + 1));
            continue;
        }
        if (padding)
            part.padding = *padding;
        part.upperCase = upperCase;
        part.alternative = alternative;
        parts.push_back(part);
    }
}

} // namespace

// Plain ASCII, which glibc calls ANSI_X3.4-1968, and character sets Qt has no decoder for are read
// as Latin-1, where each byte has a character.
QString DateFormat::fromLocale(const char *bytes)
{
    const char *codeset = nl_langinfo(CODESET);
    if (QStringDecoder decoder(codeset); decoder.isValid() && qstrcmp(codeset, "ANSI_X3.4-1968") != 0)
        return decoder(QByteArrayView(bytes));
    return QString::fromLatin1(bytes);
}

DateFormat DateFormat::fromPosix(const QString &format)
{
    DateFormat dateFormat;
    // Must come before compilePosix, which looks at eraOffset to decide what %Ey means.
    dateFormat.m_texts = localeTexts();
    compilePosix(format, dateFormat.m_parts, dateFormat.m_texts);
    return dateFormat;
}

// Works on runs of one repeated character: "dd.MM.yyyy" becomes day, ".", month, ".", year. The
// length of the run chooses between number and name, and between short and full form.
DateFormat DateFormat::fromQt(const QString &format)
{
    DateFormat dateFormat;
    dateFormat.m_texts = localeTexts();
    std::vector<Part> &parts = dateFormat.m_parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            // A quote that is never closed takes the rest of the format as text, and two quotes in
            // a row stand for one. The step past the closing quote may leave i beyond the end,
            // which the loop condition allows.
            const qsizetype stop = end < 0 ? format.size() : end;
            appendLiteral(parts, stop == i + 1 ? QStringLiteral("'") : format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        Part part;
        if (c == QLatin1Char('d') && run <= 2) {
            part = numberPart(Kind::Day, run == 1 ? Padding::None : Padding::Zero);
        } else if (c == QLatin1Char('d')) {
            part.kind = Kind::WeekdayName;
            part.fullName = run > 3;
        } else if (c == QLatin1Char('M') && run <= 2) {
            part = numberPart(Kind::Month, run == 1 ? Padding::None : Padding::Zero);
        } else if (c == QLatin1Char('M')) {
            part.kind = Kind::MonthName;
            part.fullName = run > 3;
        } else if (c == QLatin1Char('y')) {
            // One or two letters give a two-digit year, three or more the full year.
            part = numberPart(run <= 2 ? Kind::ShortYear : Kind::Year);
        } else {
            appendLiteral(parts, format.mid(i, run));
            i += run;
            continue;
        }
        parts.push_back(part);
        i += run;
    }
    return dateFormat;
}

// With today in 2024 the window runs from 1974 to 2073: 74 gives 1974, while 73 first gives 1973,
// falls below the pivot and becomes 2073.
int DateFormat::fullYear(int twoDigitYear)
{
    const int pivot = Clock::today().year() - 50;
    int year = pivot / 100 * 100 + twoDigitYear;
    if (year < pivot)
        year += 100;
    return year;
}

// Fields up to two wide take the locale's ready form for the value. Wider ones, such as a
// four-digit year, are padded first and then changed digit by digit, so that the padding zeros are
// changed too.
QString DateFormat::number(const Part &part, int value, int width) const
{
    if (part.alternative && width <= 2 && value < m_texts.alternativeNumbers.size())
        return m_texts.alternativeNumbers.at(value);
    QString text = QString::number(value);
    if (part.padding != Padding::None && text.size() < width)
        text.prepend(QString(width - text.size(), part.padding == Padding::Zero ? QLatin1Char('0') : QLatin1Char(' ')));
    if (part.alternative && !m_texts.digits.isEmpty()) {
        for (QChar &c : text)
            if (c.isDigit())
                c = m_texts.digits.at(c.digitValue());
    }
    return text;
}

QString DateFormat::write(const QDate &date) const
{
    if (!date.isValid())
        return {};
    // With the century written beside them, two digits of the year are clear, and the window need
    // not be asked.
    const bool hasCentury
        = std::any_of(m_parts.begin(), m_parts.end(), [](const Part &part) { return part.kind == Kind::Century; });
    QString text;
    for (const Part &part : m_parts) {
        QString piece;
        switch (part.kind) {
        case Kind::Day:
            piece = number(part, date.day(), 2);
            break;
        case Kind::Month:
            piece = number(part, date.month(), 2);
            break;
        case Kind::Year:
            piece = number(part, date.year(), 4);
            break;
        // With today in 2024, fullYear(60) is 2060, so 1960 is written as "1960" and 2060 as "60".
        case Kind::ShortYear:
            // Four digits where two would read back as another year.
            piece = hasCentury || fullYear(date.year() % 100) == date.year() ? number(part, date.year() % 100, 2)
                                                                             : number(part, date.year(), 4);
            break;
        case Kind::Century:
            piece = number(part, date.year() / 100, 2);
            break;
        case Kind::EraYear:
            piece = number(part, date.year() + m_texts.eraOffset.value_or(0), 1);
            break;
        case Kind::MonthName: {
            const QStringList &names = part.alternative
                ? (part.fullName ? m_texts.standaloneMonths : m_texts.abbreviatedStandaloneMonths)
                : (part.fullName ? m_texts.months : m_texts.abbreviatedMonths);
            // value() gives an empty text for an index outside the list, so a missing name does no
            // harm.
            piece = names.value(date.month() - 1);
            break;
        }
        case Kind::WeekdayName:
            // Qt counts Monday as 1 to Sunday as 7, while the lists begin with Sunday; the
            // remainder turns 7 into 0.
            piece = (part.fullName ? m_texts.weekdays : m_texts.abbreviatedWeekdays).value(date.dayOfWeek() % 7);
            break;
        case Kind::Literal:
            piece = part.literal;
            break;
        }
        text += part.upperCase ? piece.toUpper() : piece;
    }
    return text;
}

// Gathers each locale form that fits at pos and at most one run of digits, cut at maxDigits. An
// empty result means that no number starts here.
std::vector<DateFormat::Number> DateFormat::numbers(const QString &text, qsizetype pos, int maxDigits) const
{
    std::vector<Number> found;
    // A number as the locale writes it (%O) counts as a whole field, as two digits do.
    for (int n = 0; n < m_texts.alternativeNumbers.size(); ++n) {
        const QString &form = m_texts.alternativeNumbers.at(n);
        if (QStringView(text).mid(pos).startsWith(form))
            found.push_back({pos + form.size(), n, 2});
    }
    int value = 0;
    int digits = 0;
    qsizetype end = pos;
    // The limit parts fields written without a separator: "01022024" read as day, month and year
    // gives 1, 2 and 2024. It also keeps value far from overflow, as the callers ask for at most
    // five digits.
    while (digits < maxDigits && end < text.size()) {
        const QChar c = text.at(end);
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - u'0';
        else if (!m_texts.digits.isEmpty())
            digit = static_cast<int>(m_texts.digits.indexOf(c));
        if (digit < 0)
            break;
        value = value * 10 + digit;
        ++digits;
        ++end;
    }
    if (digits > 0)
        found.push_back({end, value, digits});
    // The longest reading first; a field written right after another may need a shorter one.
    std::stable_sort(found.begin(), found.end(), [](const Number &a, const Number &b) { return a.end > b.end; });
    return found;
}

// Returns pos itself when no name fits, and then leaves index alone. The longest name wins across
// the lists, so "March" is not taken for "Mar" with "ch" left over. The lists must share one
// order, because index does not tell which list matched.
qsizetype DateFormat::nameEnd(
    const QString &text, qsizetype pos, const QList<const QStringList *> &names, int &index) const
{
    qsizetype longest = 0;
    for (const QStringList *list : names) {
        for (int i = 0; i < list->size(); ++i) {
            const QString &name = list->at(i);
            if (!name.isEmpty() && name.size() > longest
                && QStringView(text).mid(pos).startsWith(name, Qt::CaseInsensitive)) {
                longest = name.size();
                index = i;
            }
        }
    }
    return pos + longest;
}

// Matches part p at pos and hands the rest of the text to a call for p + 1. The reading is passed
// by value, so a branch that fails leaves nothing behind, and date is set only once the whole text
// has fitted.
bool DateFormat::readFrom(const QString &text, std::size_t p, qsizetype pos, Reading reading, QDate &date) const
{
    // Kept from before the blanks, so that a literal between numbers can tell whether there were
    // any.
    const qsizetype start = pos;
    pos = skipBlanks(text, pos);
    // A date typed with full stops for "-" may close with one, as it is written with them.
    if (p == m_parts.size() && reading.typedSeparator == QLatin1Char('.') && pos < text.size()
        && text.at(pos) == QLatin1Char('.') && isNumeric(m_parts.back().kind))
        pos = skipBlanks(text, pos + 1);
    // All parts are used up: text left over, or a day or month that was never read, makes this
    // branch fail, and the callers try their next number.
    if (p == m_parts.size()) {
        if (pos != text.size() || reading.day < 0 || reading.month < 0)
            return false;
        // A full year comes first, then century and short year together (19 and 85 give 1985), and
        // last the window of fullYear.
        int year = reading.year;
        if (year < 0 && reading.shortYear >= 0)
            year = reading.century >= 0 ? reading.century * 100 + reading.shortYear : fullYear(reading.shortYear);
        // Refuses years below 1, among them the -1 of a year never read, and days the month does
        // not have, such as 31 April.
        if (year < 1 || !QDate::isValid(year, reading.month, reading.day))
            return false;
        date = QDate(year, reading.month, reading.day);
        return true;
    }
    const Part &part = m_parts[p];
    // Taken over and cleared at once, so a weekday left out excuses only the literal right after
    // it: "%a, %d" also reads "5".
    const bool skippedName = reading.skippedName;
    reading.skippedName = false;
    switch (part.kind) {
    case Kind::Literal: {
        // The blanks before it are already skipped in the text, so the literal is compared without
        // its own: ". " in the format fits "1.2" as well as "1. 2".
        const QString literal = withoutBlanks(part.literal);
        const bool between
            = p > 0 && p + 1 < m_parts.size() && isNumeric(m_parts[p - 1].kind) && isNumeric(m_parts[p + 1].kind);
        if (literal.isEmpty()) {
            // Blanks alone keep two numbers apart.
            if (between && pos == start)
                return false;
        } else if (between && literal == QLatin1String("-")) {
            if (!readDashOrStandIn(text, start, pos, reading.typedSeparator))
                return false;
        } else if (QStringView(text).mid(pos).startsWith(literal, Qt::CaseInsensitive)) {
            pos += literal.size();
        } else if (p + 1 != m_parts.size() && !skippedName) {
            // Only a closing literal may be left out, and what followed a weekday left out.
            return false;
        }
        // For a literal that was left out, pos has moved past blanks only.
        return readFrom(text, p + 1, pos, reading, date);
    }
    case Kind::MonthName: {
        int index = 0;
        // All the lists are searched whichever form the format asks for, so a full, short or
        // standalone name can be typed.
        const qsizetype end = nameEnd(text, pos,
            {&m_texts.months, &m_texts.abbreviatedMonths, &m_texts.standaloneMonths,
                &m_texts.abbreviatedStandaloneMonths},
            index);
        if (end == pos)
            return false;
        reading.month = index + 1;
        return readFrom(text, p + 1, end, reading, date);
    }
    case Kind::WeekdayName: {
        // A weekday says nothing the day does not; it may be left out.
        int index = 0;
        // The index is not used: the weekday is passed over without being compared with the date.
        const qsizetype end = nameEnd(text, pos, {&m_texts.weekdays, &m_texts.abbreviatedWeekdays}, index);
        reading.skippedName = end == pos;
        return readFrom(text, p + 1, end, reading, date);
    }
    default:
        break;
    }
    // A short year may take four digits, because write() gives four when two would be unclear, and
    // people type them too.
    const int maxDigits = part.kind == Kind::EraYear              ? 5
        : part.kind == Kind::Year || part.kind == Kind::ShortYear ? 4
                                                                  : 2;
    // Takes the first number with which the rest of the text fits too.
    for (const Number &number : numbers(text, pos, maxDigits)) {
        Reading next = reading;
        switch (part.kind) {
        case Kind::Day:
            next.day = number.value;
            break;
        case Kind::Month:
            next.month = number.value;
            break;
        case Kind::Year:
        case Kind::ShortYear:
            // The digits typed decide, not the format: "24" under %Y goes to shortYear and is
            // resolved at the end, "2024" under %y is a full year. Other lengths are refused.
            if (number.digits != 2 && number.digits != 4)
                continue;
            (number.digits == 4 ? next.year : next.shortYear) = number.value;
            break;
        case Kind::Century:
            next.century = number.value;
            break;
        default:
            // Undoes what write() added: with an offset of 543, 2567 is read as 2024.
            next.year = number.value - m_texts.eraOffset.value_or(0);
            break;
        }
        if (readFrom(text, p + 1, number.end, next, date))
            return true;
    }
    return false;
}

// Starts with an empty reading at the first part; a text that does not fit gives an invalid date,
// not an exception.
QDate DateFormat::read(const QString &text) const
{
    QDate date;
    if (!readFrom(text, 0, 0, Reading{}, date))
        return {};
    return date;
}
