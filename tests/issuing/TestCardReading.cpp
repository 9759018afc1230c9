/*
 * Drives the main window's card reading by clicking its buttons over a fake encoder, and checks
 * the labels, the enabled controls, the remembered card and the exact encoder calls. A test fills
 * the fake's card first, since a click reads it at once, and then looks up widgets by object name.
 * Expected labels are lists of twelve texts in one fixed order, built by changing a reset or full
 * list at given positions. Further tests make the encoder fail at a chosen step, return a failure
 * code, or queue a second click while a reading is under way.
 */
#include "ApplicationTestMain.h"
#include "IssuingFixture.h"
#include "NamedChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <functional>

// Lets a whole card state be a test data column.
Q_DECLARE_METATYPE(FakeCardState)

namespace {

// The review tab's value labels in the order the reading resets them.
QStringList reviewLabels(const TForm_Main &form)
{
    // Expected lists use these positions: 0 card number, 1 valid, 2 in use, 3 tokens, 4 token
    // reversal, 5 hotel, 6 account balance, 7 account return and reversal, 8 name, 9 deposit, 10
    // deposit return and reversal, 11 exit charge. Changing the order here shifts the index in
    // every expectation.
    QStringList texts;
    for (const char *name : {"Label24", "Label27", "Label28", "Label18", "Label29", "Label19", "Label20", "Label30",
             "Label21", "Label22", "Label32", "Label11"})
        texts << namedChild<QLabel>(form, name)->text();
    return texts;
}

// The names of the enabled card operations and exit options.
QString enabledControls(const TForm_Main &form)
{
    // The names come out in this fixed order, joined by spaces, so the expected strings must list
    // them in the same order. No enabled control gives an empty string.
    QStringList names;
    for (const char *name : {"btnPrazni", "Button7", "Button8", "CheckBox2", "CheckBox3"})
        if (namedChild<QWidget>(form, name)->isEnabled())
            names << QLatin1String(name);
    return names.join(QLatin1Char(' '));
}

// Positions 4, 7 and 10 are empty instead of "-" because those labels collect optional pieces of
// text, joined one after another.
const QStringList Reset{"-", "-", "-", "-", "", "-", "-", "", "-", "-", "", "-"};

// A valid card 4242 that is not in use, without anything else.
FakeCardState plainCard(const std::function<void(FakeCardState &)> &change = {})
{
    // What is not set here keeps FakeCardState's default. The change runs last, so it can also
    // override the validity, as the row with IsValid 1 does.
    FakeCardState card;
    card.CardId = 4242;
    card.IsValid = WordTrue;
    if (change)
        change(card);
    return card;
}

// Every flag set, each count above 0.
FakeCardState fullCard()
{
    // The values differ where they could be confused, so that a label fed from the wrong property
    // shows. InUse keeps its default, which is why the full labels have "No" at position 2.
    return plainCard([](FakeCardState &c) {
        // The raw number is 100 above the one displayed: 130 is shown as 30.
        c.CardTokens = 130;
        c.HasHotel = WordTrue;
        c.HasTokenAccount = WordTrue;
        c.TokenBalance = 5;
        c.TokenLimit = 10;
        c.TokenDontReturn = 1;
        c.CardName = QStringLiteral("Ana");
        c.HasDeposit = WordTrue;
        c.DepositValue = 12;
        c.CanEmpty = WordTrue;
        c.ReturnRefundCount = 2;
        c.ReturnRefundValue = 1.5;
        c.ReturnChargeCount = 1;
        c.ReturnChargeValue = 0.25;
        c.HasDepositReturn = WordTrue;
        c.DepositReturnValue = 12;
        c.CanReverse = WordTrue;
        c.TokensReversalValue = 2.5;
        c.AccountReversalValue = 7;
        c.DepositReversalValue = 3;
        c.CanExit = WordTrue;
        c.HasExitCharge = WordTrue;
        c.ExitChargeCount = 2;
        c.ExitChargeValue = 3.25;
        c.CanExitAccount2 = WordTrue;
    });
}

// Amounts have two decimals and a comma, from the fixture's formats, while the deposit itself is
// shown plainly as 12. Each bracketed piece ends in a space, which is part of the expected text.
// Position 7 joins refund, charge and reversal in that order.
const QStringList FullLabels{"4242", "Yes", "No", "30", "(Reversal: 2,50) ", "Yes",
    "Balance: 5, Limit: 10, Dont Return: 1",
    "(Return-Refund: 2, Value: 1,50) (Return-charge: 1, Value: 0,25) (Reversal: 7,00) ", "\"Ana\"", "12",
    "(Return: 12,00) (Reversal: 3,00) ", "(Exit-charge: 2, Value: 3,25) "};

// What the reading of the full card asks, in order, at interface level 1.
const QStringList FullReading{"ReadCard(H,1)", "CardId()", "CardId()", "CardTokens()", "IsValid()", "InUse()",
    "CardTokens()", "CardTokens()", "HasHotel()", "HasTokenAccount()", "TokenBalance()", "TokenLimit()",
    "TokenDontReturn()", "CardName()", "CardName()", "HasDeposit()", "DepositValue()", "CanEmpty()",
    "HasTokenAccount()", "ReturnRefundCount()", "ReturnRefundCount()", "ReturnRefundValue()", "ReturnChargeCount()",
    "ReturnChargeCount()", "ReturnChargeValue()", "HasDeposit()", "HasDepositReturn()", "DepositReturnValue()",
    "CanReverse()", "CardTokens()", "TokensReversalValue()", "HasTokenAccount()", "AccountReversalValue()",
    "HasDeposit()", "DepositReversalValue()", "CanExit()", "HasExitCharge()", "ExitChargeCount()", "ExitChargeValue()",
    "CanExitAccount2()"};

} // namespace

