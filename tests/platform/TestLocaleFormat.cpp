/*
 * Checks the conversions of LocaleFormat between text and dates, moments, integers and numbers,
 * and the loading of its formats from the environment. The formats are process-wide settings
 * behind static setters, so init puts a known set in place before each test and pins today's date,
 * and a test that needs another format sets it over that. Apart from two, the tests are
 * table-driven: a _data method fills the rows and its namesake runs once per row. Tests under real
 * locales keep a ScopedLocale alive while they convert.
 */
#include "LocaleTable.h"
#include "ScopedEnvironment.h"
#include "ScopedLocale.h"
#include "platform/Clock.h"
#include "platform/EConvertError.h"
#include "platform/LocaleFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

class TestLocaleFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void qtFormatMapsLocaleFormats_data();
    void qtFormatMapsLocaleFormats();
    void loadFromEnvironmentReadsTheCLocale();
    void unavailableLocaleIsNamedWithTheFormatUsed_data();
    void unavailableLocaleIsNamedWithTheFormatUsed();

    void dayNumberCountsFromTheEncoderEpoch_data();
    void dayNumberCountsFromTheEncoderEpoch();
    void dateOfIgnoresTheTimeOfDay();

    void dateToTextWritesTheShortFormat_data();
    void dateToTextWritesTheShortFormat();
    void textToDateAcceptsDatesInTheFormatsOrder_data();
    void textToDateAcceptsDatesInTheFormatsOrder();
    void writtenDatesReadBackAsTheSameDay_data();
    void writtenDatesReadBackAsTheSameDay();
    void writtenDatesReadBackUnderRealLocales_data();
    void writtenDatesReadBackUnderRealLocales();
    void dateCommandTextsReadAsTheirDay_data();
    void dateCommandTextsReadAsTheirDay();
    void usualSpellingsReadUnderRealLocales_data();
    void usualSpellingsReadUnderRealLocales();
    void dateTimeToTextShowsTimeOnlyOffMidnight_data();
    void dateTimeToTextShowsTimeOnlyOffMidnight();

    void textToIntAcceptsOnlyDecimal32BitIntegers_data();
    void textToIntAcceptsOnlyDecimal32BitIntegers();
    void failedConversionsRaiseWithTheText_data();
    void failedConversionsRaiseWithTheText();

    void generalNumberIsShortestWithLocaleSeparator_data();
    void generalNumberIsShortestWithLocaleSeparator();
    void fixedNumberHasTwoDecimals_data();
    void fixedNumberHasTwoDecimals();
};

// QtTest runs this before each row as well as each plain test, so a format that one row sets
// cannot leak into the next. The pinned day, 1 February 2025, goes with the window for two-digit
// years that the tests below expect, 1975 to 2074.
void TestLocaleFormat::init()
{
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    LocaleFormat::setLongTimeFormat(QStringLiteral("HH:mm:ss"));
    LocaleFormat::setDecimalSeparator(QLatin1Char(','));
    Clock::setToday(QDate(2025, 2, 1));
}

// Takes the pinned date back after each row, so that it does not outlast the test it was set for.
void TestLocaleFormat::cleanup()
{
    Clock::setToday(std::nullopt);
}

