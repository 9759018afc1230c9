/*
 * Tests the application layer: titles, command-line parameters, window icon, button translations,
 * exception boxes and the event loop's end. main builds one Application from a fixed argument list
 * and hands the real command line to QTest::qExec, so the tests know what the application was
 * started with. That object and its settings are shared by the whole run, so a test that changes
 * the loaded translation has to put it back. Where an error box is expected, a RecordingDialogs
 * object has to exist before the call that raises it, and the test then compares what was
 * recorded.
 */
#include "RecordingDialogs.h"
#include "platform/Application.h"
#include "platform/ApplicationTitle.h"
#include "platform/EConvertError.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace {

// Turns a posted QEvent::User into an exception thrown out of event delivery; other events keep
// QObject's handling, so the object behaves normally otherwise.
class ThrowingObject : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw EConvertError(QStringLiteral("Raised from an event"));
        return QObject::event(event);
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void titleForKeepsNameUpToFirstFullStop_data();
    void titleForKeepsNameUpToFirstFullStop();
    void titleIsTheRunningExecutables();
    void parametersAreTheCommandLineAsGivenAndQtDoesNotActOnThem();
    void windowIconIsSet();
    void standardButtonsSpeakTheLocalesLanguage_data();
    void standardButtonsSpeakTheLocalesLanguage();

    void errorBoxTextAddsFullStopAfterLaterCharacters_data();
    void errorBoxTextAddsFullStopAfterLaterCharacters();
    void showExceptionShowsTheMessageInTheErrorBox_data();
    void showExceptionShowsTheMessageInTheErrorBox();
    void exceptionEscapingAnEventIsReportedAndLoopGoesOn();

    void activatedWhenTheMainWindowIsShown();
    void terminateEndsTheLoopAfterTheHandlerReturns();
};

// The rule behind the rows: take the file name, cut it at the first full stop, keep the first
// character as it is and lower the rest. KivDuvodi.bin becomes KivDuvodi and then Kivduvodi, while
// my.prog.exe gives "my", so a small first letter is not raised.
void TestApplication::titleForKeepsNameUpToFirstFullStop_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("upper case") << "/x/KIV_DUVODI"
                                << "Kiv_duvodi";
    QTest::newRow("several full stops") << "/x/my.prog.exe"
                                        << "my";
    QTest::newRow("first letter kept") << "/x/ABC"
                                       << "Abc";
    QTest::newRow("mixed case with extension") << "/opt/kiv/KivDuvodi.bin"
                                               << "Kivduvodi";
    QTest::newRow("non-Latin letters") << "/x/ČASOVNIK"
                                       << "Časovnik";
    // The search for a full stop must begin after the last slash; over the whole path it would cut
    // inside "x.y" and lose PROG.
    QTest::newRow("full stop in the folder") << "/x.y/PROG"
                                             << "Prog";
    // The cut falls at the first character, so nothing is left and the title is empty.
    QTest::newRow("starts with a full stop") << "/x/.hidden"
                                             << "";
}

void TestApplication::titleForKeepsNameUpToFirstFullStop()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle::of(path), title);
}

void TestApplication::titleIsTheRunningExecutables()
{
    QCOMPARE(ApplicationTitle::current(), QStringLiteral("Testapplication"));
}

void TestApplication::parametersAreTheCommandLineAsGivenAndQtDoesNotActOnThem()
{
    // The program name is left out and the other eight arguments from main come back in order,
    // with the blank inside "two words" and the non-Latin letters intact.
    QCOMPARE(Application::parameters(),
        QStringList({"5", "two words", "-reverse", "-style", "windows", "-platform", "minimal", "čšž"}));
    QVERIFY2(!QGuiApplication::isRightToLeft(), "-reverse among the parameters must not mirror the layout");
    QVERIFY2(QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0,
        "-style among the parameters must not choose the style");
    // Had Qt read "-platform minimal" from the list, the name would be "minimal". The test
    // therefore needs the run to select the offscreen platform by some means other than these
    // arguments.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void TestApplication::windowIconIsSet()
{
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    // Comparing the whole list also fails when a further size is added to the icon, not just when
    // 32 by 32 is lost.
    QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(32, 32)}));
}

// The column "translated" is the expected return value of loadQtTranslations. Where it is false,
// the button is expected to keep Qt's English source text.
void TestApplication::standardButtonsSpeakTheLocalesLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("German") << "de_DE" << true << "Abbrechen";
    QTest::newRow("Czech") << "cs_CZ" << true << QString::fromUtf8("Zrušit");
    QTest::newRow("Hungarian") << "hu_HU" << true << QString::fromUtf8("Mégse");
    QTest::newRow("Slovenian, which Qt has no translation for") << "sl_SI" << false << "Cancel";
    QTest::newRow("C") << "C" << false << "Cancel";
}

