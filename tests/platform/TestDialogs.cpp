/*
 * Checks the message, error and logon dialogs in two ways. While a RecordingDialogs object is in
 * place, calls end up there and are compared as recorded, and logons are answered from a script.
 * Without one, a real QMessageBox blocks the caller, so answerNextBox has to be queued first: its
 * timer fires inside the box's own event loop, copies the properties into a ShownBox and closes
 * the box. The test compares that copy once the call has returned.
 */
#include "ApplicationTestMain.h"
#include "RecordingDialogs.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Holds copies taken while the box is open, since the comparisons run after it has closed. "found"
// stays false if no visible box was met.
struct ShownBox
{
    bool found = false;
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons standardButtons;
    qsizetype buttonCount = 0;
    bool modal = false;
    QPoint centre;
};

// Reads the message box that is about to be shown and closes it with its OK button.
void answerNextBox(ShownBox &shown, int attemptsLeft = 100)
{
    // The timer cannot fire before an event loop runs, which is normally the one of the box
    // itself. "shown" is captured by reference, so the caller's object must outlive the pending
    // timers.
    QTimer::singleShot(0, [&shown, attemptsLeft] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The cast gives null for other kinds of window, such as the plain QWidget of the
            // centring test, and these are skipped.
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            shown.found = true;
            shown.title = box->windowTitle();
            shown.text = box->text();
            shown.textFormat = box->textFormat();
            shown.icon = box->icon();
            shown.standardButtons = box->standardButtons();
            shown.buttonCount = box->buttons().size();
            shown.modal = box->isModal();
            shown.centre = box->frameGeometry().center();
            // Without an OK button the box is closed directly; otherwise the call that opened it
            // would never return and the test would hang.
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->done(0);
            return;
        }
        // The box may not be visible yet on the first pass, so the search is queued again. The
        // default of 100 allows 101 looks in all and then gives up.
        if (attemptsLeft > 0)
            answerNextBox(shown, attemptsLeft - 1);
    });
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void seamReceivesBoxesWithTitleAndRawText();
    void realBoxShowsTextWithLineBreaks_data();
    void realBoxShowsTextWithLineBreaks();
    void realMessageBoxIsCentredOnTheScreen();
    void logonIsAnsweredFromTheScript();
};

void TestDialogs::seamReceivesBoxesWithTitleAndRawText()
{
    RecordingDialogs dialogs;
    Dialogs::showMessage(QStringLiteral("Line 1\rLine 2"));
    Dialogs::showError(QStringLiteral("Not logged on."));

    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.boxes()[0].kind, RecordingDialogs::Kind::Message);
    QCOMPARE(dialogs.boxes()[0].caption, QStringLiteral("Testdialogs"));
    // The carriage return arrives unchanged here; turning it into a line feed is expected only of
    // the real box, in the rows further down.
    QCOMPARE(dialogs.boxes()[0].text, QStringLiteral("Line 1\rLine 2"));
    QCOMPARE(dialogs.boxes()[1].kind, RecordingDialogs::Kind::Error);
    QCOMPARE(dialogs.boxes()[1].caption, QStringLiteral("Testdialogs"));
    QCOMPARE(dialogs.boxes()[1].text, QStringLiteral("Not logged on."));
}

void TestDialogs::realBoxShowsTextWithLineBreaks_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("carriage return") << false << "KIV_DUVODI  SteviloZetonov\rUser"
                                     << "KIV_DUVODI  SteviloZetonov\nUser";
    QTest::newRow("two carriage returns") << false << "a\r\rb"
                                          << "a\n\nb";
    // The pair counts as one line break. Replacing each carriage return by itself would give two
    // line feeds here, as it rightly does for "\r\r".
    QTest::newRow("carriage return and line feed") << false << "a\r\nb"
                                                   << "a\nb";
    // The tags and the ampersand must appear as typed, which is why the test also demands the
    // plain text format.
    QTest::newRow("markup stays text") << false << "<b>5</b> & 6"
                                       << "<b>5</b> & 6";
    QTest::newRow("error") << true << "'x' is not a valid date."
                           << "'x' is not a valid date.";
}

void TestDialogs::realBoxShowsTextWithLineBreaks()
{
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    ShownBox box;
    // Has to come before the call that shows the box, because that call does not return until the
    // box is closed.
    answerNextBox(box);
    if (error)
        Dialogs::showError(text);
    else
        Dialogs::showMessage(text);

    QVERIFY2(box.found, "a real message box must be shown when no seam is set");
    QCOMPARE(box.title, QStringLiteral("Testdialogs"));
    QCOMPARE(box.text, shown);
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QVERIFY2(box.modal, "the box is modal");
}

void TestDialogs::realMessageBoxIsCentredOnTheScreen()
{
    // A window that is active would draw a parentless box over itself.
    QWidget window;
    // The window's centre lies near (100, 75), well away from the centre of an ordinary screen, so
    // a box placed over the window would miss the tolerance below.
    window.setGeometry(0, 0, 200, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    ShownBox box;
    answerNextBox(box);
    Dialogs::showMessage(QStringLiteral("Centred"));

    QVERIFY(box.found);
    const QPoint offset = box.centre - QGuiApplication::primaryScreen()->availableGeometry().center();
    // manhattanLength() adds both distances, so an offset of 2 and 2 passes while 3 and 2 fails.
    // The small allowance covers rounding when sizes are halved.
    QVERIFY2(offset.manhattanLength() <= 4,
        qPrintable(QStringLiteral("the box must be centred on the screen, not on the window; it is off by %1, %2")
                       .arg(offset.x())
                       .arg(offset.y())));
}

void TestDialogs::logonIsAnsweredFromTheScript()
{
    RecordingDialogs dialogs;
    // Scripted answers are used up in the order they were added: the first logon gets OK with
    // these fields, the second gets Cancel.
    dialogs.answerLogonOk({QStringLiteral("kiv"), QStringLiteral("secret"), QStringLiteral("kiv.db")});
    dialogs.answerLogonCancel();

    // The fields serve as input and output: "start" is what the dialog opens with, and OK
    // overwrites it with the scripted values.
    LogonFields fields{QStringLiteral("start"), QString(), QString()};
    QVERIFY2(Dialogs::showLogon(fields), "OK answers true");
    QCOMPARE(fields.username, QStringLiteral("kiv"));
    QCOMPARE(fields.password, QStringLiteral("secret"));
    QCOMPARE(fields.database, QStringLiteral("kiv.db"));

    QVERIFY2(!Dialogs::showLogon(fields), "Cancel answers false");
    // Cancel must leave the caller's fields alone, so the name from the first logon is still
    // there.
    QCOMPARE(fields.username, QStringLiteral("kiv"));
    QVERIFY2(!Dialogs::showLogon(fields), "a logon without a scripted answer is cancelled");

    // Cancelled logons are recorded too, including the one that had no answer left, which makes
    // three.
    QCOMPARE(dialogs.boxes().size(), 3);
    QCOMPARE(dialogs.boxes()[2].kind, RecordingDialogs::Kind::Logon);
    QCOMPARE(dialogs.logonsShown().size(), 3);
    // The recorded fields are those each dialog opened with, not its answer: "start" for the
    // first, then "kiv", which the first answer had put into the fields.
    QCOMPARE(dialogs.logonsShown()[0].username, QStringLiteral("start"));
    QCOMPARE(dialogs.logonsShown()[1].username, QStringLiteral("kiv"));
}

KIV_APPLICATION_TEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
