/*
 * Checks how TOracleLogon::Execute brings a session to a connection, when it asks the user and
 * when it gives up. A test takes a database, derives accepted and refused logon texts for it,
 * queues the answers a user would give, fills in the session and runs Execute. It then reads back
 * which boxes were shown, in which order and with what texts, and whether the session is
 * connected. The answers must be queued before Execute runs, since the dialogs come up inside that
 * call.
 */
#include "RecordingDialogs.h"
#include "ScopedEnvironment.h"
#include "TestDatabase.h"
#include "platform/oracle/EOracleError.h"
#include "platform/oracle/TOracleLogon.h"
#include "platform/oracle/TOracleSession.h"

#include <QtTest>

namespace {

// Logon texts the backend accepts, texts it refuses, and what its refusal says.
struct Credentials
{
    LogonFields good;
    LogonFields bad;
    QString refusal;
};

// What counts as a refusal depends on the backend. The SQLite branch keeps user and password and
// spoils the file name: for /tmp/a.db the bad database is /tmp/a.db.missing, and the refusal names
// that path. Any other backend keeps the database and spoils the password, so the refusal is the
// PostgreSQL server's own sentence with the user name in it. If either message is reworded, the
// text here must follow, because the refusal test searches for it literally.
Credentials credentialsFor(const TestDatabase &db)
{
    if (db.backend() == QLatin1String("sqlite")) {
        const QString missing = db.logonDatabase() + QStringLiteral(".missing");
        return {{QStringLiteral("kiv"), QStringLiteral("password"), db.logonDatabase()},
            {QStringLiteral("kiv"), QStringLiteral("password"), missing},
            QStringLiteral("Database file \"%1\" does not exist").arg(missing)};
    }
    const QString user = TestDatabase::passwordUser();
    return {{user, TestDatabase::password(), db.logonDatabase()},
        {user, QStringLiteral("wrong-Pa55"), db.logonDatabase()},
        QStringLiteral("password authentication failed for user \"%1\"").arg(user)};
}

void setTexts(TOracleSession &session, const LogonFields &fields)
{
    session.LogonUsername = fields.username;
    session.LogonPassword = fields.password;
    session.LogonDatabase = fields.database;
}

bool sameFields(const LogonFields &left, const LogonFields &right)
{
    return left.username == right.username && left.password == right.password && left.database == right.database;
}

// The logon component as the data module sets it up.
struct Logon
{
    // Retries counts the attempts after the first, so 2 allows 1 + 2 = 3 in all, the number
    // atMostThreeAttempts expects. Change one and the row counts there must change too.
    Logon()
    {
        logon.Session = &session;
        logon.Options = ldAuto | ldDatabase;
        logon.Retries = 2;
    }

    // The session is declared before the logon component that points to it. Members are destroyed
    // in reverse order, so the pointer stays valid as long as the component exists.
    TOracleSession session;
    TOracleLogon logon;
};

} // namespace

class TestOracleLogon : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a test runs once for each row its _data slot adds, so both must
    // be renamed together. The last test has no _data slot and runs once.
    void goodCredentialsLogOnWithoutDialog_data();
    void goodCredentialsLogOnWithoutDialog();
    void missingTextShowsDialogPrefilled_data();
    void missingTextShowsDialogPrefilled();
    void refusalShowsServerTextThenDialogAgain_data();
    void refusalShowsServerTextThenDialogAgain();
    void atMostThreeAttempts_data();
    void atMostThreeAttempts();
    void cancelEndsUnconnected_data();
    void cancelEndsUnconnected();
    void unloadableDriverEscapesWithoutDialog();
};

void TestOracleLogon::goodCredentialsLogOnWithoutDialog_data()
{
    TestDatabase::addBackendRows(TestDatabase::backendsWithOdbc());
}

void TestOracleLogon::goodCredentialsLogOnWithoutDialog()
{
    KIV_TEST_DATABASE(db);
    const Credentials credentials = credentialsFor(db);
    RecordingDialogs dialogs;
    Logon logon;
    setTexts(logon.session, credentials.good);

    QVERIFY(logon.logon.Execute());

    QVERIFY(logon.session.Connected());
    // On failure the transcript tells which boxes came up, which a bare emptiness check would not.
    QVERIFY2(dialogs.boxes().isEmpty(), qPrintable(dialogs.transcript()));
}

void TestOracleLogon::missingTextShowsDialogPrefilled_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<bool>("withPassword");
    // Three of the four combinations of user and password get a row. The fourth, with both
    // present, needs no dialog and is what goodCredentialsLogOnWithoutDialog covers.
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable(backend + QStringLiteral("/no user"))) << backend << false << true;
        QTest::newRow(qPrintable(backend + QStringLiteral("/no password"))) << backend << true << false;
        QTest::newRow(qPrintable(backend + QStringLiteral("/neither"))) << backend << false << false;
    }
}

void TestOracleLogon::missingTextShowsDialogPrefilled()
{
    QFETCH(bool, withUser);
    QFETCH(bool, withPassword);
    KIV_TEST_DATABASE(db);
    const Credentials credentials = credentialsFor(db);
    RecordingDialogs dialogs;
    dialogs.answerLogonOk(credentials.good);
    Logon logon;
    // The database text "elsewhere" differs from the good one on purpose. The session can only end
    // up with the good database if the dialog's answer was copied into it.
    const LogonFields start{withUser ? credentials.good.username : QString(),
        withPassword ? credentials.good.password : QString(), QStringLiteral("elsewhere")};
    setTexts(logon.session, start);

    QVERIFY(logon.logon.Execute());

    QCOMPARE(dialogs.logonsShown().size(), 1);
    QVERIFY2(sameFields(dialogs.logonsShown()[0], start), "the dialog opens with the session's logon texts");
    QVERIFY2(dialogs.errors().isEmpty(), qPrintable(dialogs.transcript()));
    QVERIFY(logon.session.Connected());
    QVERIFY2(logon.session.LogonDatabase == credentials.good.database
            && logon.session.LogonPassword == credentials.good.password,
        "the texts of the dialog become the session's logon texts");
}

