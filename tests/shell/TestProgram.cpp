#include "FakeEncoder.h"
#include "NamedChild.h"
#include "NcardTable.h"
#include "OpenWatch.h"
#include "PrivateBus.h"
#include "PrivatePostgres.h"
#include "SilentListener.h"
#include "TestDatabase.h"
#include "VelorkFile.h"
#include "XvfbDisplay.h"
#include "encoder/EncoderBus.h"
#include "issuing/TForm_Main.h"
#include "platform/LocaleFormat.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

constexpr int ProgramTimeout = 30000;
const QString MainWindowTitle = QStringLiteral("Izdajanje žetonov");
const QString BoxTitle = QStringLiteral("Kiv_duvodi");
const QString LogonTitle = QStringLiteral("Oracle Logon");
const QByteArray Key = "Kv7q";
// The logon gives up on a server that never answers after 10 s; the start-up before it takes a few.
constexpr int LogonBound = 25000;
// A demo card of the stand-in service, with 12 tokens on it.
constexpr int HotelGuestCard = 1002;
const QString HotelGuestRow = QStringLiteral("1002|2025-07-01|2025-07-04|17|12|34|");

// The first parameters of "5 12 34 DatumOd DatumDo operater", the dates in the short date format of the
// locale that the program inherits from this test; a last day may be given instead.
QStringList commandLine(int count, const QString &lastDay = LocaleFormat::dateToText(QDate(2025, 7, 4)))
{
    return QStringList{"5", "12", "34", LocaleFormat::dateToText(QDate(2025, 7, 1)), lastDay, "operater"}.mid(0, count);
}

// The middle of a control in the main window, from the program's own window laid out on this test's
// screen: Qt draws the controls itself, so the X server knows only the window.
QPoint centreOf(const char *control)
{
    TForm_Main window(std::make_unique<FakeEncoder>());
    window.show();
    const QWidget *widget = namedChild<QWidget>(window, control);
    return widget->mapTo(&window, widget->rect().center());
}

// The program holds a connection to the database: the SQLite file is open in it, or PostgreSQL has a
// session on the database besides the test's own.
bool holdsConnection(TestDatabase &db, qint64 pid)
{
    if (db.backend() == QLatin1String("sqlite")) {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
        const QString file = QFileInfo(db.logonDatabase()).canonicalFilePath();
        for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(descriptors.filePath(descriptor)) == file)
                return true;
        return false;
    }
    return db.rows(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND pid <> pg_backend_pid()"))
               .value(0)
               .value(0)
               .toInt()
        > 0;
}

} // namespace

// The built program as it is installed: a folder of its own with the executable and VELORK.INI beside it.
// It runs on the test's own X server and session bus; the bus starts the stand-in encoder service.
class InstalledProgram
{
public:
    InstalledProgram()
    {
        if (!folder.isValid())
            m_failure = QStringLiteral("cannot create a folder for the program");
        else if (!display.isRunning())
            m_failure = display.failure();
        else if (!bus.isRunning())
            m_failure = bus.failure();
        else if (!QFile::copy(QStringLiteral(KIV_PROGRAM), executable()))
            m_failure = QStringLiteral("cannot copy the program to ") + executable();
    }

    ~InstalledProgram()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    InstalledProgram(const InstalledProgram &) = delete;
    InstalledProgram &operator=(const InstalledProgram &) = delete;

    const QString &failure() const { return m_failure; }
    QString executable() const { return folder.filePath(QStringLiteral("KIV_DUVODI")); }
    QString settingsFile() const { return folder.filePath(QStringLiteral("VELORK.INI")); }

    // VELORK.INI with a connect string for the database, its user name and a password, scrambled under the
    // key the program is given. A stored text holds at most 30 characters: the SQLite file is reached
    // through a link beside the program, PostgreSQL's socket folder comes from libpq's own settings, and an
    // ODBC data source from the odbc.ini that the program inherits.
    bool install(const TestDatabase &db)
    {
        if (db.backend() == QLatin1String("sqlite")) {
            const QString connectString = QStringLiteral("ncard.db");
            return QFile::link(db.logonDatabase(), folder.filePath(connectString))
                && install(db.driver(), connectString, db.username());
        }
        if (db.backend() == QLatin1String("odbc"))
            return install(db.driver(), db.logonDatabase(), db.username());
        return installPostgres(db.logonDatabase().section(QLatin1Char('/'), -1),
            qEnvironmentVariable("KIV_TEST_PG_HOST"), qEnvironmentVariable("KIV_TEST_PG_PORT"), db.username());
    }

