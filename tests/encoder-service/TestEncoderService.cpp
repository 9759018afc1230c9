/*
 * Tests the encoder service end to end: a real service process on a private D-Bus daemon, called
 * through TKIVEncoder. init() sets up the bus, the card file and a service with card 501 in its
 * encoder for each test, and cleanup() takes them down, so nothing carries over. The tests change
 * the service's state through control(), and check results both in the properties of TKIVEncoder
 * and in the card file, which cardInFile() reads without the service. An issue runs as BeginIssue,
 * the setters, PrepareIssue for the price, then IssueCard for the write.
 */
#include "PrivateBus.h"
#include "encoder/EOleException.h"
#include "encoder/TKIVEncoder.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <memory>

namespace {

constexpr ParentWindow Window = 77;
constexpr int Guest = 501;
constexpr int Locked = 502;

// The card with every permission set. CardTokens is stored with an offset of 100, so 112 means 12
// tokens. Several tests compare the card in the file with this whole object, so a changed value
// here changes what they expect.
const QJsonObject GuestCard{
    {"CardId", Guest},
    {"CardTokens", 112},
    {"ValidFrom", 45292},
    {"ValidTo", 45298},
    {"CardName", "Ana Novak"},
    {"IsValid", true},
    {"InUse", true},
    {"HasHotel", true},
    {"HasTokenAccount", true},
    {"TokenBalance", 20},
    {"TokenLimit", 50},
    {"DepositValue", 10.5},
    {"CanEmpty", true},
    {"CanReverse", true},
    {"CanExit", true},
    {"HasExitCharge", true},
    {"ExitChargeCount", 2},
    {"CanExitAccount2", true},
};
// The counterpart of GuestCard: the permissions to empty, reverse and exit are all false.
const QJsonObject LockedCard{
    {"CardId", Locked},
    {"CardTokens", 105},
    {"CardName", "Marko Kos"},
    {"CanEmpty", false},
    {"CanReverse", false},
    {"CanExit", false},
};
// The expected prices below are worked out by hand from these two numbers and must change with
// them.
const QJsonObject Tariff{{"TokenPrice", 1.5}, {"DayPrice", 4}};

} // namespace

class TestEncoderService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readCardReportsTheCardInTheEncoder();
    void readCardWithoutACardReturnsNonZeroAndReportsNoCard();
    void issueWritesTokensWithTheOffsetValidityAndNameToTheCardFile();
    void issueWritesOnlyWhatWasGiven();
    void issueCardRefusesWhatItCannotWrite_data();
    void issueCardRefusesWhatItCannotWrite();
    void emptyCardClearsTokensValidityAndNameOnly();
    void cardMethodsRefuseWhatTheCardDoesNotAllow_data();
    void cardMethodsRefuseWhatTheCardDoesNotAllow();
    void reverseCardUndoesTheLastIssue();
    void exitCardEndsUseAndChargesAsChosen_data();
    void exitCardEndsUseAndChargesAsChosen();
    void refreshTablesRereadsTheTariff();
    void shellFormChangesTheCardInTheRunningService();
    void callsListKeepsTheLatestCallsCutToFitOneBusMessage();
    void missingCardFileIsCreatedWithDemoCards();
    void startFailuresExitWithCodeOneAndSayWhy_data();
    void startFailuresExitWithCodeOneAndSayWhy();

private:
    void issue(int32_t issueTokens, double from, double to, const QString &name);

    std::unique_ptr<PrivateBus> m_bus;
    // Works over the connection of m_bus, so it is declared after it and destroyed before it.
    std::unique_ptr<TKIVEncoder> m_encoder;
};

void TestEncoderService::init()
{
    m_bus = std::make_unique<PrivateBus>(PrivateBus::WithoutActivation);
    QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->failure()));
    // The file has to be there before the service starts, because a service that finds none
    // creates one with demo cards.
    m_bus->writeCards({GuestCard, LockedCard}, Tariff);
    QVERIFY(m_bus->startService({"--card", QString::number(Guest)}));
    m_encoder = std::make_unique<TKIVEncoder>(m_bus->connection());
}

void TestEncoderService::cleanup()
{
    // The client goes first, because the destructor of PrivateBus closes the connection it uses.
    m_encoder.reset();
    m_bus.reset();
}

// Runs a complete issue in the order the service expects. A failed QCOMPARE in here returns from
// this helper only: the test is marked as failed but carries on after the call.
void TestEncoderService::issue(int32_t issueTokens, double from, double to, const QString &name)
{
    m_encoder->BeginIssue();
    m_encoder->setIssueTokens(issueTokens);
    m_encoder->setIssueValidFrom(from);
    m_encoder->setIssueValidTo(to);
    m_encoder->setIssueOption(0);
    m_encoder->setIssueName(name);
    QCOMPARE(m_encoder->PrepareIssue(), 0);
    QCOMPARE(m_encoder->IssueCard(Window, 2), 0);
}

