/*
 * Checks what the encoder buttons send to the encoder and what state they leave the window in. A
 * fake encoder records its calls and can be told to fail, while recorded dialogs stand in for the
 * boxes. Two small subclasses look at the window in the middle of an operation, during the login
 * call and just before an error box, because the final state alone would not show the order of
 * steps. The other tests click a button and compare the list of calls with the expected one, in
 * which H stands for the window handle.
 */
#include "ApplicationTestMain.h"
#include "IssuingFixture.h"
#include "NamedChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace {

// The enabled states of "Login", the issue button and "Izprazni", as "111".
QString loginButtonStates(const TForm_Main &form)
{
    QString states;
    for (const char *name : {"btnLogin", "btnIzdaja", "btnPrazni"})
        states += namedChild<QPushButton>(form, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

// Runs a probe while the login call is running.
class LoginProbeEncoder : public FakeEncoder
{
public:
    void Login(ParentWindow parentWindow) override
    {
        // The probe runs before the base call, which may throw, so the states are taken even when
        // the login is set to fail. Calling an empty std::function would throw, hence the check.
        if (onLogin)
            onLogin();
        FakeEncoder::Login(parentWindow);
    }

    std::function<void()> onLogin;
};

// Records as RecordingDialogs does and runs a probe when an error box is shown.
class ErrorProbeDialogs : public RecordingDialogs
{
public:
    void error(const QString &caption, const QString &text) override
    {
        // At this point the handler has asked for the box and nothing after it has run, so the
        // probe sees what the operator would see behind the box.
        if (onError)
            onError();
        RecordingDialogs::error(caption, text);
    }

    std::function<void()> onError;
};

// Everything the review tab shows: texts, check and enabled states.
QStringList reviewTab(const TForm_Main &form)
{
    // Each entry starts with the object name, so a failed comparison points to the control that
    // changed. The search goes through all levels below the tab, and a control inside a disabled
    // parent counts as disabled.
    const QWidget *tab = namedChild<QWidget>(form, "TabSheet2");
    QStringList state;
    for (const QLabel *label : tab->findChildren<QLabel *>())
        state << label->objectName() + '=' + label->text();
    for (const QLineEdit *edit : tab->findChildren<QLineEdit *>())
        state << edit->objectName() + '=' + edit->text();
    for (const QWidget *control : tab->findChildren<QWidget *>())
        state << control->objectName() + (control->isEnabled() ? "+" : "-");
    for (const QCheckBox *box : tab->findChildren<QCheckBox *>())
        state << box->objectName() + (box->isChecked() ? "[x]" : "[ ]");
    return state;
}

} // namespace

class TestEncoderButtons : public QObject
{
    Q_OBJECT

private slots:
    void loginEnablesButtonsBeforeAnyErrorShows_data();
    void loginEnablesButtonsBeforeAnyErrorShows();
    void buttonsPassHandleLevelAndOptionsAtEachClick_data();
    void buttonsPassHandleLevelAndOptionsAtEachClick();
    void exitFailureSkipsTheRest_data();
    void exitFailureSkipsTheRest();
};

void TestEncoderButtons::loginEnablesButtonsBeforeAnyErrorShows_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("login returns") << QString() << QStringList{};
    // The failure text has no full stop, but the box shows one, so the expected text differs from
    // the one given to the encoder.
    QTest::newRow("login fails") << QStringLiteral("Encoder busy") << QStringList{"Encoder busy."};
}

// A fresh window: "Izprazni" is disabled, and no card has been read.
void TestEncoderButtons::loginEnablesButtonsBeforeAnyErrorShows()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, errors);
    auto probe = std::make_unique<LoginProbeEncoder>();
    // The plain pointer has to be taken before the move empties "probe". It serves to set the
    // login probe and the failure while the fixture holds the encoder.
    LoginProbeEncoder *encoder = probe.get();
    IssuingFixture fixture(std::move(probe));
    // Made after the fixture, which brings its own recorder. The error boxes of this test are read
    // from here.
    ErrorProbeDialogs dialogs;
    TForm_Main &form = *fixture.window;
    QString duringLogin;
    QString whileErrorShows;
    encoder->onLogin = [&] { duringLogin = loginButtonStates(form); };
    dialogs.onError = [&] { whileErrorShows = loginButtonStates(form); };
    if (!failure.isEmpty())
        encoder->failNext(QStringLiteral("Login"), failure);
    QCOMPARE(loginButtonStates(form), QStringLiteral("110"));

    namedChild<QPushButton>(form, "btnLogin")->click();

    // From "110" to "010": the issue button stays enabled during the call, and "Izprazni" is still
    // disabled as at the start.
    QVERIFY2(duringLogin == QLatin1String("010"), "only \"Login\" is disabled while its call runs");
    QCOMPARE(fixture.encoder->calls(), fixture.withHandle({"Login(H)"}));
    // The same for both table rows: a failed login enables all three buttons too.
    QCOMPARE(loginButtonStates(form), QStringLiteral("111"));
    QCOMPARE(dialogs.errors(), errors);
    if (!failure.isEmpty())
        QVERIFY2(whileErrorShows == QLatin1String("111"), "the three buttons are enabled before the error box shows");
}

