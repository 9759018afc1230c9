/*
 * Checks that guarded stops an exception of whatever type at the edge of a handler and turns it
 * into one recorded error box, after which the program carries on. RecordingDialogs must exist
 * before the guarded call, since it collects the boxes that the checks read afterwards. The first
 * tests call guarded directly, and the last one lets the event loop call it from timers.
 */
#include "ApplicationTestMain.h"
#include "RecordingDialogs.h"
#include "platform/EConvertError.h"
#include "platform/HandlerGuard.h"

#include <QTest>
#include <QTimer>

class TestHandlerGuard : public QObject
{
    Q_OBJECT

private slots:
    void escapingExceptionShowsOneErrorBoxAndCodeAfterRuns_data();
    void escapingExceptionShowsOneErrorBoxAndCodeAfterRuns();
    void handlerThatReturnsShowsNothing();
    void guardedTimerHandlerLetsTheLoopGoOn();
};

void TestHandlerGuard::escapingExceptionShowsOneErrorBoxAndCodeAfterRuns_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("text");

    // The thrown texts have no full stop at the end; the box adds it, so the expected texts differ
    // from them by that one character.
    QTest::newRow("program's exception") << 0 << "'x' is not a valid integer value.";
    QTest::newRow("standard exception") << 1 << "Out of range.";
    QTest::newRow("anything else") << 2 << "Unknown error.";
}

void TestHandlerGuard::escapingExceptionShowsOneErrorBoxAndCodeAfterRuns()
{
    QFETCH(int, thrown);
    QFETCH(QString, text);
    RecordingDialogs dialogs;
    bool restOfHandlerRan = false;
    bool codeAfterGuardRan = false;

    guarded([&] {
        if (thrown == 0)
            throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
        if (thrown == 1)
            throw std::out_of_range("Out of range");
        if (thrown == 2)
            throw 42;
        restOfHandlerRan = true;
    });
    codeAfterGuardRan = true;

    QVERIFY2(!restOfHandlerRan, "the exception ends the handler");
    QVERIFY2(codeAfterGuardRan, "the program goes on after the guard");
    QCOMPARE(dialogs.errors(), QStringList({text}));
    QCOMPARE(dialogs.boxes().size(), 1);
}

void TestHandlerGuard::handlerThatReturnsShowsNothing()
{
    RecordingDialogs dialogs;
    bool ran = false;
    guarded([&] { ran = true; });
    QVERIFY(ran);
    QVERIFY2(dialogs.boxes().isEmpty(), qPrintable(dialogs.transcript()));
}

void TestHandlerGuard::guardedTimerHandlerLetsTheLoopGoOn()
{
    RecordingDialogs dialogs;
    bool nextHandlerRan = false;
    // The failing handler is queued first, so the second runs only if the loop survived it. The
    // guard sits inside each handler because Qt does not support exceptions that travel out
    // through its event loop.
    QTimer::singleShot(0, this, [] { guarded([] { throw EConvertError(QStringLiteral("Not logged on")); }); });
    QTimer::singleShot(0, this, [&] { guarded([&] { nextHandlerRan = true; }); });

    QTRY_VERIFY2(nextHandlerRan, "the next message is handled after a handler failed");
    QCOMPARE(dialogs.errors(), QStringList({QStringLiteral("Not logged on.")}));
}

KIV_APPLICATION_TEST_MAIN(TestHandlerGuard)
#include "TestHandlerGuard.moc"