    // PostgreSQL's socket folder and port come from libpq's own settings.
    bool installPostgres(const QString &database, const QString &socketFolder, const QString &port,
        const QString &username = QStringLiteral("kiv"))
    {
        m_environment.insert(QStringLiteral("PGHOST"), socketFolder);
        m_environment.insert(QStringLiteral("PGPORT"), port);
        return install(QStringLiteral("QPSQL"), database, username);
    }

    bool install(const QString &driver, const QString &connectString, const QString &username)
    {
        m_environment.insert(QStringLiteral("KIV_DB_DRIVER"), driver);
        return VelorkFile::write(settingsFile(), Key, connectString,
            username.isEmpty() ? QStringLiteral("kiv") : username, QStringLiteral("password"));
    }

    void start(const QStringList &parameters)
    {
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QDir().mkdir(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = bus.environment();
        environment.insert(m_environment);
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("KIV_VELORK_KEY"), QString::fromLatin1(Key));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(executable(), parameters);
    }

    bool endedWithZero()
    {
        return program.waitForFinished(ProgramTimeout) && program.exitStatus() == QProcess::NormalExit
            && program.exitCode() == 0;
    }

    QTemporaryDir folder;
    XvfbDisplay display;
    PrivateBus bus{PrivateBus::WithActivation};
    QProcess program;

private:
    QString m_failure;
    QProcessEnvironment m_environment;
};

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsLoggedOnIssuesFromItsWindowAndEndsOnCloseRequest_data();
    void startsLoggedOnIssuesFromItsWindowAndEndsOnCloseRequest();
    void confirmedIssueOutlivesTheKilledProgram_data();
    void confirmedIssueOutlivesTheKilledProgram();
    void fiveParametersShowTheUsageAndEndWithoutSettingsOrDatabase();
    void stoppedServerRefusesTheIssueAndTheRestartedOneTakesTheNext();
    void lastDayNotADateLeavesCardAndTable();
    void silentServerEndsTheLogonWithinItsBound();
    void parametersThatLookLikeQtOptionsAreTheProgramsOwn_data();
    void parametersThatLookLikeQtOptionsAreTheProgramsOwn();
    void windowWaitingOnAHungEncoderRepaintsAndTakesNoClick();

private:
    // Starts the program, the hotel guest's card in the encoder, and waits until its window is shown and it
    // has logged on.
    bool startLoggedOn(InstalledProgram &installed, TestDatabase &db, XvfbDisplay::Window &mainWindow,
        const QStringList &parameters = commandLine(6));
    // Starts the program with six parameters and issues to the hotel guest's card with a click on the issue
    // button; returns the box that follows, 0 when none came.
    XvfbDisplay::Window issueThroughTheWindow(InstalledProgram &installed, TestDatabase &db,
        XvfbDisplay::Window &mainWindow, const QStringList &parameters = commandLine(6));
    // Clicks the issue button and returns the box that follows, 0 when none came.
    XvfbDisplay::Window clickIssue(InstalledProgram &installed, XvfbDisplay::Window mainWindow);
    // Answers the box with OK; false when it stays.
    bool dismiss(InstalledProgram &installed, XvfbDisplay::Window box);

    QPoint m_issueButton;
    QPoint m_loginButton;
};

void TestProgram::initTestCase()
{
    LocaleFormat::loadFromEnvironment();
    m_issueButton = centreOf("btnIzdaja");
    m_loginButton = centreOf("btnLogin");
}

XvfbDisplay::Window TestProgram::clickIssue(InstalledProgram &installed, XvfbDisplay::Window mainWindow)
{
    if (!installed.display.click(mainWindow, m_issueButton))
        return 0;
    return installed.display.waitForWindow(BoxTitle);
}

bool TestProgram::dismiss(InstalledProgram &installed, XvfbDisplay::Window box)
{
    return installed.display.pressKeys(box, QStringLiteral("Return")) && installed.display.waitUntilGone(box);
}