// Each list covers two clicks: the first with level 2, which the window has at the start, the
// second with level 0.
void TestEncoderButtons::buttonsPassHandleLevelAndOptionsAtEachClick_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tickTokenCharge");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("SystemSetup: handle alone") << "Button1" << false << QStringList{"SystemSetup(H)", "SystemSetup(H)"};
    QTest::newRow("RefreshTables: nothing") << "Button3" << false << QStringList{"RefreshTables()", "RefreshTables()"};
    QTest::newRow("Izprazni: handle and level")
        << "btnPrazni" << false << QStringList{"EmptyCard(H,2)", "EmptyCard(H,0)"};
    QTest::newRow("Reversal: handle and level")
        << "Button7" << false << QStringList{"ReverseCard(H,2)", "ReverseCard(H,0)"};
    // Both options are written again before each exit, so a value from an earlier exit cannot
    // linger.
    QTest::newRow("Exit: both options false before every exit")
        << "Button8" << false
        << QStringList{"setExitTokenCharge(0)", "setExitAccount2(0)", "ExitCard(H,2)", "setExitTokenCharge(0)",
               "setExitAccount2(0)", "ExitCard(H,0)"};
    // CheckBox2 governs the token charge alone, so the second option stays 0. A ticked box is
    // passed as -1, an unticked one as 0.
    QTest::newRow("Exit: each option from its own box")
        << "Button8" << true
        << QStringList{"setExitTokenCharge(-1)", "setExitAccount2(0)", "ExitCard(H,2)", "setExitTokenCharge(-1)",
               "setExitAccount2(0)", "ExitCard(H,0)"};
}

// Two clicks with the level changed between them, after a reading that allowed every operation; every
// result is non-zero, and nothing of it shows.
void TestEncoderButtons::buttonsPassHandleLevelAndOptionsAtEachClick()
{
    QFETCH(QString, button);
    QFETCH(bool, tickTokenCharge);
    QFETCH(QStringList, calls);
    IssuingFixture fixture;
    TForm_Main &form = *fixture.window;
    FakeCardState &card = fixture.encoder->card();
    card.CardId = 4242;
    card.CardTokens = 105;
    // The reading must allow all three operations, because click() does nothing on a disabled
    // button.
    card.CanEmpty = card.CanReverse = card.CanExit = WordTrue;
    namedChild<QPushButton>(form, "btnBeri")->click();
    for (const char *method : {"SystemSetup", "EmptyCard", "ReverseCard", "ExitCard"})
        fixture.encoder->setResult(QLatin1String(method), 7);
    namedChild<QCheckBox>(form, "CheckBox2")->setChecked(tickTokenCharge);
    // Drops the calls made by the reading, so the list holds the two clicks alone. The tab is
    // recorded after the reading and the tick, so neither counts as a change.
    fixture.encoder->clearCalls();
    const QStringList review = reviewTab(form);
    QPushButton *clicked = fixture.window->findChild<QPushButton *>(button);

    clicked->click();
    // Changed between the clicks to show that the level is taken at the click and not kept from an
    // earlier one.
    namedChild<QComboBox>(form, "ComboBox1")->setCurrentIndex(0);
    clicked->click();

    QCOMPARE(fixture.encoder->calls(), fixture.withHandle(calls));
    QVERIFY2(fixture.dialogs.boxes().isEmpty(), qPrintable(fixture.dialogs.transcript()));
    QCOMPARE(reviewTab(form), review);
}

// Options and exit go out in a fixed order, and the first failure stops the rest. The failing call
// itself is in the list, as the fake records it before it fails.
void TestEncoderButtons::exitFailureSkipsTheRest_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("ExitTokenCharge") << "setExitTokenCharge" << QStringList{"setExitTokenCharge(0)"};
    QTest::newRow("ExitAccount2") << "setExitAccount2" << QStringList{"setExitTokenCharge(0)", "setExitAccount2(0)"};
    QTest::newRow("ExitCard") << "ExitCard"
                              << QStringList{"setExitTokenCharge(0)", "setExitAccount2(0)", "ExitCard(H,2)"};
}

void TestEncoderButtons::exitFailureSkipsTheRest()
{
    QFETCH(QString, member);
    QFETCH(QStringList, calls);
    IssuingFixture fixture;
    TForm_Main &form = *fixture.window;
    // Enabled by hand because no card has been read in this test, and a click on a disabled button
    // would send no call.
    namedChild<QPushButton>(form, "Button8")->setEnabled(true);
    fixture.encoder->failNext(member, QStringLiteral("No card"));

    namedChild<QPushButton>(form, "Button8")->click();

    QCOMPARE(fixture.encoder->calls(), fixture.withHandle(calls));
    QCOMPARE(fixture.dialogs.errors(), QStringList{"No card."});
    QVERIFY2(namedChild<QPushButton>(form, "Button8")->isEnabled(), "a failed exit leaves \"Exit\" enabled");
}

KIV_APPLICATION_TEST_MAIN(TestEncoderButtons)
#include "TestEncoderButtons.moc"
