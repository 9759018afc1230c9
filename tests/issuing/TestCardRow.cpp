/*
 * Checks how the window saves a card's row to the NCARD table and reads it back into its fields. A
 * test logs the fixture's window on to a test database, seeds rows written as bar-separated text,
 * calls the save or the read directly, and compares the stored rows or the field texts. Message
 * and error boxes are recorded by the fixture, so a test can demand silence or an exact text. The
 * token count given at start-up is separate from the count passed to the save, and the two
 * together decide what an update writes. Two tests leave out the logon to see what a failing
 * database does to each operation.
 */
#include "ApplicationTestMain.h"
#include "FirstActivation.h"
#include "IssuingFixture.h"
#include "NamedChild.h"
#include "platform/HandlerGuard.h"
#include "platform/oracle/TOracleDataSet.h"

#include <QLineEdit>

namespace {

// A second card's row that has to come back unchanged, which shows that a save touches its own
// card alone. The expected lists put 4242 before 77 even where 77 was stored first, so rows are
// compared neither in order of insertion nor by ascending number.
const QString OtherCard = QStringLiteral("77|2024-06-01|2024-06-30|9|5|6|Other");

// The save's arguments besides the card's number and the count.
const QString From = QStringLiteral("01.02.2025");
const QString To = QStringLiteral("28.02.2025");
// Vessel and customer differ from each other and from the counts used, so two swapped arguments
// would show in the stored row as 34|12 instead of 12|34.
const int32_t Vessel = 12;
const int32_t Customer = 34;

// The command line of a start-up with this count of tokens, for the same days, vessel and customer.
QStringList startUpParameters(int32_t tokens)
{
    // The token count comes first: startUpParameters(5) gives 5, 12, 34, 01.02.2025, 28.02.2025,
    // user. Tests of the save use it to set the entered count, which the save does not take as an
    // argument.
    return {QString::number(tokens), QString::number(Vessel), QString::number(Customer), From, To, "user"};
}

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data: that one fills the table,
// and the test then runs once for each of its rows.
class TestCardRow : public QObject
{
    Q_OBJECT

private slots:
    void saveInsertsOrUpdatesRowsSeenAtOnce_data();
    void saveInsertsOrUpdatesRowsSeenAtOnce();
    void negativeCardNumberFindsItsRow_data();
    void negativeCardNumberFindsItsRow();
    void saveWithoutDatabaseShowsInsertThenFails();
    void farOffDaysKeepTheirCenturyUnderTwoDigitYears_data();
    void farOffDaysKeepTheirCenturyUnderTwoDigitYears();
    void readShowsRowAndTokensOnCard_data();
    void readShowsRowAndTokensOnCard();
    void readWithoutDatabaseKeepsRowFieldsAndTakesTokens();
};

// "entered" is the count given at start-up and "count" the one passed to the save. An insert
// writes "count" whatever was entered. An update writes it for an entered 5 and keeps the stored
// count for 0 and -2.
void TestCardRow::saveInsertsOrUpdatesRowsSeenAtOnce_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int32_t>("entered");
    QTest::addColumn<int32_t>("count");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    const QString old = QStringLiteral("4242|2024-01-01|2024-01-31|7|1|2|Old Name");
    for (const QString &backend : TestDatabase::backendsWithOdbc()) {
        // Starts a table row named after backend and case, so that names stay distinct between
        // backends, and fills the first column. The caller must stream the other five values in
        // column order and with the column's exact type, since Qt Test checks both.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + QLatin1Char('/') + name)) << backend;
        };
        row("new card: insert writes all seven columns")
            << QStringList{OtherCard} << 5 << 8 << QStringLiteral("Ana Novak")
            << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Ana Novak", OtherCard};
        row("new card, nothing entered: insert writes the count anyway")
            << QStringList{} << 0 << 3 << QStringLiteral("Ana")
            << QStringList{"4242|2025-02-01|2025-02-28|3|12|34|Ana"};
        row("new card, empty name: insert writes it empty")
            << QStringList{} << 5 << 5 << QString() << QStringList{"4242|2025-02-01|2025-02-28|5|12|34|"};
        row("stored card, 5 entered: update sets the count")
            << QStringList{old, OtherCard} << 5 << 8 << QStringLiteral("Ana Novak")
            << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Ana Novak", OtherCard};
        // The stored count 7 survives although 3 is passed, while days, vessel, customer and name
        // are still replaced.
        row("stored card, 0 entered: update keeps the count") << QStringList{old} << 0 << 3 << QStringLiteral("Ana")
                                                              << QStringList{"4242|2025-02-01|2025-02-28|7|12|34|Ana"};
        row("stored card, -2 entered: update keeps the count") << QStringList{old} << -2 << 1 << QStringLiteral("Ana")
                                                               << QStringList{"4242|2025-02-01|2025-02-28|7|12|34|Ana"};
        row("stored card, empty name: update keeps the name")
            << QStringList{old} << 5 << 8 << QString() << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Old Name"};
        // A name of blanks and a tab counts as empty, so the stored name stays. The next case
        // shows that blanks matter for this check alone: " Ana " is written with its blanks.
        row("stored card, blanks and controls only: update keeps the name") << QStringList{
            old} << 5 << 8 << QStringLiteral(" \t ") << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Old Name"};
        row("stored card, name with blanks around: stored untrimmed") << QStringList{
            old} << 5 << 8 << QStringLiteral(" Ana ") << QStringList{"4242|2025-02-01|2025-02-28|8|12|34| Ana "};
        // An apostrophe joined raw into the statement would end the text literal there, and the
        // two dashes would start an SQL comment. The name has to arrive as plain data.
        row("new card, apostrophe: stored unchanged") << QStringList{} << 5 << 5 << QStringLiteral("O'Brien; --")
                                                      << QStringList{"4242|2025-02-01|2025-02-28|5|12|34|O'Brien; --"};
        // The same for an update, with a letter outside ASCII that must also survive the way to
        // the database and back.
        row("stored card, apostrophe: stored unchanged")
            << QStringList{old} << 5 << 5 << QStringLiteral("Žiga D'Arc")
            << QStringList{"4242|2025-02-01|2025-02-28|5|12|34|Žiga D'Arc"};
        // The update goes by card number, so both rows of 4242 end up identical, and no third row
        // is inserted.
        row("two rows of one card: update changes both")
            << QStringList{old, "4242|2023-05-05|2023-05-06|1|3|4|Second", OtherCard} << 5 << 8 << QStringLiteral("Ana")
            << QStringList{
                   "4242|2025-02-01|2025-02-28|8|12|34|Ana", "4242|2025-02-01|2025-02-28|8|12|34|Ana", OtherCard};
    }
}