bool TestProgram::startLoggedOn(
    InstalledProgram &installed, TestDatabase &db, XvfbDisplay::Window &mainWindow, const QStringList &parameters)
{
    if (!installed.install(db))
        return false;
    installed.bus.control().insertCard(HotelGuestCard);
    installed.start(parameters);

    mainWindow = installed.display.waitForWindow(MainWindowTitle);
    if (!mainWindow) {
        qWarning("no main window; on the screen: %s", qPrintable(installed.display.titles().join(' ')));
        return false;
    }
    // The start-up lets window messages through before its logon; a click then would find no connection.
    if (!QTest::qWaitFor([&] { return holdsConnection(db, installed.program.processId()); }, ProgramTimeout)) {
        qWarning("the program did not log on; on the screen: %s", qPrintable(installed.display.titles().join(' ')));
        return false;
    }
    return true;
}

XvfbDisplay::Window TestProgram::issueThroughTheWindow(
    InstalledProgram &installed, TestDatabase &db, XvfbDisplay::Window &mainWindow, const QStringList &parameters)
{
    if (!startLoggedOn(installed, db, mainWindow, parameters))
        return 0;
    return clickIssue(installed, mainWindow);
}

void TestProgram::startsLoggedOnIssuesFromItsWindowAndEndsOnCloseRequest_data()
{
    TestDatabase::addBackendRows(TestDatabase::backendsWithOdbc());
}

void TestProgram::startsLoggedOnIssuesFromItsWindowAndEndsOnCloseRequest()
{
    KIV_TEST_DATABASE(db);
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));

    XvfbDisplay::Window mainWindow = 0;
    const XvfbDisplay::Window confirmation = issueThroughTheWindow(installed, db, mainWindow);
    QVERIFY2(confirmation, "a click on the issue button of the logged-on window confirms the issue in a box");
    QVERIFY2(installed.display.windowsNamed(LogonTitle).isEmpty(),
        "with user name and password in VELORK.INI the program logs on without its dialog");
    QVERIFY2(ncardRows(db.second()) == QStringList{HotelGuestRow},
        "the row holds the command line's tokens (plus the card's 12), vessel, customer and dates");
    QCOMPARE(installed.bus.cardInFile(HotelGuestCard)["CardTokens"].toInt(), 5 + 12 + 100);

    QVERIFY(dismiss(installed, confirmation));
    installed.display.requestClose(mainWindow);
    QVERIFY2(installed.endedWithZero(), "a close request ends the program with exit code 0");
}

void TestProgram::confirmedIssueOutlivesTheKilledProgram_data()
{
    TestDatabase::addBackendRows();
}

void TestProgram::confirmedIssueOutlivesTheKilledProgram()
{
    KIV_TEST_DATABASE(db);
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));

    XvfbDisplay::Window mainWindow = 0;
    QVERIFY2(issueThroughTheWindow(installed, db, mainWindow), "the issue is confirmed");
    installed.program.kill();
    QVERIFY(installed.program.waitForFinished(ProgramTimeout));

    const QString name = QStringLiteral("after-kill");
    {
        QSqlDatabase fresh = QSqlDatabase::cloneDatabase(db.second(), name);
        QVERIFY2(fresh.open(), qPrintable(fresh.lastError().text()));
        QVERIFY2(ncardRows(fresh) == QStringList{HotelGuestRow},
            "a confirmed row is permanent, whatever becomes of the program afterwards");
    }
    QSqlDatabase::removeDatabase(name);
}

void TestProgram::fiveParametersShowTheUsageAndEndWithoutSettingsOrDatabase()
{
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(installed.install(db));
    OpenWatch openings({installed.settingsFile(), db.logonDatabase()});
    QVERIFY2(openings.failure().isEmpty(), qPrintable(openings.failure()));

    installed.start(commandLine(5));
    const XvfbDisplay::Window usage = installed.display.waitForWindow(BoxTitle);
    QVERIFY2(usage, qPrintable("the usage box comes; on the screen: " + installed.display.titles().join(' ')));
    QVERIFY(installed.display.pressKeys(usage, QStringLiteral("Return")));
    QVERIFY2(installed.endedWithZero(), "OK on the usage box ends the program with exit code 0");
    QVERIFY2(!openings.waitForOpen(0), "a start-up that ends at the usage opens neither VELORK.INI nor the database");
}