// Each test builds a new IssuingFixture, so no card, label or enabled button carries over from one
// row to the next.
class TestCardReading : public QObject
{
    Q_OBJECT

private slots:
    void readingShowsCardStateAndGatesOperations_data();
    void readingShowsCardStateAndGatesOperations();
    void readingAsksEachPropertyAtTheStepThatUsesIt();
    void encoderFailureStopsReadingAtItsStep_data();
    void encoderFailureStopsReadingAtItsStep();
    void failedReadCardResetsLabelsAndKeepsPreviousCard();
    void emptyButtonStaysEnabledWhileOthersFollowTheCard();
    void cardClicksDuringReadingPausesAreDropped_data();
    void cardClicksDuringReadingPausesAreDropped();
};

namespace {

// A row for card 4242 changed as given, against the labels of the plain card with the given changes.
void addReading(const char *name, std::initializer_list<std::pair<int, QString>> changes, const char *enabled,
    const std::function<void(FakeCardState &)> &change)
{
    // Starts from the reset labels, fills in what a plain card shows (4242, Yes, No) and then
    // applies the row's changes, so a row states just its differences. A change may replace one of
    // those three, as {2, "Yes"} does for a card in use.
    QStringList labels = Reset;
    labels[0] = QStringLiteral("4242");
    labels[1] = QStringLiteral("Yes");
    labels[2] = QStringLiteral("No");
    // The index is a position in reviewLabels and has to lie between 0 and 11.
    for (const auto &[index, text] : changes)
        labels[index] = text;
    QTest::newRow(name) << plainCard(change) << labels << QString::fromLatin1(enabled);
}

} // namespace