// Every row is read back through a second connection while the window's session stays logged on, so a
// write that is not committed at once does not show.
void TestCardRow::saveInsertsOrUpdatesRowsSeenAtOnce()
{
    QFETCH(QStringList, stored);
    QFETCH(int32_t, entered);
    QFETCH(int32_t, count);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    // The entered count reaches the window through the start-up parameters, so the first
    // activation has to run before the save.
    QVERIFY(runFirstActivation(fixture.dialogs, startUpParameters(entered)));
    fixture.logOn(db);
    NcardRows::seed(db, stored);

    fixture.window->ShraniVTabelo(4242, count, From, To, Vessel, Customer, name);

    // Some databases commit at logoff. With the session still connected, rows seen by the second
    // connection must have been committed by the save itself.
    QVERIFY2(DM->GlavniSession->Connected(), "the session stays logged on");
    QCOMPARE(NcardRows::read(db), expected);
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), qPrintable(fixture.dialogs.transcript()));
}

void TestCardRow::negativeCardNumberFindsItsRow_data()
{
    TestDatabase::addBackendRows(TestDatabase::backendsWithOdbc());
}

// The count and the select carry the number as a minus and digits: a count that missed the row would
// insert a second one.
void TestCardRow::negativeCardNumberFindsItsRow()
{
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    QVERIFY(runFirstActivation(fixture.dialogs, startUpParameters(5)));
    fixture.logOn(db);
    NcardRows::seed(db, {QStringLiteral("-5|2024-01-01|2024-01-31|7|1|2|Old"), OtherCard});

    fixture.window->ShraniVTabelo(-5, 5, From, To, Vessel, Customer, QStringLiteral("Ana"));
    // One row for -5 means that it was found and updated: its count goes from 7 to 5, and card 77
    // keeps its row.
    QCOMPARE(NcardRows::read(db), QStringList({"-5|2025-02-01|2025-02-28|5|12|34|Ana", OtherCard}));

    if (db.backend() == QLatin1String("postgres")) {
        // A save whose date does not convert fails before it sends the server anything.
        const auto lastStatement = [&] {
            // pg_stat_activity holds the text of each session's latest statement. Leaving out the
            // asking connection's own process leaves the window's session.
            const auto last
                = db.rows(QStringLiteral("SELECT query FROM pg_stat_activity WHERE datname = current_database() "
                                         "AND pid <> pg_backend_pid()"));
            // With anything but one other session the text is empty, and the check of "before"
            // fails instead of comparing some other session's statement.
            return last.size() == 1 ? last.first().first().toString() : QString();
        };
        const QString before = lastStatement();
        QVERIFY(!before.isEmpty());
        // "x" stands where the first day belongs. The conversion error ends up as a recorded error
        // box, and the server must still show the statement it had before the call.
        guarded([&] { fixture.window->ShraniVTabelo(-5, 5, QStringLiteral("x"), To, 0, 0, QString()); });
        QCOMPARE(lastStatement(), before);
        QCOMPARE(fixture.dialogs.errors(), QStringList{"'x' is not a valid date."});
    }

    fixture.window->BeriPodatkeKartice(-5);
    // The whole statement is compared, double blanks included. The number stands in it as -5,
    // without quotes or brackets.
    QCOMPARE(DM->Ncard->SQL,
        QStringList{"SELECT STEVILO_ZETONOV, VELJA_OD, VELJA_DO, IME_PRIIMEK  FROM NCARD  WHERE NCARD=-5"});
    QCOMPARE(namedChild<QLineEdit>(*fixture.window, "eDatumod2")->text(), QStringLiteral("01.02.2025"));
    QCOMPARE(namedChild<QLineEdit>(*fixture.window, "eIme2")->text(), QStringLiteral("Ana"));
}