void TestEncoderService::readCardReportsTheCardInTheEncoder()
{
    QCOMPARE(m_encoder->ReadCard(Window, 2), 0);

    QCOMPARE(m_encoder->CardId(), Guest);
    QCOMPARE(m_encoder->CardTokens(), 112);
    QCOMPARE(m_encoder->CardName(), QString("Ana Novak"));
    QCOMPARE(m_encoder->HasHotel(), WordTrue);
    // GuestCard has no HasDeposit key, so this checks that a missing flag is reported as false.
    QCOMPARE(m_encoder->HasDeposit(), WordFalse);
    QCOMPARE(m_encoder->TokenBalance(), 20);
    QCOMPARE(m_encoder->DepositValue(), 10.5);
}

void TestEncoderService::readCardWithoutACardReturnsNonZeroAndReportsNoCard()
{
    // This first read fills the properties, so the zeros below show that a failed read clears
    // them, not that they were never set.
    QCOMPARE(m_encoder->ReadCard(Window, 2), 0);
    m_bus->control().removeCard();

    QVERIFY2(m_encoder->ReadCard(Window, 2) != 0, "ReadCard succeeds only with a card in the encoder");
    QCOMPARE(m_encoder->CardId(), 0);
    QCOMPARE(m_encoder->CardTokens(), 0);
}

void TestEncoderService::issueWritesTokensWithTheOffsetValidityAndNameToTheCardFile()
{
    // Emptied first, so that the values found in the file below can only come from the issue.
    QCOMPARE(m_encoder->EmptyCard(Window, 2), 0);
    issue(108, 45300, 45306, "Janez Kranjc");

    // 108 means 8 tokens, 8 * 1.5 = 12. Days 45300 to 45306 count with both ends, 7 * 4 = 28, so
    // the issue costs 40.
    QCOMPARE(m_encoder->IssueValue(), 8 * 1.5 + 7 * 4.0);
    const QJsonObject written = m_bus->cardInFile(Guest);
    QCOMPARE(written["CardTokens"].toInt(), 108);
    QCOMPARE(written["ValidFrom"].toDouble(), 45300.0);
    QCOMPARE(written["ValidTo"].toDouble(), 45306.0);
    QCOMPARE(written["CardName"].toString(), QString("Janez Kranjc"));
    // No ReadCard has been made in this test so far: the card methods report the card themselves.
    QCOMPARE(m_encoder->CardId(), Guest);
    QCOMPARE(m_encoder->ReadCard(Window, 2), 0);
    QCOMPARE(m_encoder->CardTokens(), 108);
}

void TestEncoderService::issueWritesOnlyWhatWasGiven()
{
    const QJsonObject before = m_bus->cardInFile(Guest);
    m_encoder->BeginIssue();
    m_encoder->setIssueTokens(105);
    QCOMPARE(m_encoder->PrepareIssue(), 0);
    // Without dates no day is charged: 5 * 1.5 = 7.5.
    QCOMPARE(m_encoder->IssueValue(), 5 * 1.5);
    QCOMPARE(m_encoder->IssueCard(Window, 2), 0);

    const QJsonObject written = m_bus->cardInFile(Guest);
    QCOMPARE(written["CardTokens"].toInt(), 105);
    QVERIFY2(written["ValidFrom"] == before["ValidFrom"] && written["ValidTo"] == before["ValidTo"]
            && written["CardName"] == before["CardName"],
        "an issue without dates or name leaves them on the card as they were");
}

void TestEncoderService::issueCardRefusesWhatItCannotWrite_data()
{
    QTest::addColumn<bool>("begin");
    QTest::addColumn<bool>("card");
    QTest::addColumn<int32_t>("issueTokens");

    // Each row breaks one condition and meets the other two, so the refusal can be put down to
    // that one.
    QTest::newRow("no BeginIssue") << false << true << 108;
    QTest::newRow("no card in the encoder") << true << false << 108;
    // 8 lies below the offset of 100; the valid way to ask for 8 tokens is 108.
    QTest::newRow("token count without the offset") << true << true << 8;
}

void TestEncoderService::issueCardRefusesWhatItCannotWrite()
{
    QFETCH(bool, begin);
    QFETCH(bool, card);
    QFETCH(int32_t, issueTokens);

    if (!card)
        m_bus->control().removeCard();
    if (begin)
        m_encoder->BeginIssue();
    m_encoder->setIssueTokens(issueTokens);

    // PrepareIssue is left out on purpose of the sequence here, so the refusal has to come from
    // IssueCard itself.
    QVERIFY2(m_encoder->IssueCard(Window, 2) != 0, "a refused issue returns non-zero");
    // Compares the whole card, so a refusal may not touch even one field. Removing the card takes
    // it out of the encoder, not out of the file.
    QCOMPARE(m_bus->cardInFile(Guest), GuestCard);
}