// The server stops while the program runs: the issue is refused before the card is touched, and once the
// server is back the next click issues and saves, with no restart of the program.
void TestProgram::stoppedServerRefusesTheIssueAndTheRestartedOneTakesTheNext()
{
    if (const QString reason = TestDatabase::unavailableReason(QStringLiteral("postgres")); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    PrivatePostgres server;
    QVERIFY2(server.isRunning(), qPrintable(server.failure()));
    TestDatabase db(QStringLiteral("postgres"));
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));
    QVERIFY(installed.install(db));
    installed.bus.control().insertCard(HotelGuestCard);
    installed.start(commandLine(6));
    const XvfbDisplay::Window mainWindow = installed.display.waitForWindow(MainWindowTitle);
    QVERIFY(mainWindow);
    QVERIFY2(QTest::qWaitFor([&] { return holdsConnection(db, installed.program.processId()); }, ProgramTimeout),
        "the program logs on");

    QVERIFY2(server.stop(), qPrintable(server.failure()));
    const XvfbDisplay::Window refusal = clickIssue(installed, mainWindow);
    QVERIFY2(refusal, "the issue on a stopped server ends in a box");
    QCOMPARE(installed.bus.cardInFile(HotelGuestCard)["CardTokens"].toInt(), 12 + 100);
    QVERIFY(dismiss(installed, refusal));

    QVERIFY2(server.start(), qPrintable(server.failure()));
    const XvfbDisplay::Window confirmation = clickIssue(installed, mainWindow);
    QVERIFY2(confirmation, "the issue after the server's return ends in a box");
    QCOMPARE(installed.bus.cardInFile(HotelGuestCard)["CardTokens"].toInt(), 5 + 12 + 100);
    db.second().close();
    QVERIFY(db.second().open());
    QVERIFY2(ncardRows(db.second()) == QStringList{HotelGuestRow}, "the confirmed issue is saved on the same run");
    QVERIFY(dismiss(installed, confirmation));
}

void TestProgram::lastDayNotADateLeavesCardAndTable()
{
    TestDatabase db(QStringLiteral("sqlite"));
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));

    XvfbDisplay::Window mainWindow = 0;
    const XvfbDisplay::Window error
        = issueThroughTheWindow(installed, db, mainWindow, commandLine(6, QStringLiteral("kein-Datum")));
    QVERIFY2(error, "a last day that is not a date ends the issue in a box");
    QCOMPARE(installed.bus.cardInFile(HotelGuestCard)["CardTokens"].toInt(), 12 + 100);
    QCOMPARE(ncardRows(db.second()), QStringList());
    QVERIFY(dismiss(installed, error));
}

// A server that takes the connection and never answers: the logon's first attempt gives up after its
// timeout, shows the failure, and the logon goes on with its dialog.
void TestProgram::silentServerEndsTheLogonWithinItsBound()
{
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));
    const QString port = QStringLiteral("5432");
    SilentListener silent(installed.folder.filePath(QStringLiteral(".s.PGSQL.") + port));
    QVERIFY2(silent.isListening(), qPrintable(silent.failure()));
    QVERIFY(installed.installPostgres(QStringLiteral("kiv"), installed.folder.path(), port));

    QElapsedTimer clock;
    clock.start();
    installed.start(commandLine(6));
    const XvfbDisplay::Window failure = installed.display.waitForWindow(BoxTitle);
    QVERIFY2(
        failure, qPrintable("the failed logon shows a box; on the screen: " + installed.display.titles().join(' ')));
    QVERIFY2(clock.elapsed() < LogonBound, qPrintable(QStringLiteral("the logon took %1 ms").arg(clock.elapsed())));
    QVERIFY(dismiss(installed, failure));

    const XvfbDisplay::Window logon = installed.display.waitForWindow(LogonTitle);
    QVERIFY2(logon, "after the failed attempt the logon dialog comes");
    QVERIFY(installed.display.pressKeys(logon, QStringLiteral("Escape")));
    QVERIFY(installed.display.waitUntilGone(logon));
    QVERIFY2(installed.display.windowsNamed(MainWindowTitle).size() == 1, "the program runs on without a connection");
}

void TestProgram::parametersThatLookLikeQtOptionsAreTheProgramsOwn_data()
{
    QTest::addColumn<QStringList>("parameters");

    QTest::newRow("-reverse as the sixth") << commandLine(5) + QStringList{"-reverse"};
    QTest::newRow("-platform offscreen as the sixth and after")
        << commandLine(5) + QStringList{"-platform", "offscreen"};
    QTest::newRow("-style fusion as the sixth and after") << commandLine(5) + QStringList{"-style", "fusion"};
}