void TestApplication::standardButtonsSpeakTheLocalesLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    QFETCH(QString, cancel);

    QCOMPARE(Application::loadQtTranslations(QLocale(locale)), translated);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The text is copied before the language is reset, so the comparison does not depend on
    // whether an existing box is translated again.
    const QString shown = buttons.button(QDialogButtonBox::Cancel)->text();
    // The reset comes before the comparisons because a failing QCOMPARE returns at once and would
    // leave the row's language loaded for later tests.
    Application::loadQtTranslations(QLocale::c());

    QCOMPARE(shown, cancel);
    // A newly built box shows that loading the C locale also removed the earlier translation.
    QCOMPARE(
        QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// A full stop is added when the last character sorts after it. The full stop is U+002E, so "/"
// (U+002F), digits, ":" and letters get one, while blank, "!", ")", "," and "-" lie below it and
// the text stays as it is. A closing full stop is not doubled.
void TestApplication::errorBoxTextAddsFullStopAfterLaterCharacters_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("letter") << "Not logged on"
                            << "Not logged on.";
    QTest::newRow("digit") << "Code 7"
                           << "Code 7.";
    QTest::newRow("quote") << "'x' is not a valid date"
                           << "'x' is not a valid date.";
    QTest::newRow("slash sorts after full stop") << "a/"
                                                 << "a/.";
    QTest::newRow("colon sorts after full stop") << "Napaka:"
                                                 << "Napaka:.";
    QTest::newRow("non-Latin letter") << "Napaka č"
                                      << "Napaka č.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark") << "Napaka pri izdaji!"
                                      << "Napaka pri izdaji!";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("closing parenthesis") << "(a)"
                                         << "(a)";
    QTest::newRow("blank") << "a "
                           << "a ";
    // There is no last character to compare, so the text must stay empty and not become a lone
    // full stop.
    QTest::newRow("empty") << ""
                           << "";
}

void TestApplication::errorBoxTextAddsFullStopAfterLaterCharacters()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(Application::errorBoxText(message), text);
}

// Both exception types are thrown without a closing full stop and expected with one, which shows
// that each goes through the same rule as errorBoxText.
void TestApplication::showExceptionShowsTheMessageInTheErrorBox_data()
{
    QTest::addColumn<bool>("ownException");
    QTest::addColumn<QString>("text");

    QTest::newRow("program's exception") << true << "Številka 'x' ni veljavna.";
    QTest::newRow("standard exception") << false << "Out of range.";
}

void TestApplication::showExceptionShowsTheMessageInTheErrorBox()
{
    QFETCH(bool, ownException);
    QFETCH(QString, text);
    RecordingDialogs dialogs;

    if (ownException)
        Application::showException(EConvertError(QStringLiteral("Številka 'x' ni veljavna")));
    else
        Application::showException(std::out_of_range("Out of range"));

    // The count is checked first because the following lines index the list; a failing QCOMPARE
    // leaves the function before they run.
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes()[0].kind, RecordingDialogs::Kind::Error);
    QCOMPARE(dialogs.boxes()[0].caption, QStringLiteral("Testapplication"));
    QCOMPARE(dialogs.boxes()[0].text, text);
}

void TestApplication::exceptionEscapingAnEventIsReportedAndLoopGoesOn()
{
    RecordingDialogs dialogs;
    ThrowingObject target;
    bool nextHandlerRan = false;

    // postEvent takes ownership of the event, so it has to come from the heap. Nothing is
    // delivered yet: that happens when QTRY_VERIFY2 spins the loop. No try block stands here, so
    // the exception has to be caught during delivery.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QTimer::singleShot(0, this, [&] { nextHandlerRan = true; });
    QTRY_VERIFY2(nextHandlerRan, "the loop must go on after an exception escaped an event");

    // Comparing the whole list demands exactly one report, and the text has gained its full stop.
    QCOMPARE(dialogs.errors(), QStringList({QStringLiteral("Raised from an event.")}));
}

void TestApplication::activatedWhenTheMainWindowIsShown()
{
    // The spy is connected before the window is shown, so a signal sent during show() is counted
    // too. One or more is accepted because activation may be reported repeatedly.
    QSignalSpy spy(Application::instance(), &Application::activated);
    QWidget window;
    window.show();
    QTRY_VERIFY2(spy.count() >= 1, "showing the main window must activate the application");
}

void TestApplication::terminateEndsTheLoopAfterTheHandlerReturns()
{
    bool handlerFinished = false;
    // The handler is queued now but runs inside exec() below, so terminate() is called while the
    // loop is running. Processing messages after it must not stop the handler from reaching its
    // last line.
    QTimer::singleShot(0, this, [&] {
        Application::terminate();
        Application::processMessages();
        handlerFinished = true;
    });
    // Only a broken terminate() lets this fire; it keeps the test from hanging.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    // Exit code 1 differs from the 0 expected of exec(), so a loop that had to be stopped after
    // ten seconds shows up as a failed comparison.
    connect(&safetyNet, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    safetyNet.start(10000);

    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY2(handlerFinished, "the handler that terminates runs to its end");
}

int main(int argc, char **argv)
{
    // Parameters that Qt would take for its own options.
    static char programName[] = "TestApplication";
    static char count[] = "5";
    static char words[] = "two words";
    static char reverse[] = "-reverse";
    static char style[] = "-style";
    static char styleName[] = "windows";
    static char platform[] = "-platform";
    static char platformName[] = "minimal";
    static char letters[] = "čšž";
    static char *applicationArguments[]
        = {programName, count, words, reverse, style, styleName, platform, platformName, letters, nullptr};
    // Nine counts the program name and eight parameters, not the closing null pointer. Qt's
    // application classes take the count by reference and need it and the strings for as long as
    // they live, hence the static storage.
    static int applicationArgumentCount = 9;
    Application app(applicationArgumentCount, applicationArguments);
    TestApplication test;
    // Test options on the real command line, such as the name of a single test function, still
    // reach Qt Test, although the application sees the fixed list.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestApplication.moc"