void TestCardReading::readingShowsCardStateAndGatesOperations_data()
{
    QTest::addColumn<FakeCardState>("card");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("enabled");

    QTest::newRow("every flag and count")
        << fullCard() << FullLabels << "btnPrazni Button7 Button8 CheckBox2 CheckBox3";
    // A card without the hotel flag leaves "-" at position 5, not "No"; an empty name likewise
    // leaves "-" at position 8.
    addReading("plain card: hotel and name rows stay -", {}, "", {});
    // 1, 2 and 7 are all unequal to WordTrue, so a comparison with WordTrue in the form would fail
    // this row.
    addReading("any non-zero flag is true", {{2, "Yes"}, {5, "Yes"}}, "btnPrazni", [](FakeCardState &c) {
        c.IsValid = 1;
        c.InUse = 7;
        c.HasHotel = 1;
        c.CanEmpty = 2;
    });
    // With raw tokens 0 the reversal value 4 is not shown, although CanReverse still enables
    // Button7: the button follows its flag, the line also needs tokens.
    addReading("raw tokens 0, reversible: no count, no reversal line", {}, "Button7", [](FakeCardState &c) {
        c.CanReverse = WordTrue;
        c.TokensReversalValue = 4;
    });
    // Raw 100 gives 100 - 100 = 0 and is shown as "0", which differs from raw 0, where the label
    // stays "-".
    addReading("raw tokens 100 shows 0", {{3, "0"}}, "", [](FakeCardState &c) { c.CardTokens = 100; });
    addReading("raw tokens 130 shows 30", {{3, "30"}}, "", [](FakeCardState &c) { c.CardTokens = 130; });
    // 40 - 100 = -60: a raw number below 100 is shown as negative, not clipped to 0.
    addReading("raw tokens 40 shows -60", {{3, "-60"}}, "", [](FakeCardState &c) { c.CardTokens = 40; });
    // The charge value 9 does not appear because its count was left unset; the count decides, not
    // the value. The reversal of 7 follows directly after the refund.
    addReading("refund and account reversal, no charge line",
        {{6, "Balance: 0, Limit: 0, Dont Return: 0"}, {7, "(Return-Refund: 2, Value: 1,50) (Reversal: 7,00) "}},
        "btnPrazni Button7", [](FakeCardState &c) {
            c.HasTokenAccount = WordTrue;
            c.CanEmpty = WordTrue;
            c.CanReverse = WordTrue;
            c.ReturnRefundCount = 2;
            c.ReturnRefundValue = 1.5;
            c.ReturnChargeValue = 9;
            c.AccountReversalValue = 7;
        });
    // A refund count of -1 gives no line, so the condition is above 0, not merely non-zero.
    // Balance and charge value may be negative and keep their sign.
    addReading("charge line only, negative refund count",
        {{6, "Balance: -3, Limit: 0, Dont Return: 0"}, {7, "(Return-charge: 3, Value: -0,50) "}}, "btnPrazni",
        [](FakeCardState &c) {
            c.HasTokenAccount = WordTrue;
            c.CanEmpty = WordTrue;
            c.TokenBalance = -3;
            c.ReturnRefundCount = -1;
            c.ReturnChargeCount = 3;
            c.ReturnChargeValue = -0.5;
        });
    // Both counts are 2 and a deposit return is set, but without CanEmpty none of them is shown.
    // The deposit 2.5 appears as "2,5", with no padding to two decimals.
    addReading("cannot empty: no return lines", {{6, "Balance: 0, Limit: 0, Dont Return: 0"}, {9, "2,5"}}, "",
        [](FakeCardState &c) {
            c.HasTokenAccount = WordTrue;
            c.ReturnRefundCount = 2;
            c.ReturnChargeCount = 2;
            c.HasDeposit = WordTrue;
            c.DepositValue = 2.5;
            c.HasDepositReturn = WordTrue;
            c.DepositReturnValue = 4;
        });
    // The same number 12 takes two forms here: plain at position 9, with two decimals in the
    // return text.
    addReading("deposit 12 shows 12, its return 12,00", {{9, "12"}, {10, "(Return: 12,00) "}}, "btnPrazni",
        [](FakeCardState &c) {
            c.HasDeposit = WordTrue;
            c.DepositValue = 12;
            c.CanEmpty = WordTrue;
            c.HasDepositReturn = WordTrue;
            c.DepositReturnValue = 12;
        });
    // Without HasDeposit neither the return of 12 nor the reversal of 5 is shown, while both
    // buttons still follow their own flags.
    addReading("deposit return without deposit: no line", {}, "btnPrazni Button7", [](FakeCardState &c) {
        c.CanEmpty = WordTrue;
        c.CanReverse = WordTrue;
        c.HasDepositReturn = WordTrue;
        c.DepositReturnValue = 12;
        c.DepositReversalValue = 5;
    });
    // Quotes inside the name are shown as they are; the outer pair is simply put around it.
    addReading("quoted name", {{8, "\"Ana \"A\" Novak\""}}, "",
        [](FakeCardState &c) { c.CardName = QStringLiteral("Ana \"A\" Novak"); });
    // CanExit comes first: while it is false, the charge and account 2 flags open nothing and the
    // exit charge text stays "-".
    addReading("cannot exit: exit gates stay closed", {}, "", [](FakeCardState &c) {
        c.HasExitCharge = WordTrue;
        c.CanExitAccount2 = WordTrue;
        c.ExitChargeCount = 1;
    });
    // CheckBox2 depends on the exit charge and CheckBox3 on CanExitAccount2; this row and the next
    // set one of the two each.
    addReading("exit without charge: account 2 by its flag", {}, "Button8 CheckBox3", [](FakeCardState &c) {
        c.CanExit = WordTrue;
        c.CanExitAccount2 = WordTrue;
    });
    addReading("exit with charge, no account 2", {{11, "(Exit-charge: 2, Value: 3,25) "}}, "Button8 CheckBox2",
        [](FakeCardState &c) {
            c.CanExit = WordTrue;
            c.HasExitCharge = WordTrue;
            c.ExitChargeCount = 2;
            c.ExitChargeValue = 3.25;
        });
}

