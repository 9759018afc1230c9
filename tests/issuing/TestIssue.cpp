/*
 * Presses the issue button of the window with a fake encoder and a test database behind it, then
 * compares the encoder calls, the NCARD row, the message boxes and the window's state. prepare()
 * brings the window to a known card and known fields; a test then changes what it is about and
 * clicks. issueCalls() and confirmation() build the expected texts. Today's date is shared through
 * Clock, so cleanup() gives it back after a test.
 */
#include "ApplicationTestMain.h"
#include "FirstActivation.h"
#include "IssuingFixture.h"
#include "LocaleTable.h"
#include "NamedChild.h"
#include "PrivatePostgres.h"
#include "ScopedLocale.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <optional>

namespace {

// The issue's own encoder calls, without the reading's.
const QStringList IssueMembers{"EmptyCard", "BeginIssue", "setIssueTokens", "setIssueValidFrom", "setIssueValidTo",
    "setIssueOption", "setIssueName", "PrepareIssue", "IssueValue", "IssueCard"};

// 1 February and 28 February 2025 as day numbers.
const QString From = QStringLiteral("01.02.2025");
const QString To = QStringLiteral("28.02.2025");
// Day 0 is 30 December 1899, which makes 1 February 2025 day 45689 and 28 February, 27 days later,
// day 45716.
const QString FromDay = QStringLiteral("45689");
const QString ToDay = QStringLiteral("45716");

// Builds the calls of one issue in the order the encoder must get them. The tokens argument is the
// encoder's raw count: 5 entered on a card that reads 103 gives "108". An empty text leaves out
// the tokens, both days and the option, while the card is still emptied, named and issued. The H
// is a placeholder that the tests pass through withHandle() before comparing.
QStringList issueCalls(const QString &tokens, const QString &name, int level = 2)
{
    const QString card = QStringLiteral("(H,%1)").arg(level);
    QStringList calls{"EmptyCard" + card, "BeginIssue()"};
    if (!tokens.isEmpty())
        calls << "setIssueTokens(" + tokens + ')' << "setIssueValidFrom(" + FromDay + ')'
              << "setIssueValidTo(" + ToDay + ')' << "setIssueOption(0)";
    calls += {"setIssueName(" + name + ')', "PrepareIssue()", "IssueValue()", "IssueCard" + card};
    return calls;
}

// The carriage return stands between lines and not after the last one, so the text after the final
// one is the name, even when that is empty.
QString confirmation(const QStringList &lines)
{
    return lines.join(QLatin1Char('\r'));
}

// The window as the start-up leaves it for card 4242 holding 3 tokens, vessel 12, customer 34; the start-up
// gives no tokens, so that only an issue sets them.
void prepare(IssuingFixture &fixture)
{
    // Fixes the day that an issue without tokens uses in place of a first day that is no date.
    Clock::setToday(QDate(2025, 3, 15));
    FakeCardState &card = fixture.encoder->card();
    card.CardId = 4242;
    // The encoder's count lies 100 above the tokens on the card: 103 means 3 tokens, 100 means
    // none.
    card.CardTokens = 103;
    card.IssueValue = 12.5;
    QVERIFY(runFirstActivation(fixture.dialogs, {"0", "12", "34", From, To, "user"}));
    TForm_Main &form = *fixture.window;
    // Filled after the start-up has run, so these texts are the last ones written. The first day
    // goes in before the last day, because a change of the first can recompute the last.
    namedChild<QLineEdit>(form, "eDatumOd")->setText(From);
    namedChild<QLineEdit>(form, "eDatumDo")->setText(To);
    namedChild<QLineEdit>(form, "eIme")->setText(QStringLiteral("Ana Novak"));
    namedChild<QLineEdit>(form, "eDuvodi")->setText(QStringLiteral("5"));
}

} // namespace