void TestLocaleFormat::qtFormatMapsLocaleFormats_data()
{
    QTest::addColumn<QString>("posix");
    QTest::addColumn<QString>("qt");

    QTest::newRow("day.month.year") << "%d.%m.%Y"
                                    << "dd.MM.yyyy";
    QTest::newRow("C locale date") << "%m/%d/%y"
                                   << "MM/dd/yy";
    QTest::newRow("ISO date") << "%Y-%m-%d"
                              << "yyyy-MM-dd";
    // %e pads a one-digit day with a blank. Qt has no blank-padded field, so the mapping settles
    // for the unpadded d.
    QTest::newRow("blank-padded day, month name") << "%e. %b %Y"
                                                  << "d. MMM yyyy";
    QTest::newRow("trailing full stop") << "%Y. %m. %d."
                                        << "yyyy. MM. dd.";
    // 年, 月 and 日 stand unquoted, since Qt's format syntax gives meaning to Latin letters and the
    // quote, not to these.
    QTest::newRow("non-Latin literals") << "%Y年%m月%d日"
                                        << "yyyy年MM月dd日";
    // The E and O modifiers ask the C library for a locale's alternative era or digits. Qt has no
    // counterpart, so the modifier is dropped and the plain field remains: %Ey becomes yy, just as
    // %y does.
    QTest::newRow("alternative year") << "%d/%m/%Ey"
                                      << "dd/MM/yy";
    QTest::newRow("unpadded fields") << "%-d.%-m.%Y"
                                     << "d.M.yyyy";
    // Of the flags in these rows only the minus changes the field, as %-d gives d. The flags _, 0
    // and ^ and the width 10 are read past, so %^10Y is still yyyy.
    QTest::newRow("other flags and a width") << "%_d.%0m.%^10Y"
                                             << "dd.MM.yyyy";
    QTest::newRow("alternative digits") << "%Oy/%Om/%Od"
                                        << "yy/MM/dd";
    QTest::newRow("24-hour time") << "%H:%M:%S"
                                  << "HH:mm:ss";
    QTest::newRow("12-hour time") << "%I:%M:%S %p"
                                  << "hh:mm:ss AP";
    // %r, %T and %R are each short for several fields and have to be spelled out, as Qt has no
    // single letter for them.
    QTest::newRow("%r") << "%r"
                        << "hh:mm:ss AP";
    QTest::newRow("%T") << "%T"
                        << "HH:mm:ss";
    QTest::newRow("%R") << "%R"
                        << "HH:mm";
    // Qt would take an unquoted h for an hour field, so the literal goes between quotes: at 07:05
    // the result prints 07h05.
    QTest::newRow("Latin letter is quoted") << "%Hh%M"
                                            << "HH'h'mm";
    // Two quotes in a row are Qt's way to write one literal quote.
    QTest::newRow("quote is doubled") << "%H'%M"
                                      << "HH''mm";
    QTest::newRow("percent sign") << "%H%%"
                                  << "HH%";
}

void TestLocaleFormat::qtFormatMapsLocaleFormats()
{
    QFETCH(QString, posix);
    QFETCH(QString, qt);
    QCOMPARE(LocaleFormat::qtFormat(posix), qt);
}

void TestLocaleFormat::loadFromEnvironmentReadsTheCLocale()
{
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    LocaleFormat::loadFromEnvironment();
    // Put back before the comparisons, because a QCOMPARE that fails returns from the test at once
    // and would leave C behind for later tests. If LC_ALL was unset it may now be empty, which the
    // C library treats the same.
    qputenv("LC_ALL", saved);

    // Short date "MM/dd/yy", long time "HH:mm:ss", decimal point.
    QCOMPARE(LocaleFormat::dateTimeToText(QDateTime(QDate(2025, 3, 9), QTime(7, 5, 4))),
        QStringLiteral("03/09/25 07:05:04"));
    QCOMPARE(LocaleFormat::fixedNumber(1.5), QStringLiteral("1.50"));
}

void TestLocaleFormat::unavailableLocaleIsNamedWithTheFormatUsed_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("written");
    if (!LocaleTable::compiledAll({"de_DE.UTF-8"}))
        return;

    // Neither variable names a locale that loads, so dates fall back to the C locale's %m/%d/%y
    // and 1 February 2025 is written 02/01/25.
    QTest::newRow("not generated")
        << QByteArray("sl_SI.UTF-8") << QByteArray()
        << "The locale sl_SI.UTF-8 could not be loaded; dates use the format %m/%d/%y instead."
        << "02/01/25";
    // LC_TIME outranks LANG for dates. It loads here, so dates follow the German format, yet the
    // notice still names the locale from LANG that failed.
    QTest::newRow("dates from a locale that loads")
        << QByteArray("sl_SI.UTF-8") << QByteArray("de_DE.UTF-8")
        << "The locale sl_SI.UTF-8 could not be loaded; dates use the format %d.%m.%Y instead."
        << "01.02.2025";
    QTest::newRow("loads") << QByteArray("de_DE.UTF-8") << QByteArray() << QString() << "01.02.2025";
}

