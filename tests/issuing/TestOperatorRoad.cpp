/*
 * Walks the issuing window through reading, issuing, emptying, reversing and exiting a card, and
 * after each step compares three views of it: the window's fields, the NCARD rows and the card in
 * the service's file. Each test makes its database first, then an OperatorRoad on it, checks that
 * the bus runs, and calls startUp before the first click. Clicks go in as mouse events, and the
 * boxes they bring up are collected in the recorded dialogs. Two tests break the surroundings on
 * purpose, one by killing the encoder service and one by stopping the database server, and check
 * that a failed issue leaves the card as it was.
 */
#include "ApplicationTestMain.h"
#include "NcardTable.h"
#include "PrivateBus.h"
#include "PrivatePostgres.h"
#include "RecordingDialogs.h"
#include "TestDatabase.h"
#include "data/udm.h"
#include "encoder/EncoderBus.h"
#include "encoder/TKIVEncoder.h"
#include "issuing/TForm_Main.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleSession.h"

#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <csignal>
#include <memory>

namespace {

constexpr int CardNumber = 2001;
const QString From = QStringLiteral("01.07.2025");
const QString To = QStringLiteral("04.07.2025");
// The last day once 5 days are typed: 1 July plus 5 is 6 July, where the command line's own last
// day is 3 days after the first.
const QString LaterTo = QStringLiteral("06.07.2025");

// Both the actual and the expected card pass through here, so a failed comparison prints two
// readable texts. The name and the use go in with one arg call, so a name holding a percent sign
// and a digit is not taken for a place marker.
QString describedCard(int tokens, double validFrom, double validTo, const QString &name, bool inUse)
{
    return QStringLiteral("tokens %1, days %2 to %3, \"%4\", %5")
        .arg(tokens)
        .arg(validFrom)
        .arg(validTo)
        .arg(name, inUse ? QStringLiteral("in use") : QStringLiteral("not in use"));
}

// The card as the service's card file holds it, in the terms the road changes.
QString cardState(const PrivateBus &bus)
{
    // A field missing from the JSON reads as 0, false or an empty text, so a card without dates
    // gives days 0 to 0, the same as expectedCard gives for empty dates.
    const QJsonObject card = bus.cardInFile(CardNumber);
    return describedCard(card["CardTokens"].toInt(), card["ValidFrom"].toDouble(), card["ValidTo"].toDouble(),
        card["CardName"].toString(), card["InUse"].toBool());
}

// The state expected, with the tokens as the encoder keeps them (count + 100) and no dates as empty texts.
QString expectedCard(int tokens, const QString &from, const QString &to, const QString &name, bool inUse = true)
{
    // An empty date becomes day 0 without being parsed. Other dates are parsed in the format that
    // initTestCase sets, so that must have run before.
    const auto day = [](const QString &date) { return date.isEmpty() ? 0 : LocaleFormat::textToDate(date); };
    return describedCard(tokens, day(from), day(to), name, inUse);
}

} // namespace

// The operator's road through the real window, data module and encoder component, with the stand-in
// encoder service that the test's own bus starts and a real database. The card in the encoder holds 3
// tokens; the start-up's command line gives 5 tokens, vessel 12, customer 34 and the validity dates.
class OperatorRoad
{
public:
    explicit OperatorRoad(TestDatabase &db) : m_db(db)
    {
        // The card file is written before anything can ask the service for the card. 103 is the
        // stored form of 3 tokens.
        bus.writeCards({QJsonObject{{"CardId", CardNumber}, {"CardTokens", 103}, {"IsValid", true}, {"InUse", true},
            {"CanEmpty", true}, {"CanReverse", true}, {"CanExit", true}}});
        // DM is a global, so just one road may exist at a time.
        DM = new TDM;
        window = std::make_unique<TForm_Main>(std::make_unique<TKIVEncoder>(bus.connection()));
    }

    // The data module and the window go here in the body, while the bus and the dialogs, which are
    // members, still exist; the window's encoder holds a connection of that bus.
    ~OperatorRoad()
    {
        delete DM;
        DM = nullptr;
        window.reset();
        Application::setParameters(std::nullopt);
    }

    // A copy would delete the global data module a second time.
    OperatorRoad(const OperatorRoad &) = delete;
    OperatorRoad &operator=(const OperatorRoad &) = delete;