// Tests with a backend column run once for each database that TestDatabase::backends() names. The
// others use SQLite, except the one that has to stop its server and therefore starts a private
// PostgreSQL.
class TestIssue : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void issueWritesCardSavesRowAndConfirms_data();
    void issueWritesCardSavesRowAndConfirms();
    void failedReadingStopsIssueBeforeEmptyCard_data();
    void failedReadingStopsIssueBeforeEmptyCard();
    void cardIssuedTwiceIsInsertedThenUpdated_data();
    void cardIssuedTwiceIsInsertedThenUpdated();
    void databaseThatCannotRecordStopsIssueBeforeEmptyCard_data();
    void databaseThatCannotRecordStopsIssueBeforeEmptyCard();
    void encoderAndRowGetTheSameDays();
    void failedSaveAfterIssueShowsStatementThenErrorAndNoConfirmation();
    void encoderAndRowGetTheSameDaysUnderRealLocales_data();
    void encoderAndRowGetTheSameDaysUnderRealLocales();
    void nameIsCutToFortyCharactersNeverHalfOfOne_data();
    void nameIsCutToFortyCharactersNeverHalfOfOne();
};

void TestIssue::cleanup()
{
    // Qt Test runs this after each test function and each data row, also after a failure. Without
    // it the fixed day would carry over into the next test.
    Clock::setToday(std::nullopt);
}

// The columns from tokens to level are what the operator sets, and result is what IssueCard
// returns, 0 being success. The rest is what must follow: value is the text of Label3, messages
// and errors are the boxes by kind, and an empty rows list means that nothing was saved.
void TestIssue::issueWritesCardSavesRowAndConfirms_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<bool>("addToCard");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("rows");

    const QString ana = QStringLiteral("Ana Novak");
    const QString dates = From + "  -  " + To;
    // 50 characters.
    const QString longName = QStringLiteral("Ana-Marija Novak Kovacic Horvat Krajnc Zupancic Po");
    // Two blanks in front and a blank and a tab behind. The saved name shows that trimming comes
    // before the cut to 40: cut first, the two blanks would leave only 38 characters of the name.
    const QString paddedName = "  " + longName + " \t";
    for (const QString &backend : TestDatabase::backends()) {
        // Starts a row with its backend column filled, so the rows below stream from tokens
        // onwards. The backend in the row name keeps the names distinct.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + QLatin1Char('/') + name)) << backend;
        };
        // 103 on the encoder plus 5 entered gives 108. The row and the confirmation use the real
        // counts, 5 + 3 = 8.
        row("5 entered + 3 on the card, added")
            << "5" << true << From << To << ana << 2 << 0 << issueCalls("108", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "5 + 3 = 8", dates, ana})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Ana Novak"};
        // The check box changes only what is recorded and shown: the encoder still gets 108, while
        // the row holds 5.
        row("5 entered + 3 on the card, not added")
            << "5" << false << From << To << ana << 2 << 0 << issueCalls("108", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "5", dates, ana})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|5|12|34|Ana Novak"};
        // Without tokens no day goes to the encoder, so an unreadable first day does not stop the
        // issue. The row and the confirmation take the clock's 15 March 2025 instead.
        row("empty token field: no count, dates or option; a non-date is today")
            << "" << true << "kein Datum" << To << ana << 2 << 0 << issueCalls("", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "0 + 3 = 3", "15.03.2025  -  " + To, ana})}
            << QStringList{} << QStringList{"4242|2025-03-15|2025-02-28|3|12|34|Ana Novak"};
        // Blanks are not the same as an empty field: they count as 0, so tokens, days and option
        // are set, with 103 + 0 = 103.
        row("blanks in the token field count 0")
            << "   " << true << From << To << ana << 2 << 0 << issueCalls("103", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "0 + 3 = 3", dates, ana})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|3|12|34|Ana Novak"};
        // The encoder gets 103 again, but without adding, the row records only the 0 that was
        // entered.
        row("letters in the token field count 0")
            << "pet" << false << From << To << ana << 2 << 0 << issueCalls("103", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "0", dates, ana})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|0|12|34|Ana Novak"};
        // A negative entry is neither refused nor raised to 0: 103 - 5 = 98 for the encoder and -5
        // + 3 = -2 in the row.
        row("-5 entered with 3 on the card")
            << "-5" << true << From << To << ana << 2 << 0 << issueCalls("98", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "-5 + 3 = -2", dates, ana})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|-2|12|34|Ana Novak"};
        // All calls up to IssueCard are made and the value is shown, but a failing result leaves
        // no row. At level 2 the window adds no message of its own; the next two rows show that it
        // does at levels 1 and 0.
        row("issue fails at level 2: silent") << "5" << true << From << To << ana << 2 << 1 << issueCalls("108", ana)
                                              << "12,5" << QStringList{} << QStringList{} << QStringList{};
        row("issue fails at level 1: reported")
            << "5" << true << From << To << ana << 1 << 1 << issueCalls("108", ana, 1) << "12,5"
            << QStringList{"Napaka pri izdaji!"} << QStringList{} << QStringList{};
        row("issue fails at level 0: reported")
            << "5" << true << From << To << ana << 0 << 1 << issueCalls("108", ana, 0) << "12,5"
            << QStringList{"Napaka pri izdaji!"} << QStringList{} << QStringList{};
        row("50-character name: encoder gets it whole, row and confirmation 40 trimmed")
            << "5" << true << From << To << paddedName << 2 << 0 << issueCalls("108", paddedName) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "5 + 3 = 8", dates, longName.left(40)})}
            << QStringList{} << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|" + longName.left(40)};
        row("empty name: confirmation ends in a carriage return")
            << "5" << true << From << To << "" << 2 << 0 << issueCalls("108", "") << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "5 + 3 = 8", dates, ""})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|"};
        // Both days are typed without leading zeros. They give the same day numbers, and the
        // confirmation writes them in full.
        row("short day texts are normalised")
            << "5" << true << "1.2.2025"
            << "28.2.2025" << ana << 2 << 0 << issueCalls("108", ana) << "12,5"
            << QStringList{confirmation({"Kartica ažurirana!", "4242", "5 + 3 = 8", dates, ana})} << QStringList{}
            << QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Ana Novak"};
        // A date that is not one stops the issue before the card is touched.
        row("first day not a date") << "5" << true << "x" << To << ana << 2 << 0 << QStringList{} << "?"
                                    << QStringList{} << QStringList{"'x' is not a valid date."} << QStringList{};
        // The text has the form of a date, but February has no 31st day. The value label keeps its
        // "?" because the issue ends before the value is read.
        row("last day not a date") << "5" << true << From << "31.02.2025" << ana << 1 << 0 << QStringList{} << "?"
                                   << QStringList{} << QStringList{"'31.02.2025' is not a valid date."}
                                   << QStringList{};
    }
}