void TestOracleLogon::refusalShowsServerTextThenDialogAgain_data()
{
    TestDatabase::addBackendRows(TestDatabase::backendsWithOdbc());
}

void TestOracleLogon::refusalShowsServerTextThenDialogAgain()
{
    KIV_TEST_DATABASE(db);
    const Credentials credentials = credentialsFor(db);
    RecordingDialogs dialogs;
    dialogs.answerLogonOk(credentials.good);
    Logon logon;
    setTexts(logon.session, credentials.bad);

    QVERIFY(logon.logon.Execute());

    // Two boxes in all: the error for the refused texts, then the dialog, whose good answer ends
    // the run without another box.
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.boxes()[0].kind, RecordingDialogs::Kind::Error);
    QVERIFY2(dialogs.boxes()[0].text.contains(credentials.refusal),
        qPrintable(QStringLiteral("the error box shows the database's text: ") + dialogs.boxes()[0].text));
    // The PostgreSQL refusal itself contains the word "password", so this check works only because
    // the wrong password there is a different string, wrong-Pa55.
    QVERIFY2(!dialogs.boxes()[0].text.contains(credentials.bad.password), "the error never shows the password");
    // value(0) yields empty fields if no dialog was shown, so the comparison fails in an orderly
    // way where an index would run past the end.
    QVERIFY2(
        sameFields(dialogs.logonsShown().value(0), credentials.bad), "the dialog comes again with the texts tried");
    QVERIFY(logon.session.Connected());
}

void TestOracleLogon::atMostThreeAttempts_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("dialogs");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable(backend + QStringLiteral("/automatic first attempt"))) << backend << true << 2;
        QTest::newRow(qPrintable(backend + QStringLiteral("/every attempt from the dialog"))) << backend << false << 3;
    }
}

// Refused texts are given at every turn, so only the limit ends the run. With all texts present
// the first attempt needs no dialog, which leaves 2 dialogs for 3 attempts; with the password
// cleared the first attempt asks as well, which makes 3. Each attempt ends in an error box, hence
// 3 errors in both rows, and the last box is an error because no further dialog follows it.
void TestOracleLogon::atMostThreeAttempts()
{
    QFETCH(bool, automatic);
    QFETCH(int, dialogs);
    KIV_TEST_DATABASE(db);
    const Credentials credentials = credentialsFor(db);
    RecordingDialogs recording;
    // Four answers are one more than the largest number of dialogs expected, so a surplus attempt
    // would find an answer and show up in the counts below.
    for (int answer = 0; answer < 4; ++answer)
        recording.answerLogonOk(credentials.bad);
    Logon logon;
    LogonFields start = credentials.bad;
    if (!automatic)
        start.password.clear();
    setTexts(logon.session, start);

    QVERIFY(!logon.logon.Execute());

    QCOMPARE(recording.logonsShown().size(), dialogs);
    QCOMPARE(recording.errors().size(), 3);
    QCOMPARE(recording.boxes().last().kind, RecordingDialogs::Kind::Error);
    QVERIFY(!logon.session.Connected());
}

void TestOracleLogon::cancelEndsUnconnected_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("failFirst");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable(backend + QStringLiteral("/first dialog"))) << backend << false;
        QTest::newRow(qPrintable(backend + QStringLiteral("/after a refusal"))) << backend << true;
    }
}

void TestOracleLogon::cancelEndsUnconnected()
{
    QFETCH(bool, failFirst);
    KIV_TEST_DATABASE(db);
    const Credentials credentials = credentialsFor(db);
    RecordingDialogs dialogs;
    // The good answer queued behind the cancel is a trap: if Execute asked again after the cancel,
    // it would log on and the test would fail.
    dialogs.answerLogonCancel();
    dialogs.answerLogonOk(credentials.good);
    Logon logon;
    // Empty fields bring up the dialog at once. The refused ones cost an automatic attempt first,
    // which accounts for the one error expected in that row.
    setTexts(logon.session, failFirst ? credentials.bad : LogonFields{});

    QVERIFY(!logon.logon.Execute());

    QCOMPARE(dialogs.logonsShown().size(), 1);
    QCOMPARE(dialogs.errors().size(), failFirst ? 1 : 0);
    QVERIFY(!logon.session.Connected());
}

void TestOracleLogon::unloadableDriverEscapesWithoutDialog()
{
    ScopedEnvironment driver("KIV_DB_DRIVER", "QNOSUCH");
    RecordingDialogs dialogs;
    Logon logon;

    // The session's texts are empty here, which would otherwise bring up the dialog. The exception
    // must therefore come before the user is asked for anything.
    QVERIFY_THROWS_EXCEPTION(EOracleError, logon.logon.Execute());

    QVERIFY2(dialogs.boxes().isEmpty(), "a driver that cannot be loaded is no logon failure to show or retry");
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestOracleLogon)
#include "TestOracleLogon.moc"