    // Puts the card into the encoder, which has the bus start the service, then runs the start-up. There is
    // no settings file beside the test, so the logon dialog comes, and the operator logs on through it.
    bool startUp()
    {
        bus.control().insertCard(CardNumber);
        Application::setParameters(QStringList{"5", "12", "34", From, To, "operater"});
        // The answer is laid ready before the activation, because the dialog comes up inside
        // AppActivate. A database without a user name of its own gets a made-up one.
        dialogs.answerLogonOk({m_db.username().isEmpty() ? QStringLiteral("kiv") : m_db.username(),
            QStringLiteral("password"), m_db.logonDatabase()});
        window->show();
        window->AppActivate(window.get());
        // Exactly one logon is asked for: a second dialog would mean that the first answer was
        // refused, even if the session is connected in the end.
        return DM->GlavniSession->Connected() && dialogs.logonsShown().size() == 1;
    }

    // Finds a child by type and object name. A missing one aborts the whole test program, so
    // callers use the pointer unchecked.
    template <typename Widget>
    Widget *control(const char *name) const
    {
        Widget *widget = window->findChild<Widget *>(QLatin1String(name));
        if (!widget)
            qFatal("the window has no %s", name);
        return widget;
    }

    QString text(const char *name) const
    {
        // Labels are tried first; any other name must belong to a line edit, or control aborts.
        if (auto *label = window->findChild<QLabel *>(QLatin1String(name)))
            return label->text();
        return control<QLineEdit>(name)->text();
    }

