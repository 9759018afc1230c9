/*
 * Checks DateFormat objects built from POSIX date patterns in both directions: writing a date and
 * reading text back. One table holds exact round trips, the other holds looser input that reading
 * must accept or refuse, with a null QDate standing for refusal. The day is fixed through Clock
 * around every row, so that the meaning of two-digit years does not change with the day the tests
 * run.
 */
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <QTest>

// Under the C.UTF-8 locale the tests run in: English names, no era, no digits of its own.
class TestDateFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void posixFormsWriteAndReadBack_data();
    void posixFormsWriteAndReadBack();
    void lenientReadings_data();
    void lenientReadings();
};

void TestDateFormat::init()
{
    // Qt Test calls init() before each data row, so every row starts with this day. The rows with
    // two-digit years are worked out for 2025.
    Clock::setToday(QDate(2025, 2, 1));
}

void TestDateFormat::cleanup()
{
    // Runs after a failed row as well, so the fixed day does not outlast the row that used it.
    Clock::setToday(std::nullopt);
}

void TestDateFormat::posixFormsWriteAndReadBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("written");

    const QDate feb1(2025, 2, 1);
    const auto row = [](const char *name, const char *format, const QDate &date, const char *written) {
        QTest::newRow(name) << QString::fromUtf8(format) << date << QString::fromUtf8(written);
    };
    row("%D", "%D", feb1, "02/01/25");
    row("%F", "%F", feb1, "2025-02-01");
    row("unpadded", "%-d.%-m.%Y", feb1, "1.2.2025");
    row("blank-padded day", "%e.%m.%Y", feb1, " 1.02.2025");
    row("blank flag", "%_d/%_m/%Y", feb1, " 1/ 2/2025");
    // The flag overrides the blank padding that %e has by itself: the day is "01" here and " 1" in
    // the row without the flag.
    row("zero flag", "%0e.%m.%Y", feb1, "01.02.2025");
    row("a width is not used (no locale gives one)", "%d.%m.%10Y", feb1, "01.02.2025");
    row("upper-case month", "%^b %d %Y", feb1, "FEB 01 2025");
    row("swapped-case month", "%#B %d %Y", feb1, "FEBRUARY 01 2025");
    row("weekday and month names", "%A, %B %d, %Y", feb1, "Saturday, February 01, 2025");
    // Of the two blanks after "Sat" one is the pattern's own and the other is the padding of %e.
    row("abbreviated names", "%a %e %h %Y", feb1, "Sat  1 Feb 2025");
    row("century and year", "%C%y-%m-%d", feb1, "2025-02-01");
    // Since the century is read as well, 18 and 50 join to 1850 and the two-digit rule must not
    // move the year to 2050.
    row("century and year far back", "%C%y-%m-%d", QDate(1850, 7, 4), "1850-07-04");
    row("full stop after the year and a line break", "%d.%m.%Y.%n", feb1, "01.02.2025.\n");
    row("literal text", "%Y年%m月%d日", feb1, "2025年02月01日");
    row("literal after the year", "%d. %m. %Y г.", feb1, "01. 02. 2025 г.");
    row("era year without an era", "%Ey/%m/%d", feb1, "25/02/01");
    row("alternative digits without any", "%Od/%Om/%Oy", feb1, "01/02/25");
    row("percent sign", "%%%d.%m.%Y", feb1, "%01.02.2025");
    row("two-digit year", "%d.%m.%y", feb1, "01.02.25");
    // With the clock in 2025, 74 still reads as 2074. This is the last year of the window.
    row("two-digit year, window end", "%d.%m.%y", QDate(2074, 12, 31), "31.12.74");
    // Written as 86 the year would read back as 1986, so all four digits are written to keep the
    // round trip. The next row is the same case on the other side: 74 would come back as 2074.
    row("two digits would be another century", "%d.%m.%y", QDate(2086, 12, 31), "31.12.2086");
    row("two digits would be another century, back", "%m/%d/%y", QDate(1974, 12, 31), "12/31/1974");
    row("year before 1000", "%d.%m.%Y", QDate(999, 3, 1), "01.03.0999");
}