void TestEncoderService::emptyCardClearsTokensValidityAndNameOnly()
{
    QCOMPARE(m_encoder->EmptyCard(Window, 2), 0);

    QJsonObject expected = GuestCard;
    // An emptied card holds a plain 0, not the 100 that an issue of no tokens would suggest.
    expected["CardTokens"] = 0;
    expected["ValidFrom"] = 0;
    expected["ValidTo"] = 0;
    expected["CardName"] = "";
    // GuestCard has no such key: emptying adds it, and the comparison of whole objects would fail
    // without it.
    expected["TokensReversalValue"] = 0;
    QCOMPARE(m_bus->cardInFile(Guest), expected);
}

void TestEncoderService::cardMethodsRefuseWhatTheCardDoesNotAllow_data()
{
    QTest::addColumn<QString>("method");

    QTest::newRow("EmptyCard") << "EmptyCard";
    QTest::newRow("ReverseCard") << "ReverseCard";
    QTest::newRow("ExitCard") << "ExitCard";
}

void TestEncoderService::cardMethodsRefuseWhatTheCardDoesNotAllow()
{
    QFETCH(QString, method);

    // Takes the place of the guest card that init() put in the encoder.
    m_bus->control().insertCard(Locked);
    // The three methods share one signature, so a member pointer can pick between them. Any other
    // name falls through to ExitCard, so a new row needs a branch of its own.
    const auto call = method == "EmptyCard" ? &IKIVEncoder::EmptyCard
        : method == "ReverseCard"           ? &IKIVEncoder::ReverseCard
                                            : &IKIVEncoder::ExitCard;
    QVERIFY2(((*m_encoder).*call)(Window, 2) != 0, "a card that does not allow it is refused");
    QCOMPARE(m_bus->cardInFile(Locked), LockedCard);
}

void TestEncoderService::reverseCardUndoesTheLastIssue()
{
    issue(120, 45400, 45401, "Janez Kranjc");

    QCOMPARE(m_encoder->ReverseCard(Window, 2), 0);
    const QJsonObject reversed = m_bus->cardInFile(Guest);
    // Only the four fields that the issue wrote are compared, not the whole card.
    for (const char *key : {"CardTokens", "ValidFrom", "ValidTo", "CardName"})
        QCOMPARE(reversed[key], GuestCard[key]);
    // One issue can be undone once; the first reversal uses it up.
    QVERIFY2(m_encoder->ReverseCard(Window, 2) != 0, "there is nothing left to reverse");
}

void TestEncoderService::exitCardEndsUseAndChargesAsChosen_data()
{
    QTest::addColumn<WordBool>("tokenCharge");
    QTest::addColumn<WordBool>("account2");
    QTest::addColumn<int>("cardTokens");
    QTest::addColumn<int>("tokenBalance");

    QTest::newRow("no charge") << WordFalse << WordFalse << 112 << 20;
    // ExitChargeCount on the guest card is 2, so 112 becomes 110 and the token balance stays at
    // 20.
    QTest::newRow("charged to the card's tokens") << WordTrue << WordFalse << 110 << 20;
    // The same 2 tokens now come off the balance, 20 to 18, and the card's own tokens stay at 112.
    QTest::newRow("charged to account 2") << WordTrue << WordTrue << 112 << 18;
}

void TestEncoderService::exitCardEndsUseAndChargesAsChosen()
{
    QFETCH(WordBool, tokenCharge);
    QFETCH(WordBool, account2);
    QFETCH(int, cardTokens);
    QFETCH(int, tokenBalance);

    // Both choices have to be set before ExitCard, which takes no argument for them.
    m_encoder->setExitTokenCharge(tokenCharge);
    m_encoder->setExitAccount2(account2);
    QCOMPARE(m_encoder->ExitCard(Window, 2), 0);

    const QJsonObject card = m_bus->cardInFile(Guest);
    QCOMPARE(card["InUse"].toBool(), false);
    QCOMPARE(card["CardTokens"].toInt(), cardTokens);
    QCOMPARE(card["TokenBalance"].toInt(), tokenBalance);
}