void TestIssue::issueWritesCardSavesRowAndConfirms()
{
    QFETCH(QString, tokens);
    QFETCH(bool, addToCard);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(int, result);
    QFETCH(QStringList, calls);
    QFETCH(QString, value);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, rows);
    // Declared before the fixture and so destroyed after it: the database outlasts the window that
    // is logged on to it.
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    TForm_Main &form = *fixture.window;
    namedChild<QLineEdit>(form, "eDuvodi")->setText(tokens);
    // The first day must be set before the last day. A change of the first can move the last by
    // the number of days in eSteviloDni, and the row's own last day has to win.
    namedChild<QLineEdit>(form, "eDatumOd")->setText(from);
    namedChild<QLineEdit>(form, "eDatumDo")->setText(to);
    namedChild<QLineEdit>(form, "eIme")->setText(name);
    namedChild<QCheckBox>(form, "cbPristej")->setChecked(addToCard);
    namedChild<QComboBox>(form, "ComboBox1")->setCurrentIndex(level);
    fixture.encoder->setResult(QStringLiteral("IssueCard"), result);

    namedChild<QPushButton>(form, "btnIzdaja")->click();

    // The issue reads the card first. Limiting the comparison to IssueMembers keeps those reading
    // calls out of it.
    QCOMPARE(fixture.encoder->calls(IssueMembers), fixture.withHandle(calls));
    QCOMPARE(namedChild<QLabel>(form, "Label3")->text(), value);
    QCOMPARE(fixture.dialogs.messages(), messages);
    QCOMPARE(fixture.dialogs.errors(), errors);
    QCOMPARE(NcardRows::read(db), rows);
    QVERIFY2(namedChild<QPushButton>(form, "btnPrazni")->isEnabled() == !rows.isEmpty(),
        "only a successful issue enables \"Izprazni\"");
    // The window must still show the first tab, where the issue button is.
    QCOMPARE(namedChild<QTabWidget>(form, "PageControl1")->currentIndex(), 0);
}