void TestCardReading::readingShowsCardStateAndGatesOperations()
{
    QFETCH(FakeCardState, card);
    QFETCH(QStringList, labels);
    QFETCH(QString, enabled);
    IssuingFixture fixture;
    TForm_Main &form = *fixture.window;
    fixture.encoder->card() = card;
    // Ticked beforehand, since boxes that start unticked would pass the later check without the
    // reading doing anything.
    namedChild<QCheckBox>(form, "CheckBox2")->setChecked(true);
    namedChild<QCheckBox>(form, "CheckBox3")->setChecked(true);

    namedChild<QPushButton>(form, "btnBeri")->click();

    QCOMPARE(reviewLabels(form), labels);
    QCOMPARE(enabledControls(form), enabled);
    QVERIFY2(!namedChild<QCheckBox>(form, "CheckBox2")->isChecked()
            && !namedChild<QCheckBox>(form, "CheckBox3")->isChecked(),
        "every reading unticks the exit options");
    // The number is also kept in the form's state, not just in the label.
    QCOMPARE(fixture.window->state().StevilkaKartice, 4242);
    QCOMPARE(namedChild<QTabWidget>(form, "PageControl1")->currentIndex(), 0);
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), qPrintable(fixture.dialogs.transcript()));
}

void TestCardReading::readingAsksEachPropertyAtTheStepThatUsesIt()
{
    IssuingFixture fixture;
    fixture.encoder->card() = fullCard();
    // The selected index is the level passed to ReadCard, hence "ReadCard(H,1)" at the head of the
    // expected calls.
    namedChild<QComboBox>(*fixture.window, "ComboBox1")->setCurrentIndex(1);

    namedChild<QPushButton>(*fixture.window, "btnBeri")->click();

    // Order and repeats both count: CardId is asked twice and CardTokens four times. Keeping a
    // value in a variable, or asking for it earlier, changes this list and also the step at which
    // a removed card is noticed.
    QCOMPARE(fixture.encoder->calls(), fixture.withHandle(FullReading));
}