void TestLocaleFormat::unavailableLocaleIsNamedWithTheFormatUsed()
{
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, time);
    QFETCH(QString, notice);
    QFETCH(QString, written);
    // A machine on which only de_DE.UTF-8 is generated.
    const QTemporaryDir machine;
    // The C library looks for locales in the directory that LOCPATH names, so a directory with a
    // single link makes sl_SI.UTF-8 unavailable here even where the system has it.
    QFile::link(QDir(LocaleTable::path()).filePath(QStringLiteral("de_DE.UTF-8")),
        QDir(machine.path()).filePath(QStringLiteral("de_DE.UTF-8")));
    const ScopedEnvironment locPath("LOCPATH", machine.path().toLocal8Bit());
    // LC_ALL would override both LANG and LC_TIME, so unless it is emptied the row's values have
    // no effect.
    const ScopedEnvironment all("LC_ALL", QByteArray());
    const ScopedEnvironment language("LANG", lang);
    const ScopedEnvironment dates("LC_TIME", time);

    const QString shown = LocaleFormat::loadFromEnvironment();
    const QString text = LocaleFormat::dateToText(QDate(2025, 2, 1));
    // Sets the C library to a fixed locale ahead of the checks, because a failing check returns
    // early and would carry the row's locale into the next test. Both results were taken before
    // this.
    std::setlocale(LC_ALL, "C.UTF-8");

    QCOMPARE(shown, notice);
    QCOMPARE(text, written);
}

void TestLocaleFormat::dayNumberCountsFromTheEncoderEpoch_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("day");

    QTest::newRow("epoch") << QDate(1899, 12, 30) << 0.0;
    // Days before the epoch count down below zero and are not refused.
    QTest::newRow("day before the epoch") << QDate(1899, 12, 29) << -1.0;
    // With the epoch as day 0, 1 January 1900 is day 2. Adding 31 days of January and 28 of
    // February, as 1900 is no leap year, gives 61.
    QTest::newRow("1 March 1900") << QDate(1900, 3, 1) << 61.0;
    QTest::newRow("1 February 2025") << QDate(2025, 2, 1) << 45689.0;
}

void TestLocaleFormat::dayNumberCountsFromTheEncoderEpoch()
{
    QFETCH(QDate, date);
    QFETCH(double, day);
    // Checked in both directions, so that the two functions stay each other's inverse for whole
    // days.
    QCOMPARE(LocaleFormat::dayNumber(date), day);
    QCOMPARE(LocaleFormat::dateOf(day), date);
}

void TestLocaleFormat::dateOfIgnoresTheTimeOfDay()
{
    // The fraction is the time of day: .75 is 18:00, which is cut off and not rounded up to day
    // 45690.
    QCOMPARE(LocaleFormat::dateOf(45689.75), QDate(2025, 2, 1));
    QVERIFY2(!LocaleFormat::dateOf(qQNaN()).isValid(), "a day number that is not a number names no date");
}

void TestLocaleFormat::dateToTextWritesTheShortFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");

    QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy"
                                << "01.02.2025";
    QTest::newRow("MM/dd/yy") << "MM/dd/yy"
                              << "02/01/25";
    QTest::newRow("yyyy-MM-dd") << "yyyy-MM-dd"
                                << "2025-02-01";
    QTest::newRow("d.M.yyyy") << "d.M.yyyy"
                              << "1.2.2025";
}

void TestLocaleFormat::dateToTextWritesTheShortFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    LocaleFormat::setShortDateFormat(format);
    QCOMPARE(LocaleFormat::dateToText(QDate(2025, 2, 1)), text);
    // The overload for a day number must write the same text; 45689 is 1 February 2025.
    QCOMPARE(LocaleFormat::dateToText(45689.0), text);
}