void TestIssue::failedReadingStopsIssueBeforeEmptyCard_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("errors");

    // Only a reading that the encoder refused, whose own screens have spoken at level 2, stays silent.
    QTest::newRow("ReadCard returns 1, level 2") << "ReadCard returns 1" << 2 << QStringList{} << QStringList{};
    QTest::newRow("ReadCard returns 1, level 1")
        << "ReadCard returns 1" << 1 << QStringList{"Napaka pri izdaji!"} << QStringList{};
    // A call that fails outright is shown as an error at every level, unlike a refusing return
    // code. The window puts a full stop after the encoder's text, hence "Encoder gone." for
    // "Encoder gone".
    for (int level : {2, 1, 0})
        QTest::newRow(qPrintable(QStringLiteral("CardTokens fails, level %1").arg(level)))
            << "CardTokens fails" << level << QStringList{} << QStringList{"Encoder gone."};
}

// The earlier reading of another card leaves its tokens in the window: going on would empty this card and
// credit it with them.
void TestIssue::failedReadingStopsIssueBeforeEmptyCard()
{
    QFETCH(QString, failure);
    QFETCH(int, level);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, errors);
    TestDatabase db(QStringLiteral("sqlite"));
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    TForm_Main &form = *fixture.window;
    // Card 77 with 40 tokens (140 - 100) is read by the button, so the window holds its values
    // when card 4242 takes its place.
    fixture.encoder->card().CardId = 77;
    fixture.encoder->card().CardTokens = 140;
    namedChild<QPushButton>(form, "btnBeri")->click();
    fixture.encoder->card().CardId = 4242;
    // ReadCard refuses with a return code, while CardTokens raises an error in the middle of a
    // reading that had begun well. Both have to stop the issue.
    if (failure.startsWith(QLatin1String("ReadCard")))
        fixture.encoder->setResult(QStringLiteral("ReadCard"), 1);
    else
        fixture.encoder->failNext(QStringLiteral("CardTokens"), QStringLiteral("Encoder gone"));
    namedChild<QComboBox>(form, "ComboBox1")->setCurrentIndex(level);
    // Empties the log after the first reading, so the calls printed on a failure are those of the
    // issue alone.
    fixture.encoder->clearCalls();

    namedChild<QPushButton>(form, "btnIzdaja")->click();

    QVERIFY2(fixture.encoder->calls(IssueMembers).isEmpty(), qPrintable(fixture.encoder->calls().join(' ')));
    QCOMPARE(fixture.dialogs.messages(), messages);
    QCOMPARE(fixture.dialogs.errors(), errors);
    QCOMPARE(NcardRows::read(db), QStringList{});
    // Still the text from the window's creation: the issue never got as far as asking for the
    // value.
    QCOMPARE(namedChild<QLabel>(form, "Label3")->text(), QStringLiteral("?"));
}

void TestIssue::cardIssuedTwiceIsInsertedThenUpdated_data()
{
    TestDatabase::addBackendRows();
}