void TestEncoderService::refreshTablesRereadsTheTariff()
{
    QFile file(m_bus->cardsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // Only the tariff is replaced; the cards go back into the file as they were read.
    content["Tariff"] = QJsonObject{{"TokenPrice", 2}, {"DayPrice", 10}};
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(content).toJson());
    // Closing flushes the new tariff to disk before the service is told to read it.
    file.close();

    m_encoder->BeginIssue();
    m_encoder->setIssueTokens(103);
    m_encoder->setIssueValidFrom(45300);
    m_encoder->setIssueValidTo(45300);
    QCOMPARE(m_encoder->PrepareIssue(), 0);
    // The service still uses the tariff it loaded at its start: 3 * 1.5 plus one day at 4 is 8.5.
    // Equal first and last dates count as one day.
    QCOMPARE(m_encoder->IssueValue(), 3 * 1.5 + 4.0);
    m_encoder->RefreshTables();
    QCOMPARE(m_encoder->PrepareIssue(), 0);
    // The issue settings survive RefreshTables, so preparing again is enough: 3 * 2 + 10 = 16.
    QCOMPARE(m_encoder->IssueValue(), 3 * 2.0 + 10.0);
}

void TestEncoderService::shellFormChangesTheCardInTheRunningService()
{
    QProcess shell;
    shell.setProcessEnvironment(m_bus->environment());
    // Runs the service program a second time. With --insert it passes the card to the service
    // already on this bus and exits, instead of becoming a service itself.
    shell.start(PrivateBus::serviceProgram(), {"--insert", QString::number(Locked)});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 0);

    QCOMPARE(m_encoder->ReadCard(Window, 2), 0);
    QCOMPARE(m_encoder->CardId(), Locked);

    shell.start(PrivateBus::serviceProgram(), {"--insert", "999"});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 1);
    QVERIFY2(shell.readAllStandardError().contains("No card 999"), "the shell form says why it failed");
}

void TestEncoderService::callsListKeepsTheLatestCallsCutToFitOneBusMessage()
{
    // Two such names once made the list larger than the bus lets one message be, and the bus dropped the service.
    const QString longName(20 * 1024 * 1024, QLatin1Char('x'));
    m_encoder->setIssueName(longName);
    m_encoder->setIssueName(longName);

    QStringList calls = m_bus->control().calls();
    // Each property that is set counts as a call, while starting the service with a card and
    // asking for the list do not.
    QCOMPARE(calls.size(), 2);
    for (const QString &call : calls) {
        QVERIFY2(call.size() < 250 && call.startsWith("IssueName=xxx") && call.endsWith("..."),
            "a long call is kept cut, and marked as cut");
    }

    // Together with the two long names this makes 1002 calls, so exactly two have to be dropped.
    constexpr int Kept = 1000;
    for (int i = 0; i < Kept; ++i)
        m_encoder->BeginIssue();
    calls = m_bus->control().calls();
    QCOMPARE(calls.size(), Kept);
    QVERIFY2(calls == QStringList(Kept, "BeginIssue()"), "the latest calls are kept, the oldest dropped");
    QVERIFY2(m_bus->serviceRegistered(), "the service keeps running");
}

void TestEncoderService::missingCardFileIsCreatedWithDemoCards()
{
    // Lies in the folder of the first bus and is deleted with it.
    const QString path = QFileInfo(m_bus->cardsPath()).dir().filePath("demo.json");
    // A second bus is needed, because the service from init() already owns the name on the first.
    PrivateBus bus(PrivateBus::WithoutActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    // The environment still names the bus's own card file, so this also shows that --cards takes
    // precedence over it.
    QVERIFY(bus.startService({"--cards", path, "--card", "1002"}));
    TKIVEncoder encoder(bus.connection());

    QVERIFY2(QFile::exists(path), "a missing card file is created");
    QCOMPARE(encoder.ReadCard(Window, 2), 0);
    QCOMPARE(encoder.CardId(), 1002);
}

void TestEncoderService::startFailuresExitWithCodeOneAndSayWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    // Needs no arguments to fail, because the service from init() owns the name on the same bus.
    QTest::newRow("bus name already owned") << QStringList() << "cannot own the bus name org.kivduvodi.Encoder1";
    // In this row and the next the bus name is taken as well, yet the message has to name the card
    // or the file.
    QTest::newRow("unknown card") << QStringList({"--card", "999"}) << "No card 999";
    QTest::newRow("card file not writable")
        << QStringList({"--cards", "/nonexistent-folder/cards.json"}) << "Cannot write /nonexistent-folder/cards.json";
}

void TestEncoderService::startFailuresExitWithCodeOneAndSayWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    QProcess second;
    second.setProcessEnvironment(m_bus->environment());
    second.start(PrivateBus::serviceProgram(), arguments);
    QVERIFY(second.waitForFinished());
    QCOMPARE(second.exitCode(), 1);
    const QString error = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(error.contains(reason), qPrintable("stderr must say why: " + error));
}

QTEST_GUILESS_MAIN(TestEncoderService)
#include "TestEncoderService.moc"