void TestLocaleFormat::textToDateAcceptsDatesInTheFormatsOrder_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    const QDate feb1(2025, 2, 1);
    const QDate none;
    QTest::newRow("as written") << "dd.MM.yyyy"
                                << "01.02.2025" << feb1;
    QTest::newRow("one-digit day and month") << "dd.MM.yyyy"
                                             << "1.2.2025" << feb1;
    QTest::newRow("two-digit year") << "dd.MM.yyyy"
                                    << "01.02.25" << feb1;
    // With today pinned to 2025, 74 is the last pair of digits that goes to the 2000s and 75 the
    // first that goes to the 1900s. This row and the next hold the two edges of the window.
    QTest::newRow("two-digit year, window end") << "dd.MM.yyyy"
                                                << "1.1.74" << QDate(2074, 1, 1);
    QTest::newRow("two-digit year, window start") << "dd.MM.yyyy"
                                                  << "1.1.75" << QDate(1975, 1, 1);
    QTest::newRow("surrounding blanks") << "dd.MM.yyyy"
                                        << " 1.2.2025 " << feb1;
    QTest::newRow("leap day") << "dd.MM.yyyy"
                              << "29.02.2024" << QDate(2024, 2, 29);
    QTest::newRow("empty") << "dd.MM.yyyy"
                           << "" << none;
    QTest::newRow("blank") << "dd.MM.yyyy"
                           << " " << none;
    // Unicode counts these as digits, so a check such as QChar::isDigit would let them pass; here
    // they must be refused.
    QTest::newRow("full-width digits") << "dd.MM.yyyy" << QString::fromUtf8("１.２.２０２５") << none;
    QTest::newRow("31 February") << "dd.MM.yyyy"
                                 << "31.02.2025" << none;
    QTest::newRow("29 February of a common year") << "dd.MM.yyyy"
                                                  << "29.02.2025" << none;
    QTest::newRow("day 0") << "dd.MM.yyyy"
                           << "00.02.2025" << none;
    QTest::newRow("month 13") << "dd.MM.yyyy"
                              << "01.13.2025" << none;
    QTest::newRow("year 0") << "dd.MM.yyyy"
                            << "01.02.0000" << none;
    // A year is taken with two or four digits, so neither 202 nor 20251 is guessed at.
    QTest::newRow("three-digit year") << "dd.MM.yyyy"
                                      << "01.02.202" << none;
    QTest::newRow("five-digit year") << "dd.MM.yyyy"
                                     << "01.02.20251" << none;
    QTest::newRow("three-digit day") << "dd.MM.yyyy"
                                     << "001.02.2025" << none;
    QTest::newRow("no year") << "dd.MM.yyyy"
                             << "01.02" << none;
    QTest::newRow("no year after separator") << "dd.MM.yyyy"
                                             << "01.02." << none;
    QTest::newRow("trailing garbage") << "dd.MM.yyyy"
                                      << "01.02.2025x" << none;
    QTest::newRow("other separator") << "dd.MM.yyyy"
                                     << "01/02/2025" << none;
    QTest::newRow("letters") << "dd.MM.yyyy"
                             << "abc" << none;
    QTest::newRow("sign") << "dd.MM.yyyy"
                          << "-1.2.2025" << none;

    QTest::newRow("US as written") << "MM/dd/yy"
                                   << "02/01/25" << feb1;
    QTest::newRow("US short fields, long year") << "MM/dd/yy"
                                                << "2/1/2025" << feb1;
    // The format fixes the order, and nothing is swapped to make a date fit: under MM/dd/yy 13 is
    // no month, even though 13 January would work day first.
    QTest::newRow("US day-first text") << "MM/dd/yy"
                                       << "13/01/25" << none;
    QTest::newRow("US dotted text") << "MM/dd/yy"
                                    << "02.01.25" << none;

    QTest::newRow("ISO as written") << "yyyy-MM-dd"
                                    << "2025-02-01" << feb1;
    QTest::newRow("ISO short fields") << "yyyy-MM-dd"
                                      << "2025-2-1" << feb1;
    QTest::newRow("ISO two-digit year") << "yyyy-MM-dd"
                                        << "25-02-01" << feb1;
    // Read year first, 2025 lands in the place of the day, so the text is refused although it
    // would be a date the other way round.
    QTest::newRow("ISO day-first text") << "yyyy-MM-dd"
                                        << "01-02-2025" << none;

    // MMM writes the month as a name, so it is matched by name on the way back: Feb is known, Fex
    // is not.
    QTest::newRow("month name") << "dd-MMM-yyyy"
                                << "01-Feb-2025" << feb1;
    QTest::newRow("month name, not a date") << "dd-MMM-yyyy"
                                            << "01-Fex-2025" << none;
}