void TestIssue::cardIssuedTwiceIsInsertedThenUpdated()
{
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    TForm_Main &form = *fixture.window;
    // A raw count of 100 is a card without tokens, so the first issue records 5 + 0 = 5.
    fixture.encoder->card().CardTokens = 100;
    namedChild<QPushButton>(form, "btnIzdaja")->click();
    QCOMPARE(NcardRows::read(db), QStringList{"4242|2025-02-01|2025-02-28|5|12|34|Ana Novak"});

    // The card now holds the 5 tokens of the first issue. With 2 entered, the second has to record
    // 2 + 5 = 7.
    fixture.encoder->card().CardTokens = 105;
    namedChild<QLineEdit>(form, "eDuvodi")->setText(QStringLiteral("2"));
    namedChild<QLineEdit>(form, "eDatumDo")->setText(QStringLiteral("31.03.2025"));
    namedChild<QLineEdit>(form, "eIme")->clear();
    namedChild<QPushButton>(form, "btnIzdaja")->click();

    // There is still one row for the card, with the new last day and count. The cleared name did
    // not overwrite the stored one, although the confirmation below ends with the empty name.
    QCOMPARE(NcardRows::read(db), QStringList{"4242|2025-02-01|2025-03-31|7|12|34|Ana Novak"});
    QCOMPARE(fixture.dialogs.messages().size(), 2);
    QCOMPARE(fixture.dialogs.messages().last(),
        confirmation({"Kartica ažurirana!", "4242", "2 + 5 = 7", From + "  -  31.03.2025", ""}));
    QVERIFY2(fixture.dialogs.errors().isEmpty(), qPrintable(fixture.dialogs.transcript()));
}

void TestIssue::databaseThatCannotRecordStopsIssueBeforeEmptyCard_data()
{
    QTest::addColumn<QString>("database");
    QTest::newRow("never logged on") << "never logged on";
    QTest::newRow("server stopped") << "server stopped";
}