// Taken by Qt, the options would leave five parameters (the usage box instead of the window) or put the
// window off the screen.
void TestProgram::parametersThatLookLikeQtOptionsAreTheProgramsOwn()
{
    QFETCH(QStringList, parameters);
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));
    TestDatabase db(QStringLiteral("sqlite"));

    XvfbDisplay::Window mainWindow = 0;
    const XvfbDisplay::Window confirmation = issueThroughTheWindow(installed, db, mainWindow, parameters);
    QVERIFY2(
        confirmation, qPrintable("the issue is confirmed; on the screen: " + installed.display.titles().join(' ')));
    QCOMPARE(ncardRows(db.second()), QStringList{"1002|2025-07-01|2025-07-04|17|12|34|"});
}

void TestProgram::windowWaitingOnAHungEncoderRepaintsAndTakesNoClick()
{
    TestDatabase db(QStringLiteral("sqlite"));
    InstalledProgram installed;
    QVERIFY2(installed.failure().isEmpty(), qPrintable(installed.failure()));
    XvfbDisplay::Window mainWindow = 0;
    QVERIFY(startLoggedOn(installed, db, mainWindow));
    const uint service = installed.bus.connection().interface()->servicePid(EncoderBus::ServiceName).value();
    QVERIFY2(service > 0, "the bus knows the service's process");

    // The bus's monitor shows when the program has sent its reading to the encoder.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
        {QStringLiteral("--address"), installed.bus.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("type='method_call',member='ReadCard'")});
    const auto monitorShows = [&monitor](const QByteArray &text) {
        QByteArray seen;
        return QTest::qWaitFor(
            [&] {
                seen += monitor.readAllStandardOutput();
                return seen.contains(text);
            },
            ProgramTimeout);
    };
    QVERIFY2(monitorShows("member=NameLost"), "dbus-monitor watches the bus");

    QCOMPARE(::kill(static_cast<pid_t>(service), SIGSTOP), 0);
    const auto resume = qScopeGuard([service] { ::kill(static_cast<pid_t>(service), SIGCONT); });
    QVERIFY(installed.display.click(mainWindow, m_issueButton));
    QVERIFY2(monitorShows("member=ReadCard"), "the issue begins with the reading of the card");

    // What the window shows once it has painted what the click changed.
    const QRect area = installed.display.area(mainWindow);
    QDeadlineTimer deadline(ProgramTimeout);
    QList<quint32> shown = installed.display.pixels(mainWindow, area);
    for (QList<quint32> before; shown != before && !deadline.hasExpired();) {
        before = shown;
        QTest::qWait(200);
        shown = installed.display.pixels(mainWindow, area);
    }
    QVERIFY2(installed.display.coverBriefly(mainWindow, area), "another window covers the waiting one");
    deadline.setRemainingTime(ProgramTimeout);
    while (installed.display.pixels(mainWindow, area) != shown && !deadline.hasExpired())
        QTest::qWait(100);
    QVERIFY2(installed.display.pixels(mainWindow, area) == shown,
        "while the encoder does not answer, the window paints again what another window covered");

    // A click on a button that has its own encoder call.
    QVERIFY(installed.display.click(mainWindow, m_loginButton));
    QTest::qWait(500);
    QCOMPARE(::kill(static_cast<pid_t>(service), SIGCONT), 0);
    const XvfbDisplay::Window confirmation = installed.display.waitForWindow(BoxTitle);
    QVERIFY2(confirmation, "once the encoder answers, the issue goes on to its confirmation");

    // The reading goes on with its own calls; the click's handler ran no sooner than the reading's first pause.
    const QStringList calls = installed.bus.control().calls();
    QVERIFY2(calls.size() > 2 && calls.at(0).startsWith("ReadCard(") && calls.at(1) == "CardId",
        qPrintable("no handler ran while the encoder did not answer: " + calls.join(' ')));

    QVERIFY(installed.display.pressKeys(confirmation, QStringLiteral("Return")));
    QVERIFY(installed.display.waitUntilGone(confirmation));
    installed.display.requestClose(mainWindow);
    QVERIFY2(installed.endedWithZero(), "a close request ends the program with exit code 0");
    monitor.kill();
    monitor.waitForFinished();
}

QTEST_MAIN(TestProgram)
#include "TestProgram.moc"