void TestLocaleFormat::textToDateAcceptsDatesInTheFormatsOrder()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    LocaleFormat::setShortDateFormat(format);

    // A mark that no row expects as its day, so the check in the else branch shows that a failed
    // conversion leaves the caller's variable untouched.
    TDateTime day = -1;
    const bool converted = LocaleFormat::tryTextToDate(text, day);
    QCOMPARE(converted, date.isValid());
    // The raising form must agree with the trying form in both outcomes: the same day number, or
    // EConvertError where the other returns false.
    if (date.isValid()) {
        QCOMPARE(day, LocaleFormat::dayNumber(date));
        QCOMPARE(LocaleFormat::textToDate(text), day);
    } else {
        QCOMPARE(day, -1.0);
        QVERIFY_THROWS_EXCEPTION(EConvertError, LocaleFormat::textToDate(text));
    }
}

void TestLocaleFormat::writtenDatesReadBackAsTheSameDay_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy";
    QTest::newRow("MM/dd/yy") << "MM/dd/yy";
    QTest::newRow("yyyy-MM-dd") << "yyyy-MM-dd";
    // The blanks after the stops and the stop at the end must survive the way back too.
    QTest::newRow("d. MM. yyyy.") << "d. MM. yyyy.";
}

void TestLocaleFormat::writtenDatesReadBackAsTheSameDay()
{
    QFETCH(QString, format);
    LocaleFormat::setShortDateFormat(format);
    // Every day of the two-digit-year window, so short years read back too.
    for (TDateTime day = LocaleFormat::dayNumber(QDate(1975, 1, 1));
         day <= LocaleFormat::dayNumber(QDate(2074, 12, 31)); day += 1) {
        // Day numbers are whole values in a double, so adding 1 and comparing with == are exact.
        // With MM/dd/yy the ends of the loop are 01/01/75 and 12/31/74, which must come back as
        // 1975 and 2074.
        const QString text = LocaleFormat::dateToText(day);
        TDateTime back = 0;
        QVERIFY2(LocaleFormat::tryTextToDate(text, back) && back == day,
            qPrintable(QStringLiteral("'%1' must read back as the day it was written from").arg(text)));
    }
}

void TestLocaleFormat::writtenDatesReadBackUnderRealLocales_data()
{
    LocaleTable::addRows();
}

void TestLocaleFormat::writtenDatesReadBackUnderRealLocales()
{
    QFETCH(QString, locale);
    // Keeps the row's locale in force until the test ends. The notice must be empty, or the test
    // would run under fallback formats and prove nothing about this locale.
    const ScopedLocale scoped(locale);
    QVERIFY2(scoped.notice().isEmpty(), qPrintable(scoped.notice()));
    QList<QDate> days;
    for (QDate day(1975, 1, 1); day.year() < 2075; day = day.addDays(1))
        days << day;
    // Beyond the window of two-digit years, and the ends of the calendar.
    days << QDate(1, 1, 1) << QDate(999, 12, 31) << QDate(1899, 12, 30) << QDate(1900, 3, 1) << QDate(1974, 12, 31)
         << QDate(2086, 12, 31) << QDate(2125, 6, 15) << QDate(9999, 12, 31);
    for (const QDate &day : days) {
        // A year outside the window has to be written in full even where the locale's format has
        // two digits: 2086 shortened to 86 would read back as 1986.
        const QString text = LocaleFormat::dateToText(day);
        TDateTime back = 0;
        QVERIFY2(LocaleFormat::tryTextToDate(text, back) && LocaleFormat::dateOf(back) == day,
            qPrintable(QStringLiteral("'%1' (%2) must read back as that day").arg(text, day.toString(Qt::ISODate))));
        QVERIFY2(!LocaleTable::typedSpelling(text).isEmpty(),
            qPrintable(QStringLiteral("'%1' must have a spelling an operator can type").arg(text)));
    }
}

void TestLocaleFormat::dateCommandTextsReadAsTheirDay_data()
{
    LocaleTable::addRows();
}