void TestIssue::databaseThatCannotRecordStopsIssueBeforeEmptyCard()
{
    QFETCH(QString, database);
    // Both stay empty in the case without a log-on. The server is declared first, so it is
    // destroyed after the database and the window that use it.
    std::optional<PrivatePostgres> server;
    std::optional<TestDatabase> db;
    IssuingFixture fixture;
    prepare(fixture);
    if (database == QLatin1String("server stopped")) {
        if (const QString reason = TestDatabase::unavailableReason(QStringLiteral("postgres")); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        server.emplace();
        QVERIFY2(server->isRunning(), qPrintable(server->failure()));
        // Created only once the server runs, since the database is set up on it.
        db.emplace(QStringLiteral("postgres"));
        fixture.logOn(*db);
        QVERIFY2(server->stop(), qPrintable(server->failure()));
    }
    // The database error must appear even at level 0, where the encoder shows no screens.
    namedChild<QComboBox>(*fixture.window, "ComboBox1")->setCurrentIndex(0);
    fixture.encoder->clearCalls();

    namedChild<QPushButton>(*fixture.window, "btnIzdaja")->click();

    QVERIFY2(fixture.encoder->calls(IssueMembers).isEmpty(), qPrintable(fixture.encoder->calls().join(' ')));
    // One box in total: the database error is not followed by the general message about a failed
    // issue.
    QCOMPARE(fixture.dialogs.boxes().size(), 1);
    const QString error = fixture.dialogs.errors().value(0);
    // The stopped server is recognised by a part of the client library's text; the window's own
    // text is compared in full.
    if (server)
        QVERIFY2(error.contains(QLatin1String("connection to server")), qPrintable(error));
    else
        QCOMPARE(error, QStringLiteral("Not logged on."));
    QVERIFY2(
        !namedChild<QPushButton>(*fixture.window, "btnPrazni")->isEnabled(), qPrintable(fixture.dialogs.transcript()));
    if (!server)
        return;

    // Started again, the server takes the next issue on a connection of the same session's own texts.
    QVERIFY2(server->start(), qPrintable(server->failure()));
    // Removes the box of the refused issue, so the check below speaks only of the second one.
    fixture.dialogs.clear();
    namedChild<QPushButton>(*fixture.window, "btnIzdaja")->click();
    QCOMPARE(
        fixture.encoder->calls({"EmptyCard", "IssueCard"}), fixture.withHandle({"EmptyCard(H,0)", "IssueCard(H,0)"}));
    QVERIFY2(fixture.dialogs.errors().isEmpty(), qPrintable(fixture.dialogs.transcript()));
    // Stopping the server also ended the connection that the test itself reads through, so it is
    // opened again before the rows are read.
    db->second().close();
    QVERIFY(db->second().open());
    QCOMPARE(NcardRows::read(*db), QStringList{"4242|2025-02-01|2025-02-28|8|12|34|Ana Novak"});
}

// A two-digit year in the short date format reads a typed four-digit year as it stands, but would
// write it back with two digits: the row gets the day the encoder got, not a day read back from text.
void TestIssue::encoderAndRowGetTheSameDays()
{
    TestDatabase db(QStringLiteral("sqlite"));
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    // Changed after prepare() and the log-on, so that only the issue and the days typed below meet
    // the two-digit format.
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yy"));
    namedChild<QLineEdit>(*fixture.window, "eDatumDo")->setText(QStringLiteral("28.02.25"));
    // With signals on, the new first day could recompute the last day that was just typed.
    // Blocking them lets the two fields hold days a century apart.
    namedChild<QLineEdit>(*fixture.window, "eDatumOd")->blockSignals(true);
    namedChild<QLineEdit>(*fixture.window, "eDatumOd")->setText(QStringLiteral("01.02.1925"));
    namedChild<QLineEdit>(*fixture.window, "eDatumOd")->blockSignals(false);

    namedChild<QPushButton>(*fixture.window, "btnIzdaja")->click();

    // Day 9164 is 1 February 1925. Had the day been written as "01.02.25" and read again, it would
    // have become 2025 and day 45689.
    QCOMPARE(fixture.encoder->calls({"setIssueValidFrom", "setIssueValidTo"}),
        (QStringList{"setIssueValidFrom(9164)", "setIssueValidTo(" + ToDay + ')'}));
    QCOMPARE(NcardRows::read(db), QStringList{"4242|1925-02-01|2025-02-28|8|12|34|Ana Novak"});
}

// The check before the card passes, and the save after it still fails: NCARD is gone.
void TestIssue::failedSaveAfterIssueShowsStatementThenErrorAndNoConfirmation()
{
    TestDatabase db(QStringLiteral("sqlite"));
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    // Dropped after the log-on: the connection still works, so the issue goes ahead and only the
    // insert fails.
    db.execute(QStringLiteral("DROP TABLE NCARD"));
    TForm_Main &form = *fixture.window;
    namedChild<QLineEdit>(form, "eIme")->setText(QStringLiteral("  Ana Novak "));

    namedChild<QPushButton>(form, "btnIzdaja")->click();

    QCOMPARE(fixture.encoder->calls({"IssueCard"}), fixture.withHandle({"IssueCard(H,2)"}));
    const QList<RecordingDialogs::Box> &boxes = fixture.dialogs.boxes();
    // The first box shows the statement that failed and the second the database's reason. A
    // confirmation would be a third.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).kind, RecordingDialogs::Kind::Message);
    QVERIFY2(boxes.at(0).text.startsWith(QLatin1String("INSERT INTO NCARD")), qPrintable(boxes.at(0).text));
    QCOMPARE(boxes.at(1).kind, RecordingDialogs::Kind::Error);
    QVERIFY2(boxes.at(1).text.contains(QLatin1String("no such table")), qPrintable(boxes.at(1).text));
    QVERIFY2(
        namedChild<QPushButton>(form, "btnPrazni")->isEnabled(), "the card was issued, so \"Izprazni\" is enabled");
    // The state is set although the save failed. It holds the 5 tokens entered, not the sum of 8,
    // and the name without its outer blanks.
    QCOMPARE(fixture.window->state().StevilkaKartice, 4242);
    QCOMPARE(fixture.window->state().SteviloZetonov, 5);
    QCOMPARE(fixture.window->state().VeljaOd, From);
    QCOMPARE(fixture.window->state().VeljaDo, To);
    QCOMPARE(fixture.window->state().ImePriimek, QStringLiteral("Ana Novak"));
}

void TestIssue::nameIsCutToFortyCharactersNeverHalfOfOne_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    // An emoji takes two UTF-16 units: a cut by units stores fewer than 40 characters and may split one (here
    // the bee, whose second unit is the 41st).
    const QString longName = QStringLiteral("Čebelar Šuštar Žužek 😀🎉 Kovač Žabjek 🐝🌊Ščitnik");
    // Exactly at the limit, so nothing may be lost. A cut after 40 UTF-16 units would drop the
    // final "ab", because the two emoji take four units.
    const QString fortyCharacters = QStringLiteral("Žiga Čuk 😀 Šušteršič 🎉 Žnidaršič ščžćđab");
    for (const QString &backend : TestDatabase::backends()) {
        // The blanks on both sides must go before the count. With the leading one counted, the "Š"
        // that ends the stored name would be the 41st character.
        QTest::newRow(qPrintable(backend + "/46 characters in 51 units"))
            << backend << " " + longName + " " << QStringLiteral("Čebelar Šuštar Žužek 😀🎉 Kovač Žabjek 🐝🌊Š");
        QTest::newRow(qPrintable(backend + "/40 characters in 42 units"))
            << backend << fortyCharacters << fortyCharacters;
    }
}