void TestCardRow::farOffDaysKeepTheirCenturyUnderTwoDigitYears_data()
{
    TestDatabase::addBackendRows();
}

// Under the C locale's MM/dd/yy a day outside the hundred years around today is written with four
// digits, so the row stores it and shows it as that day.
void TestCardRow::farOffDaysKeepTheirCenturyUnderTwoDigitYears()
{
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    QVERIFY(runFirstActivation(fixture.dialogs, startUpParameters(5)));
    fixture.logOn(db);
    // Changed after the first activation, whose parameters still write their days as 01.02.2025.
    LocaleFormat::setShortDateFormat(QStringLiteral("MM/dd/yy"));

    // Cut to two digits, 2086 would become 86 and could be read back as 1986, and 1950 could turn
    // into 2050. Both days therefore carry all four digits in the save and in the fields read
    // back.
    fixture.window->ShraniVTabelo(
        4242, 5, QStringLiteral("01/01/1950"), QStringLiteral("12/31/2086"), Vessel, Customer, QStringLiteral("Ana"));
    QCOMPARE(NcardRows::read(db), QStringList{"4242|1950-01-01|2086-12-31|5|12|34|Ana"});

    fixture.window->BeriPodatkeKartice(4242);
    QCOMPARE(QStringList({namedChild<QLineEdit>(*fixture.window, "eDatumod2")->text(),
                 namedChild<QLineEdit>(*fixture.window, "eDatumDo2")->text()}),
        QStringList({"01/01/1950", "12/31/2086"}));
}

// Without a logon the count of rows fails. The save takes this as "no row" and goes on to the
// insert, which fails too.
void TestCardRow::saveWithoutDatabaseShowsInsertThenFails()
{
    IssuingFixture fixture;

    guarded([&] { fixture.window->ShraniVTabelo(4242, 8, From, To, Vessel, Customer, QStringLiteral("Ana")); });

    const QStringList messages = fixture.dialogs.messages();
    // Order matters here: first a message box with the insert's text, then the error box with the
    // reason.
    QCOMPARE(fixture.dialogs.boxes().size(), 2);
    QCOMPARE(fixture.dialogs.boxes().first().kind, RecordingDialogs::Kind::Message);
    QVERIFY2(messages.size() == 1 && messages.first().startsWith(QLatin1String("INSERT INTO NCARD")),
        "a failed count counts as no row, and the failed insert's text is shown first");
    // The box shows the query's SQL lines joined by carriage returns, so the text must match what
    // the query object still holds after the failure.
    QCOMPARE(messages.first(), DM->Ncard->SQL.join(QLatin1Char('\r')));
    QCOMPARE(fixture.dialogs.errors(), QStringList{"Not logged on."});
}