void TestLocaleFormat::dateCommandTextsReadAsTheirDay()
{
    QFETCH(QString, locale);
    // The days cover a leap day, both sides of a year's turn, and days and months of one and two
    // digits, where padding makes a difference.
    const QList<QDate> days = {QDate(2025, 3, 10), QDate(2025, 2, 1), QDate(2024, 2, 29), QDate(2025, 12, 31),
        QDate(2026, 1, 1), QDate(2000, 10, 9), QDate(2031, 7, 4)};
    // The reference texts come from the date command and not from dateToText, so a mistake shared
    // by LocaleFormat's writer and reader would still show.
    const QStringList texts = LocaleTable::dateCommand(locale, days);
    // Needed ahead of the loop, which pairs texts.at(i) with days.at(i) and would index past the
    // end of a shorter list.
    QCOMPARE(texts.size(), days.size());
    const ScopedLocale scoped(locale);
    QVERIFY2(scoped.notice().isEmpty(), qPrintable(scoped.notice()));
    for (int i = 0; i < days.size(); ++i) {
        TDateTime day = 0;
        QVERIFY2(LocaleFormat::tryTextToDate(texts.at(i), day) && LocaleFormat::dateOf(day) == days.at(i),
            qPrintable(
                QStringLiteral("date +%x wrote '%1' for %2").arg(texts.at(i), days.at(i).toString(Qt::ISODate))));
    }
}

void TestLocaleFormat::usualSpellingsReadUnderRealLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    if (!LocaleTable::compiledAll(LocaleTable::names()))
        return;

    const QDate mar10(2025, 3, 10);
    const QDate none;
    // The row's name joins locale and text, so a failure tells which spelling was misread. The
    // text goes through fromUtf8 because some rows hold letters outside Latin-1.
    const auto row = [](const char *locale, const char *text, const QDate &date) {
        QTest::newRow(qPrintable(QString::fromLatin1(locale) + QLatin1Char(' ') + QString::fromUtf8(text)))
            << QString::fromLatin1(locale) << QString::fromUtf8(text) << date;
    };
    // The locale fixes the order and the separator, while leading zeros, blanks around the stops
    // and the century may vary. Without stops, with slashes, or with 13 as the month, the text is
    // refused.
    row("sl_SI.UTF-8", "10. 03. 2025", mar10);
    row("sl_SI.UTF-8", "10.03.2025", mar10);
    row("sl_SI.UTF-8", "10.3.2025", mar10);
    row("sl_SI.UTF-8", "10. 3. 2025", mar10);
    row("sl_SI.UTF-8", "10.3.25", mar10);
    row("sl_SI.UTF-8", "10 . 3 . 2025", mar10);
    row("sl_SI.UTF-8", "10 3 2025", none);
    row("sl_SI.UTF-8", "3/10/2025", none);
    row("sl_SI.UTF-8", "10.13.2025", none);
    row("cs_CZ.UTF-8", "10.3.2025", mar10);
    row("cs_CZ.UTF-8", "10.03.2025", mar10);
    row("cs_CZ.UTF-8", "d.m.2025", none);
    row("de_DE.UTF-8", "10.3.25", mar10);
    row("en_US.UTF-8", "3/10/2025", mar10);
    row("en_US.UTF-8", "03/10/25", mar10);
    row("en_GB.UTF-8", "10/3/2025", mar10);
    row("en_GB.UTF-8", "10/03/25", mar10);
    // In Hungarian the year comes first, and dashes, stops, slashes or blanks may separate the
    // fields, with or without a closing stop. One text must keep to one separator, which rules out
    // 2025.03-10, and a day-first text is not turned round.
    row("hu_HU.UTF-8", "2025-3-10", mar10);
    row("hu_HU.UTF-8", "2025 - 03 - 10", mar10);
    row("hu_HU.UTF-8", "2025.03.10.", mar10);
    row("hu_HU.UTF-8", "2025. 03. 10.", mar10);
    row("hu_HU.UTF-8", "2025. 3. 10", mar10);
    row("hu_HU.UTF-8", "2025/3/10", mar10);
    row("hu_HU.UTF-8", "2025 03 10", mar10);
    row("hu_HU.UTF-8", "10.03.2025", none);
    row("hu_HU.UTF-8", "2025.03-10", none);
    row("bg_BG.UTF-8", "10.03.2025", mar10);
    // The day is padded with a blank where other formats have a zero.
    row("bg_BG.UTF-8", " 1.03.2025", QDate(2025, 3, 1));
    row("ja_JP.UTF-8", "2025年3月10日", mar10);
    row("ja_JP.UTF-8", "2025年03月10日", mar10);
    // Both Persian and ASCII digits are read, year first; ۲۵ is 25, which the window makes 2025.
    row("fa_IR", "۲۵/۰۳/۱۰", mar10);
    row("fa_IR", "۲۰۲۵/۳/۱۰", mar10);
    row("fa_IR", "2025/3/10", mar10);
    row("C.UTF-8", "03/10/25", mar10);
    row("C.UTF-8", "3/10/2025", mar10);
    row("C.UTF-8", "12/31/2086", QDate(2086, 12, 31));
    // Thai dates count years in the Buddhist era, 543 ahead: 2568 - 543 = 2025.
    row("th_TH.UTF-8", "10/03/2568", mar10);
    // The weekday may stand before the day or be left out, as the next row shows.
    row("ar_SA.UTF-8", "الإثنين 10 مارس 2025", mar10);
    row("ar_SA.UTF-8", "10 مارس 2025", mar10);
    // Basque puts endings on the year, the month name and the day, and the reader has to get past
    // them.
    row("eu_ES.UTF-8", "2025.eko martxoaren 10a", mar10);
    // The numbers are Chinese numerals: 廿 is 20, so 廿廿五 reads 20 and 25, the year 2025; 三 is 3 and
    // 十 is 10.
    row("lzh_TW", "廿廿五年三月十日", mar10);
    row("is_IS.UTF-8", "10.mar 2025", mar10);
    // The full month name in capitals is taken like the short form mar, and a weekday may come
    // first.
    row("is_IS.UTF-8", "mán 10. MARS 2025", mar10);
}