void TestIssue::nameIsCutToFortyCharactersNeverHalfOfOne()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    // Checks the test's own data. toUcs4() counts an emoji once, whereas QString::size() would
    // count it twice.
    QCOMPARE(stored.toUcs4().size(), 40);
    KIV_TEST_DATABASE(db);
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    namedChild<QLineEdit>(*fixture.window, "eIme")->setText(name);

    namedChild<QPushButton>(*fixture.window, "btnIzdaja")->click();

    // The encoder gets the field's text as typed, with its blanks and uncut. Only the row, the
    // state and the confirmation use the shortened name.
    QCOMPARE(fixture.encoder->calls({"setIssueName"}), QStringList{"setIssueName(" + name + ')'});
    QCOMPARE(NcardRows::read(db), QStringList{"4242|2025-02-01|2025-02-28|8|12|34|" + stored});
    QCOMPARE(fixture.window->state().ImePriimek, stored);
    QCOMPARE(fixture.dialogs.messages().value(0).section(QLatin1Char('\r'), -1), stored);
}

void TestIssue::encoderAndRowGetTheSameDaysUnderRealLocales_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("locale");
    if (!LocaleTable::compiledAll(LocaleTable::names()))
        return;
    for (const QString &backend : TestDatabase::backends())
        for (const QString &locale : LocaleTable::names())
            QTest::newRow(qPrintable(backend + QLatin1Char('/') + locale)) << backend << locale;
}

void TestIssue::encoderAndRowGetTheSameDaysUnderRealLocales()
{
    QFETCH(QString, locale);
    KIV_TEST_DATABASE(db);
    // The first day as a caller's `date +%x` writes it; the last far beyond the window of two-digit years.
    const QDate first(2025, 12, 5);
    const QDate last(2086, 12, 31);
    const QString callersFirst = LocaleTable::dateCommand(locale, {first}).value(0);
    IssuingFixture fixture;
    prepare(fixture);
    fixture.logOn(db);
    // Switched on after prepare(), whose dates are typed as dd.MM.yyyy, and before dateToText()
    // below, which has to write the last day in the new locale.
    const ScopedLocale scoped(locale);
    namedChild<QLineEdit>(*fixture.window, "eDatumOd")->setText(callersFirst);
    namedChild<QLineEdit>(*fixture.window, "eDatumDo")->setText(LocaleFormat::dateToText(last));

    namedChild<QPushButton>(*fixture.window, "btnIzdaja")->click();

    QVERIFY2(fixture.dialogs.errors().isEmpty(), qPrintable(fixture.dialogs.transcript()));
    const QString fromDay = QString::number(LocaleFormat::dayNumber(first));
    const QString toDay = QString::number(LocaleFormat::dayNumber(last));
    QCOMPARE(fixture.encoder->calls(QStringList{"setIssueValidFrom", "setIssueValidTo"}),
        QStringList({"setIssueValidFrom(" + fromDay + ')', "setIssueValidTo(" + toDay + ')'}));
    // The stored days are the same for each locale; only the texts in the fields differ.
    QCOMPARE(NcardRows::read(db), QStringList{"4242|2025-12-05|2086-12-31|8|12|34|Ana Novak"});
}

KIV_APPLICATION_TEST_MAIN(TestIssue)
#include "TestIssue.moc"