    // The keys arrive one at a time, so the window reacts to each half-typed text as it would for
    // an operator.
    void type(const char *name, const QString &text) const
    {
        QLineEdit *edit = control<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Sent as a mouse event and not as a call of the button's click method, so a disabled button
    // would not react.
    void click(const char *name) const { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    // The encoder calls the service received since the last look, without the property reads; "H" is the
    // window's handle.
    QStringList callsSinceLastLook()
    {
        // Reading and clearing together make each look start where the last one ended.
        const QStringList calls = bus.control().calls();
        bus.control().clearCalls();
        QStringList made;
        // An entry with a bracket is a method call and one with an equals sign a property write; a
        // bare name is a property read and is dropped. The handle differs between runs, so with
        // handle 77 the entry "EmptyCard(77,2)" becomes "EmptyCard(H,2)".
        for (const QString &call : calls)
            if (call.contains(QLatin1Char('(')) || call.contains(QLatin1Char('=')))
                made << QString(call).replace(
                    QLatin1Char('(') + QString::number(window->Handle()) + QLatin1Char(','), QStringLiteral("(H,"));
        return made;
    }

    // Declared first, so the bus is up before the other members are made and is torn down after
    // them.
    PrivateBus bus{PrivateBus::WithActivation};
    RecordingDialogs dialogs;
    std::unique_ptr<TForm_Main> window;

private:
    // Borrowed: the test declares its database before the road, so it outlives it.
    TestDatabase &m_db;
};

class TestOperatorRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roadKeepsTableAndCardInStepAtEveryClick_data();
    void roadKeepsTableAndCardInStepAtEveryClick();
    void killedServiceFailsTheNextClickAndTheOneAfterAttachesAnew();
    void stoppedDatabaseServerRefusesTheIssueUntilItIsBack();
};

// Fixes the formats for the whole run, so that the dates and messages compared below do not depend
// on the machine's locale.
void TestOperatorRoad::initTestCase()
{
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    LocaleFormat::setLongTimeFormat(QStringLiteral("HH:mm:ss"));
    LocaleFormat::setDecimalSeparator(QLatin1Char(','));
}

void TestOperatorRoad::roadKeepsTableAndCardInStepAtEveryClick_data()
{
    TestDatabase::addBackendRows();
}

void TestOperatorRoad::roadKeepsTableAndCardInStepAtEveryClick()
{
    KIV_TEST_DATABASE(db);
    OperatorRoad road(db);
    QVERIFY2(road.bus.isRunning(), qPrintable(road.bus.failure()));
    QVERIFY2(road.startUp(), qPrintable(road.dialogs.transcript()));

    // Reading fills the second group of fields from the card and must leave both table and card
    // untouched.
    road.click("btnBeri");
    QCOMPARE(road.text("Label24"), QString::number(CardNumber));
    QCOMPARE(road.text("Label18"), QStringLiteral("3"));
    QCOMPARE(road.text("eDuvodi2"), QStringLiteral("3"));
    QCOMPARE(road.text("eDatumod2"), QString());
    QCOMPARE(ncardRows(db.second()), QStringList());
    QCOMPARE(cardState(road.bus), expectedCard(103, {}, {}, {}));

    road.type("eIme", QStringLiteral("Maja Horvat"));
    road.click("btnIzdaja");
    // The 5 tokens come from the command line and the 3 from the card. The row stores the sum 8
    // and the card 108, while 12 and 34 in the row are the vessel and the customer.
    QCOMPARE(road.dialogs.messages(),
        QStringList{"Kartica ažurirana!\r2001\r5 + 3 = 8\r" + From + "  -  " + To + "\rMaja Horvat"});
    QCOMPARE(ncardRows(db.second()), QStringList{"2001|2025-07-01|2025-07-04|8|12|34|Maja Horvat"});
    QCOMPARE(cardState(road.bus), expectedCard(108, From, To, "Maja Horvat"));

    // Read again, so the fields show what the issue really wrote on the card.
    road.click("btnBeri");
    QCOMPARE(road.text("Label18"), QStringLiteral("8"));
    QCOMPARE(road.text("Label21"), QStringLiteral("\"Maja Horvat\""));
    QCOMPARE(road.text("eDuvodi2"), QStringLiteral("8"));
    QCOMPARE(road.text("eDatumod2"), From);
    QCOMPARE(road.text("eDatumDo2"), To);
    QCOMPARE(road.text("eIme2"), QStringLiteral("Maja Horvat"));

    // Cleared so that the next comparison sees the second issue's message alone.
    road.dialogs.clear();
    road.type("eDuvodi", QStringLiteral("2"));
    // Typed digit by digit, a last day would be read as a date with a two-digit year half way through.
    road.type("eSteviloDni", QStringLiteral("5"));
    QCOMPARE(road.text("eDatumDo"), LaterTo);
    road.click("btnIzdaja");
    QCOMPARE(road.dialogs.messages(),
        QStringList{"Kartica ažurirana!\r2001\r2 + 8 = 10\r" + From + "  -  " + LaterTo + "\rMaja Horvat"});
    QVERIFY2(ncardRows(db.second()) == QStringList{"2001|2025-07-01|2025-07-06|10|12|34|Maja Horvat"},
        "a second issue to the card updates its one row");
    QCOMPARE(cardState(road.bus), expectedCard(110, From, LaterTo, "Maja Horvat"));

    // The three clicks that follow change the card but not the table, so this snapshot must hold
    // after each.
    const QStringList rowAfterIssues = ncardRows(db.second());
    // Throws away the calls of the earlier reads and issues; the next look then shows one click's
    // calls.
    road.callsSinceLastLook();
    road.click("btnPrazni");
    QCOMPARE(road.callsSinceLastLook(), QStringList{"EmptyCard(H,2)"});
    // An emptied card holds a plain 0, not 100, and is still in use.
    QCOMPARE(cardState(road.bus), expectedCard(0, {}, {}, {}));
    QCOMPARE(ncardRows(db.second()), rowAfterIssues);

    road.click("Button7");
    QCOMPARE(road.callsSinceLastLook(), QStringList{"ReverseCard(H,2)"});
    QVERIFY2(cardState(road.bus) == expectedCard(0, {}, {}, {}), "an emptied card has no issue left to reverse");
    QCOMPARE(ncardRows(db.second()), rowAfterIssues);

    road.click("Button8");
    // The order counts: both exit properties are written before the call that uses the card up.
    QCOMPARE(road.callsSinceLastLook(), (QStringList{"ExitTokenCharge=0", "ExitAccount2=0", "ExitCard(H,2)"}));
    QCOMPARE(cardState(road.bus), expectedCard(0, {}, {}, {}, false));
    QCOMPARE(ncardRows(db.second()), rowAfterIssues);

    QVERIFY2(road.dialogs.errors().isEmpty(), qPrintable(road.dialogs.transcript()));
}

void TestOperatorRoad::killedServiceFailsTheNextClickAndTheOneAfterAttachesAnew()
{
    TestDatabase db(QStringLiteral("sqlite"));
    OperatorRoad road(db);
    QVERIFY2(road.bus.isRunning(), qPrintable(road.bus.failure()));
    QVERIFY2(road.startUp(), qPrintable(road.dialogs.transcript()));
    road.click("btnBeri");
    QCOMPARE(road.text("Label24"), QString::number(CardNumber));

    QDBusConnectionInterface *busInterface = road.bus.connection().interface();
    // The owner's unique name and process id must be fetched while the service lives, since the
    // bus cannot give them afterwards.
    const QString instance = busInterface->serviceOwner(EncoderBus::ServiceName).value();
    const uint pid = busInterface->servicePid(EncoderBus::ServiceName).value();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // The kill returns before the bus has noticed the loss. Without the wait, the click could
    // still find the name owned.
    QVERIFY(road.bus.waitUntilServiceGone());

    road.click("btnIzdaja");
    QCOMPARE(road.dialogs.errors().size(), 1);
    // The space ends the name, so ":1.5" does not match inside ":1.52".
    QVERIFY2(road.dialogs.errors().first().contains(instance + QLatin1Char(' ')),
        qPrintable("the error box shows the bus's error about the vanished instance " + instance + ": "
            + road.dialogs.transcript()));
    QVERIFY2(road.dialogs.messages().isEmpty(), qPrintable(road.dialogs.transcript()));
    QCOMPARE(ncardRows(db.second()), QStringList());
    QCOMPARE(cardState(road.bus), expectedCard(103, {}, {}, {}));

    // The new instance starts with no card in the encoder, so it is put in again before the retry.
    road.bus.control().insertCard(CardNumber);
    road.click("btnIzdaja");
    // The dialogs were not cleared, so the one error is still that of the failed click.
    QVERIFY2(road.dialogs.errors().size() == 1, qPrintable(road.dialogs.transcript()));
    // No name was typed in this test, so the message ends after its last separator and the row has
    // an empty last column.
    QCOMPARE(
        road.dialogs.messages(), QStringList{"Kartica ažurirana!\r2001\r5 + 3 = 8\r" + From + "  -  " + To + "\r"});
    QCOMPARE(ncardRows(db.second()), QStringList{"2001|2025-07-01|2025-07-04|8|12|34|"});
    QCOMPARE(cardState(road.bus), expectedCard(108, From, To, {}));
}

void TestOperatorRoad::stoppedDatabaseServerRefusesTheIssueUntilItIsBack()
{
    // Declared first, so the server is there before the database and the road and goes after them.
    PrivatePostgres server;
    QVERIFY2(server.isRunning(), qPrintable(server.failure()));
    TestDatabase db(QStringLiteral("postgres"));
    OperatorRoad road(db);
    QVERIFY2(road.bus.isRunning(), qPrintable(road.bus.failure()));
    QVERIFY2(road.startUp(), qPrintable(road.dialogs.transcript()));

    // Stopped only after the logon, so the connection breaks under a session that is already open.
    QVERIFY2(server.stop(), qPrintable(server.failure()));
    road.dialogs.clear();
    road.click("btnBeri");
    QVERIFY2(road.dialogs.boxes().isEmpty() && road.text("eDuvodi2") == QLatin1String("3"),
        qPrintable("a reading goes on without the database: " + road.dialogs.transcript()));
    // The second round shows that a refused issue leaves nothing behind that changes the next. One
    // box each time also rules out a message of success beside the error.
    for (int click = 0; click < 2; ++click) {
        road.dialogs.clear();
        road.click("btnIzdaja");
        QVERIFY2(road.dialogs.boxes().size() == 1 && road.dialogs.errors().value(0).contains("connection to server"),
            qPrintable("each issue is refused with the server's own text: " + road.dialogs.transcript()));
        QVERIFY2(cardState(road.bus) == expectedCard(103, {}, {}, {}), "a refused issue leaves the card as it was");
    }

    // The program is neither restarted nor logged on by the test; the next click alone has to find
    // the server again.
    QVERIFY2(server.start(), qPrintable(server.failure()));
    road.dialogs.clear();
    road.click("btnIzdaja");
    QVERIFY2(road.dialogs.errors().isEmpty(), qPrintable(road.dialogs.transcript()));
    QCOMPARE(
        road.dialogs.messages(), QStringList{"Kartica ažurirana!\r2001\r5 + 3 = 8\r" + From + "  -  " + To + "\r"});
    QCOMPARE(cardState(road.bus), expectedCard(108, From, To, {}));
    // The stop cut the test's own connection too, so it is reopened before the rows are read.
    db.second().close();
    QVERIFY(db.second().open());
    QCOMPARE(ncardRows(db.second()), QStringList{"2001|2025-07-01|2025-07-04|8|12|34|"});
}

KIV_APPLICATION_TEST_MAIN(TestOperatorRoad)
#include "TestOperatorRoad.moc"