void TestCardReading::encoderFailureStopsReadingAtItsStep_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("enabled");

    // The number is already shown when IsValid is asked, while position 1 and the rest are still
    // reset.
    QStringList afterCardId = Reset;
    afterCardId[0] = QStringLiteral("4242");
    // CanReverse is asked after the return lines and before the reversal pieces, so these labels
    // are the full ones less each "(Reversal: ...)" and the exit charge, which comes later still.
    QStringList beforeReversal = FullLabels;
    beforeReversal[4] = QString();
    beforeReversal[7] = QStringLiteral("(Return-Refund: 2, Value: 1,50) (Return-charge: 1, Value: 0,25) ");
    beforeReversal[10] = QStringLiteral("(Return: 12,00) ");
    beforeReversal[11] = QStringLiteral("-");

    // ReadCard and CardId leave the same picture, because the first label is filled from CardId.
    QTest::newRow("ReadCard") << "ReadCard" << Reset << "";
    QTest::newRow("CardId") << "CardId" << Reset << "";
    QTest::newRow("IsValid") << "IsValid" << afterCardId << "";
    // btnPrazni is on because CanEmpty was asked before the failing step; what was enabled by then
    // is not taken back.
    QTest::newRow("CanReverse") << "CanReverse" << beforeReversal << "btnPrazni";
    // The last call of the reading: all labels are complete and just CheckBox3 stays disabled.
    QTest::newRow("CanExitAccount2") << "CanExitAccount2" << FullLabels << "btnPrazni Button7 Button8 CheckBox2";
}

void TestCardReading::encoderFailureStopsReadingAtItsStep()
{
    QFETCH(QString, member);
    QFETCH(QStringList, labels);
    QFETCH(QString, enabled);
    IssuingFixture fixture;
    fixture.encoder->card() = fullCard();
    namedChild<QComboBox>(*fixture.window, "ComboBox1")->setCurrentIndex(1);
    fixture.encoder->failNext(member, QStringLiteral("Card removed"));

    namedChild<QPushButton>(*fixture.window, "btnBeri")->click();

    const QStringList expected = fixture.withHandle(FullReading);
    // Finds the first call of the member, as failNext hits the first one. The added "(" keeps
    // CanExit from matching CanExitAccount2. The member has to occur in FullReading, since the
    // loop has no other end.
    qsizetype failing = 0;
    while (!expected.at(failing).startsWith(member + QLatin1Char('(')))
        ++failing;
    // The failing call itself is recorded, hence the + 1: IsValid stands at index 4, so five calls
    // are expected and nothing after them.
    QCOMPARE(fixture.encoder->calls(), expected.mid(0, failing + 1));
    // The box shows the encoder's description with a full stop added.
    QCOMPARE(fixture.dialogs.errors(), QStringList{"Card removed."});
    QCOMPARE(reviewLabels(*fixture.window), labels);
    QCOMPARE(enabledControls(*fixture.window), enabled);
}

void TestCardReading::failedReadCardResetsLabelsAndKeepsPreviousCard()
{
    TestDatabase db(QStringLiteral("sqlite"));
    IssuingFixture fixture;
    fixture.logOn(db);
    // The stored row has 8 tokens and the card has 30, so the 30 expected in eDuvodi2 below must
    // come from the card. Dates, name and their display format come from this row.
    NcardRows::seed(db, {QStringLiteral("4242|2025-02-01|2025-02-28|8|12|34|Ana Novak")});
    TForm_Main &form = *fixture.window;
    fixture.encoder->card() = fullCard();
    namedChild<QPushButton>(form, "btnBeri")->click();
    // A different number, so that taking over the failed card would show up in the state checks.
    fixture.encoder->card().CardId = 77;
    fixture.encoder->setResult(QStringLiteral("ReadCard"), 1);
    // Drops the first reading's calls, leaving the second click's alone in the list.
    fixture.encoder->clearCalls();

    namedChild<QPushButton>(form, "btnBeri")->click();

    // After a non-zero result no property is asked at all. The 2 is the level when the combo box
    // is left alone.
    QCOMPARE(fixture.encoder->calls(), fixture.withHandle({"ReadCard(H,2)"}));
    QCOMPARE(reviewLabels(form), Reset);
    // The reset disables the other controls, but btnPrazni stays as the first reading left it.
    QCOMPARE(enabledControls(form), QStringLiteral("btnPrazni"));
    // The labels are reset, but these edit fields keep the data of the card read before.
    QCOMPARE(
        QStringList({namedChild<QLineEdit>(form, "eDatumod2")->text(), namedChild<QLineEdit>(form, "eDatumDo2")->text(),
            namedChild<QLineEdit>(form, "eIme2")->text(), namedChild<QLineEdit>(form, "eDuvodi2")->text()}),
        QStringList({"01.02.2025", "28.02.2025", "Ana Novak", "30"}));
    QCOMPARE(fixture.window->state().StevilkaKartice, 4242);
    // 130 - 100 = 30, still from the first reading.
    QCOMPARE(fixture.window->state().ZetonovNaKartici, 30);
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), "a card that cannot be read is silent");
}