void TestLocaleFormat::usualSpellingsReadUnderRealLocales()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const ScopedLocale scoped(locale);

    TDateTime day = 0;
    const bool converted = LocaleFormat::tryTextToDate(text, day);
    QCOMPARE(converted, date.isValid());
    // A row with an invalid date expects a refusal, which the comparison above has settled; it has
    // no day to compare.
    if (converted)
        QCOMPARE(LocaleFormat::dateOf(day), date);
}

void TestLocaleFormat::dateTimeToTextShowsTimeOnlyOffMidnight_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("midnight") << QTime(0, 0) << "01.02.2025";
    QTest::newRow("afternoon") << QTime(14, 5, 9) << "01.02.2025 14:05:09";
    // One second past midnight is enough to bring the time, so a check of hours and minutes alone
    // would fail here.
    QTest::newRow("just after midnight") << QTime(0, 0, 1) << "01.02.2025 00:00:01";
}

void TestLocaleFormat::dateTimeToTextShowsTimeOnlyOffMidnight()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(LocaleFormat::dateTimeToText(QDateTime(QDate(2025, 2, 1), time)), text);
}

void TestLocaleFormat::textToIntAcceptsOnlyDecimal32BitIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    // Blanks are skipped ahead of the number but not after it: this text passes, while 42 with a
    // blank behind it is refused.
    QTest::newRow("leading blanks") << "  42" << true << 42;
    QTest::newRow("plus sign") << "+5" << true << 5;
    QTest::newRow("minus sign") << "-5" << true << -5;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // 2147483648 does not fit in an int, so its negative cannot be written directly as one;
    // -2147483647 - 1 stays within int throughout.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    // Leading zeros add nothing to the value, so a reader that judged the size by the length of
    // the text would fail here.
    QTest::newRow("many leading zeros") << "000000000000000000001" << true << 1;
    QTest::newRow("one past largest") << "2147483648" << false << 0;
    QTest::newRow("one past smallest") << "-2147483649" << false << 0;
    // Too large for 64 bits as well, so a wider intermediate value must not wrap round into the
    // valid range.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0;
    // The Arabic-Indic digits for 42, refused here although dates may be typed in a locale's own
    // digits.
    QTest::newRow("non-Latin digits") << "٤٢" << false << 0;
}

void TestLocaleFormat::textToIntAcceptsOnlyDecimal32BitIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // A mark that no row has as its value; it must still be there after a refused text.
    int32_t converted = -99;
    QCOMPARE(LocaleFormat::tryTextToInt(text, converted), valid);
    if (valid) {
        QCOMPARE(converted, value);
        QCOMPARE(LocaleFormat::textToInt(text), value);
    } else {
        QCOMPARE(converted, -99);
    }
}