void TestDateFormat::posixFormsWriteAndReadBack()
{
    QFETCH(QString, format);
    QFETCH(QDate, date);
    QFETCH(QString, written);
    const DateFormat dateFormat = DateFormat::fromPosix(format);

    QCOMPARE(dateFormat.write(date), written);
    // Reading starts from the expected text and must give the full date, century included, even
    // where the pattern shows just two digits of the year.
    QCOMPARE(dateFormat.read(written), date);
}

void TestDateFormat::lenientReadings_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    const QDate feb1(2025, 2, 1);
    // A default QDate is null and marks the rows whose text must be refused.
    const QDate none;
    const auto row = [](const char *name, const char *format, const char *text, const QDate &date) {
        QTest::newRow(name) << QString::fromUtf8(format) << QString::fromUtf8(text) << date;
    };
    row("weekday left out", "%A, %B %d, %Y", "February 1, 2025", feb1);
    // 1 February 2025 is a Saturday, yet Monday is accepted: the weekday is read past and not
    // checked against the date.
    row("other weekday", "%A, %B %d, %Y", "Monday, February 1, 2025", feb1);
    row("month in any case, full or abbreviated", "%^b %d %Y", "february 1 2025", feb1);
    row("blanks around the separators", "%d.%m.%Y", "1 . 2 . 2025", feb1);
    row("blanks left out", "%d. %m. %Y", "1.2.2025", feb1);
    row("closing literal left out", "%Y.%m.%d.", "2025.02.01", feb1);
    row("four-digit year under %y", "%m/%d/%y", "2/1/2025", feb1);
    row("two-digit year under %Y", "%d.%m.%Y", "1.2.25", feb1);
    row("- as written", "%Y-%m-%d", "2025-02-01", feb1);
    // From here on, a "-" between number fields may be replaced by a full stop, slash or blank, or
    // by a full stop with a blank, as long as the same replacement is used throughout. A closing
    // full stop is accepted only along with full stops as separators.
    row("full stops for -", "%Y-%m-%d", "2025.02.01", feb1);
    row("full stops for -, closing one", "%Y-%m-%d", "2025.02.01.", feb1);
    row("full stops and blanks for -, closing one", "%Y-%m-%d", "2025. 02. 01.", feb1);
    row("slashes for -", "%d-%m-%y", "1/2/25", feb1);
    row("blanks for -", "%Y-%m-%d", "2025 02 01", feb1);
    row("- between some fields only", "%d/%m-%Y", "01/02/2025", feb1);
    // Fields are read in the pattern's order, so 2025 would land in the day's place.
    row("the locale's order for -", "%Y-%m-%d", "01.02.2025", none);
    row("one separator for every -", "%Y-%m-%d", "2025.02/01", none);
    row("full stops and blanks mixed for -", "%Y-%m-%d", "2025.02 01", none);
    row("- and a full stop mixed", "%Y-%m-%d", "2025-02.01", none);
    row("closing slash for -", "%Y-%m-%d", "2025/02/01/", none);
    row("closing full stop without full stops", "%Y-%m-%d", "2025-02-01.", none);
    row("two closing full stops", "%Y-%m-%d", "2025.02.01..", none);
    row("only - has stand-ins", "%Y/%m/%d", "2025.02.01", none);
    row("- between a number and a name is not replaced", "%d-%b-%Y", "01.Feb.2025", none);
    row("blanks alone must part two numbers", "%d %m %Y", "01022025", none);
    row("a separator must be there", "%d.%m.%Y", "1/2/2025", none);
    row("one-digit year", "%d.%m.%Y", "1.2.5", none);
    row("no such month name", "%d %b %Y", "1 Fex 2025", none);
    // Each field is a plausible number, but February has no 30th, so the date as a whole is
    // refused.
    row("no such day", "%d.%m.%Y", "30.2.2025", none);
    row("empty", "%d.%m.%Y", "", none);
}

void TestDateFormat::lenientReadings()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // Two null dates compare equal, so accepted and refused rows share this one comparison.
    QCOMPARE(DateFormat::fromPosix(format).read(text), date);
}

// Dates need no windows, so this main creates a QCoreApplication and the test runs without a
// display platform.
QTEST_GUILESS_MAIN(TestDateFormat)
#include "TestDateFormat.moc"