void TestCardReading::emptyButtonStaysEnabledWhileOthersFollowTheCard()
{
    IssuingFixture fixture;
    TForm_Main &form = *fixture.window;
    fixture.encoder->card() = fullCard();
    namedChild<QPushButton>(form, "btnBeri")->click();
    QCOMPARE(enabledControls(form), QStringLiteral("btnPrazni Button7 Button8 CheckBox2 CheckBox3"));

    // This card does not set CanEmpty, and on a new form it would leave btnPrazni disabled, as the
    // plain card row shows. Here the button was enabled earlier and a reading does not disable it
    // again.
    fixture.encoder->card() = plainCard();
    namedChild<QPushButton>(form, "btnBeri")->click();
    QCOMPARE(enabledControls(form), QStringLiteral("btnPrazni"));

    // A failed reading with another non-zero code gives the same outcome as a plain card.
    fixture.encoder->setResult(QStringLiteral("ReadCard"), 3);
    namedChild<QPushButton>(form, "btnBeri")->click();
    QCOMPARE(enabledControls(form), QStringLiteral("btnPrazni"));
}

void TestCardReading::cardClicksDuringReadingPausesAreDropped_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("queued");

    // Six rows: both ways to start a reading, each with three possible clicks in between,
    // including a second click on the same button.
    for (const char *reading : {"btnBeri", "btnIzdaja"})
        for (const char *queued : {"btnBeri", "btnIzdaja", "btnPrazni"})
            QTest::newRow(qPrintable(QStringLiteral("%1 then %2").arg(reading, queued))) << reading << queued;
}

// The queued click is delivered at the reading's first pause; one left pending would run when the test
// processes events afterwards, and show as a second ReadCard or an EmptyCard.
void TestCardReading::cardClicksDuringReadingPausesAreDropped()
{
    QFETCH(QString, reading);
    QFETCH(QString, queued);
    TestDatabase db(QStringLiteral("sqlite"));
    IssuingFixture fixture;
    fixture.logOn(db);
    TForm_Main &form = *fixture.window;
    fixture.encoder->card() = plainCard();
    // The issue then ends silently: no dates to convert, and a failed issue at level 2.
    namedChild<QLineEdit>(form, "eDuvodi")->clear();
    fixture.encoder->setResult(QStringLiteral("IssueCard"), 1);
    // A plain card does not enable this button, and click() on a disabled button does nothing, so
    // the queued click would be lost for the wrong reason.
    namedChild<QPushButton>(form, "btnPrazni")->setEnabled(true);

    // Queued before the reading starts: the click waits in the event queue and is delivered when
    // the reading lets events through.
    QVERIFY(QMetaObject::invokeMethod(fixture.window->findChild<QPushButton *>(queued), "click", Qt::QueuedConnection));
    fixture.window->findChild<QPushButton *>(reading)->click();
    // Delivers whatever is still waiting, so a click that was postponed instead of dropped has its
    // effect before the comparison.
    QCoreApplication::processEvents();

    // Issuing makes one EmptyCard call of its own after its read, so that one is expected; a
    // queued btnPrazni that got through would add another.
    const QStringList issue = reading == QLatin1String("btnIzdaja") ? QStringList{"EmptyCard(H,2)"} : QStringList{};
    // Limited to the two members that a stray click would repeat; the property reads between them
    // do not matter here.
    QCOMPARE(
        fixture.encoder->calls({"ReadCard", "EmptyCard"}), fixture.withHandle(QStringList{"ReadCard(H,2)"} + issue));
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), qPrintable(fixture.dialogs.transcript()));
}

KIV_APPLICATION_TEST_MAIN(TestCardReading)
#include "TestCardReading.moc"