void TestLocaleFormat::failedConversionsRaiseWithTheText_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("integer") << false << "12a"
                             << "'12a' is not a valid integer value";
    QTest::newRow("empty integer") << false << ""
                                   << "'' is not a valid integer value";
    QTest::newRow("date") << true << "31.02.2025"
                          << "'31.02.2025' is not a valid date";
    QTest::newRow("empty date") << true << ""
                                << "'' is not a valid date";
}

void TestLocaleFormat::failedConversionsRaiseWithTheText()
{
    QFETCH(bool, date);
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        if (date)
            LocaleFormat::textToDate(text);
        else
            LocaleFormat::textToInt(text);
        // Reached only if nothing was thrown. Without it a conversion that quietly succeeded would
        // pass the test.
        QFAIL("the conversion must raise EConvertError");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestLocaleFormat::generalNumberIsShortestWithLocaleSeparator_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");

    const QChar comma = QLatin1Char(',');
    const QChar point = QLatin1Char('.');
    QTest::newRow("whole") << 12.0 << comma << "12";
    QTest::newRow("fraction, comma") << 2.5 << comma << "2,5";
    QTest::newRow("fraction, point") << 2.5 << point << "2.5";
    // As a double, 0.1 + 0.2 is 0.30000000000000004; rounded to 15 significant digits it is 0.3.
    QTest::newRow("binary noise is rounded away") << 0.1 + 0.2 << comma << "0,3";
    QTest::newRow("negative") << -2.25 << comma << "-2,25";
    QTest::newRow("zero") << 0.0 << comma << "0";
    // A double keeps a sign even for zero, and it must not show.
    QTest::newRow("negative zero") << -0.0 << comma << "0";
    QTest::newRow("15 digits") << 123456789012345.0 << comma << "123456789012345";
    QTest::newRow("large with fraction") << 1234567.125 << comma << "1234567,125";
    QTest::newRow("small") << 0.0001 << comma << "0,0001";
    // The switch to an exponent follows C's %g with 15 digits. 0.0001 has exponent -4 and stays
    // plain, 0.00001 has -5 and does not; 123456789012345 has exponent 14 and stays plain, while
    // 1e15 reaches the limit.
    QTest::newRow("smaller uses an exponent") << 0.00001 << comma << "1e-05";
    QTest::newRow("16 digits use an exponent") << 1e15 << comma << "1e+15";
    QTest::newRow("exponent with fraction") << 1.5e20 << comma << "1,5e+20";
}

void TestLocaleFormat::generalNumberIsShortestWithLocaleSeparator()
{
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    LocaleFormat::setDecimalSeparator(separator);
    QCOMPARE(LocaleFormat::generalNumber(value), text);
}

void TestLocaleFormat::fixedNumberHasTwoDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");

    const QChar comma = QLatin1Char(',');
    QTest::newRow("one decimal") << 1.5 << comma << "1,50";
    QTest::newRow("whole") << 7.0 << comma << "7,00";
    QTest::newRow("rounded") << 2.345678 << comma << "2,35";
    QTest::newRow("negative") << -1.5 << comma << "-1,50";
    // The sign depends on the rounded value: -0.004 becomes -0.00, and the minus is dropped
    // because nothing but zeros is left.
    QTest::newRow("small negative has no sign") << -0.004 << comma << "0,00";
    QTest::newRow("negative zero has no sign") << -0.0 << comma << "0,00";
    QTest::newRow("no grouping") << 1234567.891 << comma << "1234567,89";
    QTest::newRow("point") << 1.5 << QChar(QLatin1Char('.')) << "1.50";
}

void TestLocaleFormat::fixedNumberHasTwoDecimals()
{
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    LocaleFormat::setDecimalSeparator(separator);
    QCOMPARE(LocaleFormat::fixedNumber(value), text);
}

// Nothing here opens a window, so the program runs without a GUI application and needs no display.
QTEST_GUILESS_MAIN(TestLocaleFormat)
#include "TestLocaleFormat.moc"