// "cardTokens" is the raw number on the card and "onCard" what the window makes of it: raw minus
// 100, but at least 0. So 105 gives 5, 100 gives 0, and 40 gives 0 rather than -60.
void TestCardRow::readShowsRowAndTokensOnCard_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int32_t>("cardTokens");
    QTest::addColumn<bool>("tokenReadFails");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int32_t>("onCard");

    const QString row = QStringLiteral("4242|2025-02-01|2025-02-28|8|12|34|Ana Novak");
    const QStringList shown{"01.02.2025", "28.02.2025", "Ana Novak"};
    for (const QString &backend : TestDatabase::backendsWithOdbc()) {
        const auto newRow = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + QLatin1Char('/') + name)) << backend;
        };
        newRow("row, raw tokens 105") << QStringList{row, OtherCard} << 105 << false << shown << 5;
        newRow("row, raw tokens 0: none") << QStringList{row} << 0 << false << shown << 0;
        newRow("row, raw tokens 100: none") << QStringList{row} << 100 << false << shown << 0;
        newRow("row, raw tokens 40: never below 0") << QStringList{row} << 40 << false << shown << 0;
        newRow("row, token read fails: none") << QStringList{row} << 105 << true << shown << 0;
        // A read that finds no row empties the three row fields. The tokens come from the card and
        // not from the row, so 130 still gives 30.
        newRow("no row: fields empty, tokens still read")
            << QStringList{OtherCard} << 130 << false << QStringList{"", "", ""} << 30;
        // The first day and the name are left empty in the seeded row. A missing day must show as
        // blank text, not as some default date.
        newRow("null first day and name show empty")
            << QStringList{"4242||2025-02-28|8|12|34|"} << 105 << false << QStringList{"", "28.02.2025", ""} << 5;
        newRow("two rows of one card: the first shows")
            << QStringList{row, "4242|2023-05-05|2023-05-06|1|3|4|Second"} << 105 << false << shown << 5;
    }
}

void TestCardRow::readShowsRowAndTokensOnCard()
{
    QFETCH(QStringList, stored);
    QFETCH(int32_t, cardTokens);
    QFETCH(bool, tokenReadFails);
    QFETCH(QStringList, fields);
    QFETCH(int32_t, onCard);
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    fixture.logOn(db);
    // An earlier reading of a card with 99 tokens, before the card's row was stored.
    fixture.encoder->card().CardTokens = 199;
    // This read finds no row and leaves 99 behind. The second read must replace both, so a result
    // set or token count carried over from here would fail the test.
    fixture.window->BeriPodatkeKartice(4242);
    QCOMPARE(fixture.window->state().ZetonovNaKartici, 99);
    NcardRows::seed(db, stored);
    TForm_Main &form = *fixture.window;
    // Known wrong texts in all four fields: a field that the read does not write keeps "stale" and
    // fails its comparison, even where the expected text is empty.
    for (QLineEdit *field : {namedChild<QLineEdit>(form, "eDatumod2"), namedChild<QLineEdit>(form, "eDatumDo2"),
             namedChild<QLineEdit>(form, "eIme2"), namedChild<QLineEdit>(form, "eDuvodi2")})
        field->setText(QStringLiteral("stale"));
    fixture.encoder->card().CardTokens = cardTokens;
    if (tokenReadFails)
        fixture.encoder->failNext(QStringLiteral("CardTokens"), QStringLiteral("Encoder gone"));

    fixture.window->BeriPodatkeKartice(4242);

    QCOMPARE(QStringList({namedChild<QLineEdit>(form, "eDatumod2")->text(),
                 namedChild<QLineEdit>(form, "eDatumDo2")->text(), namedChild<QLineEdit>(form, "eIme2")->text()}),
        fields);
    QCOMPARE(fixture.window->state().ZetonovNaKartici, onCard);
    QVERIFY2(namedChild<QLineEdit>(form, "eDuvodi2")->text() == QString::number(onCard),
        "the token field shows the tokens on the card");
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), qPrintable(fixture.dialogs.transcript()));
}

// A failed row read differs from a read that finds no row: the fields keep the earlier texts
// instead of being emptied. The tokens are still taken from the card, 107 giving 7.
void TestCardRow::readWithoutDatabaseKeepsRowFieldsAndTakesTokens()
{
    IssuingFixture fixture;
    TForm_Main &form = *fixture.window;
    namedChild<QLineEdit>(form, "eDatumod2")->setText(QStringLiteral("01.01.2025"));
    namedChild<QLineEdit>(form, "eDatumDo2")->setText(QStringLiteral("31.01.2025"));
    namedChild<QLineEdit>(form, "eIme2")->setText(QStringLiteral("Earlier Card"));
    fixture.encoder->card().CardTokens = 107;

    fixture.window->BeriPodatkeKartice(4242);

    QCOMPARE(QStringList({namedChild<QLineEdit>(form, "eDatumod2")->text(),
                 namedChild<QLineEdit>(form, "eDatumDo2")->text(), namedChild<QLineEdit>(form, "eIme2")->text()}),
        QStringList({"01.01.2025", "31.01.2025", "Earlier Card"}));
    QCOMPARE(fixture.window->state().ZetonovNaKartici, 7);
    QCOMPARE(namedChild<QLineEdit>(form, "eDuvodi2")->text(), QStringLiteral("7"));
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), "a failed row read is silent");
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// here, after the class.
KIV_APPLICATION_TEST_MAIN(TestCardRow)
#include "TestCardRow.moc"
