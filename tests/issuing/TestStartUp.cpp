/*
 * Runs the program's start-up inside the test process and checks what it leaves behind: the filled
 * fields, the session, the boxes shown and whether the program ends. The command line, today's
 * date, the settings file and the dialog answers are all set by the test, and they must be in
 * place before activate, which sets the start-up going. The order in a test is therefore settings
 * file and parameters, then a Program, then activate, then the checks. Before each data row init
 * sets good defaults, and cleanup takes them and the files back.
 */
#include "ApplicationTestMain.h"
#include "FakeEncoder.h"
#include "LocaleTable.h"
#include "NamedChild.h"
#include "RecordingDialogs.h"
#include "ScopedEnvironment.h"
#include "ScopedLocale.h"
#include "TestDatabase.h"
#include "VelorkFile.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/Clock.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleDataSet.h"
#include "platform/oracle/TOracleSession.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

// Shared by both sides: init hands it to the program through the environment, and writeSettings
// writes the file with it.
const QByteArray Key = "qwer";
const QString Usage = QStringLiteral("KIV_DUVODI  SteviloZetonov  IdPlovila IdKupca  DatumOd DatumDo  User");
// The SQLite database as VELORK.INI names it: a link beside the executable, since a value holds at most
// 30 characters.
const QString SqliteLink = QStringLiteral("startup.db");

// Goes by the executable's folder, not the working directory, and so needs the application object
// to exist.
QString besideExecutable(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// A failed write marks the test as failed but returns from this function only; the caller carries
// on.
void writeSettings(const LogonFields &logon)
{
    QVERIFY(VelorkFile::write(
        besideExecutable(QStringLiteral("VELORK.INI")), Key, logon.database, logon.username, logon.password));
}

// VELORK.INI beside the executable, with logon texts that reach the test database. PostgreSQL's connect string
// is longer than a value may be, so its server comes from libpq's own settings and the file names the database;
// over ODBC the file names the data source.
struct SettingsFile
{
    // An empty password stands for the working one of the backend, so a test passes one only to
    // have the logon refused.
    explicit SettingsFile(TestDatabase &db, const QString &password = {})
    {
        if (db.backend() == QLatin1String("sqlite")) {
            // A link left by an earlier run goes first, because QFile::link does not replace an
            // existing file.
            QFile::remove(besideExecutable(SqliteLink));
            QFile::link(db.logonDatabase(), besideExecutable(SqliteLink));
            fields = {QStringLiteral("kiv"), password.isEmpty() ? QStringLiteral("geslo") : password, SqliteLink};
        } else {
            // The program logs on as a user other than the one that made the table, so that user
            // is given the rights to read, insert and update.
            db.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON NCARD TO %1").arg(TestDatabase::passwordUser()));
            if (db.backend() == QLatin1String("postgres")) {
                // The server's address stays in the environment as long as this object lives, so a
                // test must keep it in scope until the start-up has logged on.
                host = std::make_unique<ScopedEnvironment>("PGHOST", qgetenv("KIV_TEST_PG_HOST"));
                port = std::make_unique<ScopedEnvironment>("PGPORT", qgetenv("KIV_TEST_PG_PORT"));
            }
            // Takes what follows the last slash: "server:5432/cards" gives "cards", and a text
            // without a slash stays whole.
            fields = {TestDatabase::passwordUser(), password.isEmpty() ? TestDatabase::password() : password,
                db.logonDatabase().section(QLatin1Char('/'), -1)};
        }
        writeSettings(fields);
    }

    // The texts as written to the file, kept so that tests can compare them with the session and
    // the dialog.
    LogonFields fields;
    // Set for PostgreSQL alone and null otherwise, which leaves the environment untouched.
    std::unique_ptr<ScopedEnvironment> host;
    std::unique_ptr<ScopedEnvironment> port;
};

// The program's two long-lived objects, created in the program's order, and the boxes they show.
struct Program
{
    // The body runs after the members are made, so the window exists before DM does and its
    // constructor cannot use it. The destructor's body likewise deletes DM while the window is
    // still there.
    Program() { DM = new TDM; }
    ~Program()
    {
        delete DM;
        DM = nullptr;
    }
    // A copy would delete the global data module twice.
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Comes first among the members, so it is ready before the window is made and is still there
    // while the window goes.
    RecordingDialogs dialogs;
    // The window owns the encoder; the test keeps a look at it.
    FakeEncoder *encoder = new FakeEncoder;
    // Must stay below the encoder pointer, which it takes over. That pointer is good for as long
    // as the window lives.
    TForm_Main window{std::unique_ptr<FakeEncoder>(encoder)};
};

// Emits the signal by hand, so the start-up runs inside this call and its results can be checked
// right after it.
void activate()
{
    emit Application::instance()->activated();
}

// Runs the message loop until it has nothing left to do; true when the loop was ended from inside.
bool loopEnds()
{
    // Two steps, so that an end asked for in the loop's first pass is not overridden by the idle end.
    QTimer settle;
    QTimer idle;
    settle.setSingleShot(true);
    idle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, &idle, [&idle] { idle.start(0); });
    QObject::connect(&idle, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    settle.start(0);
    // The idle timer ends the loop with 1, so 0 means that the program itself asked to end, as it
    // does after showing the usage.
    return QCoreApplication::exec() == 0;
}

// Gives one line per box, such as "message: ..." or "error: ...". Splitting an empty transcript
// would give a list with one empty text, so that case is turned into an empty list.
QStringList boxLines(const RecordingDialogs &dialogs)
{
    const QString transcript = dialogs.transcript();
    return transcript.isEmpty() ? QStringList() : transcript.split(QLatin1Char('\n'));
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandLineFillsWindowAndLogsOn_data();
    void commandLineFillsWindowAndLogsOn();
    void dateCommandParametersGiveTheDayCount_data();
    void dateCommandParametersGiveTheDayCount();
    void fourDigitYearsKeepTheirCenturyUnderTwoDigitFormats_data();
    void fourDigitYearsKeepTheirCenturyUnderTwoDigitFormats();
    void laterActivationDoesNothing_data();
    void laterActivationDoesNothing();
    void messagesPendingAtStartUpRunNested();

    void goodSettingsLogOnWithoutDialog_data();
    void goodSettingsLogOnWithoutDialog();
    void noSettingsFileShowsEmptyDialogAndCancelLeavesNoConnection_data();
    void noSettingsFileShowsEmptyDialogAndCancelLeavesNoConnection();
    void wrongPasswordShowsServerErrorAndDialogAtMostThreeAttempts_data();
    void wrongPasswordShowsServerErrorAndDialogAtMostThreeAttempts();
    void unloadableDriverIsReportedAndProgramRunsOn();

private:
    // Held by pointer so that the variable is set in init and given back in cleanup, around each
    // data row.
    std::unique_ptr<ScopedEnvironment> m_key;
};

// Qt Test calls this before each data row. The six good parameters serve the tests that set none
// of their own, and their dates lie 3 days apart.
void TestStartUp::init()
{
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    LocaleFormat::setLongTimeFormat(QStringLiteral("HH:mm:ss"));
    // With today fixed, the window's own default dates are known as well: 10 March and, 6 days on,
    // 16 March.
    Clock::setToday(QDate(2025, 3, 10));
    Application::setParameters(
        QStringList{"5", "12", "34", QStringLiteral("10.03.2025"), QStringLiteral("13.03.2025"), "user"});
    m_key = std::make_unique<ScopedEnvironment>("KIV_VELORK_KEY", Key);
}

// Runs after a failed row too. A settings file left behind would let the next test log on where it
// expects a dialog.
void TestStartUp::cleanup()
{
    QFile::remove(besideExecutable(QStringLiteral("VELORK.INI")));
    QFile::remove(besideExecutable(SqliteLink));
    Application::setParameters(std::nullopt);
    Clock::setToday(std::nullopt);
    m_key.reset();
}

void TestStartUp::commandLineFillsWindowAndLogsOn_data()
{
    QTest::addColumn<QStringList>("parameters");
    // eDuvodi, eDatumOd, eDatumDo, eSteviloDni.
    QTest::addColumn<QStringList>("fields");
    // SteviloZetonov, IdPlovila, IdKupca.
    QTest::addColumn<QList<int>>("variables");
    QTest::addColumn<QStringList>("boxes");
    // The settings file was read and the session logged on with it.
    QTest::addColumn<bool>("loggedOn");
    QTest::addColumn<bool>("programEnds");

    // Keeps the values in the order of the columns above, which the stream operator relies on.
    const auto row = [](const char *name, const QStringList &parameters, const QStringList &fields,
                         const QList<int> &variables, const QStringList &boxes, bool loggedOn, bool programEnds) {
        QTest::newRow(name) << parameters << fields << variables << boxes << loggedOn << programEnds;
    };
    const QString d10 = QStringLiteral("10.03.2025");
    const QString d13 = QStringLiteral("13.03.2025");
    // The dates and day count the window has by itself. Rows where the start-up stops before
    // parameter 4 still show them.
    const QStringList afterDefaults = {d10, QStringLiteral("16.03.2025"), "6"};

    row("six good parameters", {"5", "12", "34", d10, d13, "user"}, {"5", d10, d13, "3"}, {5, 12, 34}, {}, true, false);
    // The text passes through an integer on its way to the field, so the leading zeros are lost.
    row("first parameter 007 shows as 7", {"007", "12", "34", d10, d13, "user"}, {"7", d10, d13, "3"}, {7, 12, 34}, {},
        true, false);
    row("seven parameters behave like six", {"5", "12", "34", d10, d13, "user", "extra"}, {"5", d10, d13, "3"},
        {5, 12, 34}, {}, true, false);
    // With fewer than six parameters nothing is taken over: the token field keeps its 1, the
    // variables stay 0 and no logon is tried.
    row("five parameters show the usage and end the program", {"5", "12", "34", d10, d13},
        QStringList{"1"} + afterDefaults, {0, 0, 0}, {"message: " + Usage}, false, true);
    // Parameters are taken one after another, so those before the bad one stay in force: 5 is
    // kept, while vessel and customer remain 0. The program stays open without a connection.
    row("letters in parameter 2 stop the start-up", {"5", "abc", "34", d10, d13, "user"},
        QStringList{"5"} + afterDefaults, {5, 0, 0}, {"error: 'abc' is not a valid integer value."}, false, false);
    row("letters in parameter 1 stop the start-up", {"x5", "12", "34", d10, d13, "user"},
        QStringList{"1"} + afterDefaults, {0, 0, 0}, {"error: 'x5' is not a valid integer value."}, false, false);
    // One more than 2147483647, the largest 32-bit integer. The two parameters before it are kept.
    row("parameter 3 beyond 32 bits stops the start-up", {"5", "12", "2147483648", d10, d13, "user"},
        QStringList{"5"} + afterDefaults, {5, 12, 0}, {"error: '2147483648' is not a valid integer value."}, false,
        false);
    // A bad date, unlike a bad number, is no error: the text is shown as given, the day count is 0
    // and the logon goes ahead.
    row("parameter 4 not a date", {"5", "12", "34", "abc", d13, "user"}, {"5", "abc", d13, "0"}, {5, 12, 34}, {}, true,
        false);
    row("parameter 5 not a date", {"5", "12", "34", d10, "xyz", "user"}, {"5", d10, "xyz", "0"}, {5, 12, 34}, {}, true,
        false);
    // The count may be negative: from the 13th to the 10th is -3, and no box appears.
    row("parameter 5 before parameter 4", {"5", "12", "34", d13, d10, "user"}, {"5", d13, d10, "-3"}, {5, 12, 34}, {},
        true, false);
    row("parameters 4 and 5 equal", {"5", "12", "34", d10, d10, "user"}, {"5", d10, d10, "0"}, {5, 12, 34}, {}, true,
        false);
}

void TestStartUp::commandLineFillsWindowAndLogsOn()
{
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, variables);
    QFETCH(QStringList, boxes);
    QFETCH(bool, loggedOn);
    QFETCH(bool, programEnds);

    TestDatabase db(QStringLiteral("sqlite"));
    // The file is there in every row, so a missing logon means that the start-up stopped before
    // using it.
    const SettingsFile settings(db);
    Application::setParameters(parameters);
    Program program;
    // Another page is put in front first, so that finding TabSheet1 afterwards is the start-up's
    // doing.
    namedChild<QTabWidget>(program.window, "PageControl1")
        ->setCurrentWidget(namedChild<QWidget>(program.window, "TabSheet3"));

    activate();

    const TForm_Main &form = program.window;
    QCOMPARE(namedChild<QTabWidget>(form, "PageControl1")->currentWidget(), namedChild<QWidget>(form, "TabSheet1"));
    QCOMPARE(
        QStringList({namedChild<QLineEdit>(form, "eDuvodi")->text(), namedChild<QLineEdit>(form, "eDatumOd")->text(),
            namedChild<QLineEdit>(form, "eDatumDo")->text(), namedChild<QLineEdit>(form, "eSteviloDni")->text()}),
        fields);
    QCOMPARE(QList<int>({program.window.state().SteviloZetonov, program.window.state().IdPlovila,
                 program.window.state().IdKupca}),
        variables);
    QCOMPARE(boxLines(program.dialogs), boxes);
    QVERIFY2(program.window.state().BazaUporabnik.isEmpty() != loggedOn,
        "the settings file is read only by a full start-up");
    QCOMPARE(DM->GlavniSession->Connected(), loggedOn);
    // The logon name must be the file's, which shows where the session got it; without a logon it
    // stays empty.
    QCOMPARE(DM->GlavniSession->LogonUsername, loggedOn ? settings.fields.username : QString());
    QVERIFY2(!program.window.state().PrviZagon, "the start-up runs once");
    QCOMPARE(loopEnds(), programEnds);
}

void TestStartUp::dateCommandParametersGiveTheDayCount_data()
{
    LocaleTable::addRows();
}

void TestStartUp::dateCommandParametersGiveTheDayCount()
{
    QFETCH(QString, locale);
    // 21 days are left in March after the 10th, and 2 more in April make the 23 expected below.
    const QDate first(2025, 3, 10);
    const QDate last(2025, 4, 2);
    const QStringList parameters = LocaleTable::dateCommand(locale, {first, last});
    // Replaces the formats set by init and must come before the Program, so that the window
    // already works in this locale.
    const ScopedLocale scoped(locale);
    Application::setParameters(QStringList{"5", "12", "34", parameters.value(0), parameters.value(1), "user"});
    Program program;

    activate();

    const auto *from = namedChild<QLineEdit>(program.window, "eDatumOd");
    const auto *to = namedChild<QLineEdit>(program.window, "eDatumDo");
    QCOMPARE(from->text(), parameters.value(0));
    QCOMPARE(namedChild<QLineEdit>(program.window, "eSteviloDni")->text(), QStringLiteral("23"));
    TDateTime day = 0;
    // The last day is parsed and compared as a date, so its text may be written differently from
    // the parameter as long as it means the same day.
    QVERIFY2(LocaleFormat::tryTextToDate(to->text(), day) && LocaleFormat::dateOf(day) == last, qPrintable(to->text()));
}

void TestStartUp::fourDigitYearsKeepTheirCenturyUnderTwoDigitFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("parameters");
    // eDatumOd, eDatumDo, eSteviloDni.
    QTest::addColumn<QStringList>("fields");
    // The rows need both locales compiled on the machine, and none is added otherwise.
    if (!LocaleTable::compiledAll({"C.UTF-8", "en_GB.UTF-8"}))
        return;

    // From 10 March 2025 to the end of 2086 is 22576 days. Cut to two digits, 86 could be read as
    // 1986, which would make the count negative.
    QTest::newRow("last day far ahead") << "C.UTF-8" << QStringList{"03/10/25", "12/31/2086"}
                                        << QStringList{"03/10/25", "12/31/2086", "22576"};
    // The same trap on the other side: 1950 read as 2050 would put the first day after the last,
    // instead of 27462 days before it.
    QTest::newRow("first day far back") << "C.UTF-8" << QStringList{"1/1/1950", "03/10/25"}
                                        << QStringList{"1/1/1950", "03/10/25", "27462"};
    // The count is the same as in the first row, though the day now comes first; 31/12 has no
    // reading with the month first.
    QTest::newRow("day first, last day far ahead")
        << "en_GB.UTF-8" << QStringList{"10/03/2025", "31/12/2086"} << QStringList{"10/03/2025", "31/12/2086", "22576"};
}

void TestStartUp::fourDigitYearsKeepTheirCenturyUnderTwoDigitFormats()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, fields);
    const ScopedLocale scoped(locale);
    Application::setParameters(QStringList{"5", "12", "34"} + parameters + QStringList{"user"});
    Program program;

    activate();

    QStringList shown;
    // The two dates must come back exactly as typed, and the third field proves which century they
    // were taken for.
    for (const char *name : {"eDatumOd", "eDatumDo", "eSteviloDni"})
        shown << namedChild<QLineEdit>(program.window, name)->text();
    QCOMPARE(shown, fields);
}

void TestStartUp::laterActivationDoesNothing_data()
{
    QTest::addColumn<QStringList>("parameters");

    const QString d10 = QStringLiteral("10.03.2025");
    const QString d13 = QStringLiteral("13.03.2025");
    // The three rows are the three ways a first start-up can finish: complete, stopped by an
    // error, or ended by the usage.
    QTest::newRow("after a complete start-up") << QStringList{"5", "12", "34", d10, d13, "user"};
    QTest::newRow("after a start-up that stopped on an error") << QStringList{"5", "abc", "34", d10, d13, "user"};
    QTest::newRow("after the usage") << QStringList{"5", "12", "34", d10, d13};
}

void TestStartUp::laterActivationDoesNothing()
{
    QFETCH(QStringList, parameters);

    TestDatabase db(QStringLiteral("sqlite"));
    const SettingsFile settings(db);
    Application::setParameters(parameters);
    Program program;
    const TForm_Main &form = program.window;
    activate();
    // Uses up the end that the usage row has asked for; otherwise the last check would take it for
    // the second activation's work.
    loopEnds();

    const QStringList fields
        = {namedChild<QLineEdit>(form, "eDuvodi")->text(), namedChild<QLineEdit>(form, "eDatumOd")->text(),
            namedChild<QLineEdit>(form, "eDatumDo")->text(), namedChild<QLineEdit>(form, "eSteviloDni")->text()};
    const bool connected = DM->GlavniSession->Connected();
    program.dialogs.clear();
    // Parameters, date and page all change, so if any part of the start-up ran again it would show
    // in the fields, the boxes or the page.
    Application::setParameters(QStringList{"9", "99", "999", "01.01.2026", "02.01.2026", "other"});
    Clock::setToday(QDate(2026, 1, 1));
    namedChild<QTabWidget>(form, "PageControl1")->setCurrentWidget(namedChild<QWidget>(form, "TabSheet2"));

    activate();

    QCOMPARE(namedChild<QTabWidget>(form, "PageControl1")->currentWidget(), namedChild<QWidget>(form, "TabSheet2"));
    QCOMPARE(
        QStringList({namedChild<QLineEdit>(form, "eDuvodi")->text(), namedChild<QLineEdit>(form, "eDatumOd")->text(),
            namedChild<QLineEdit>(form, "eDatumDo")->text(), namedChild<QLineEdit>(form, "eSteviloDni")->text()}),
        fields);
    QVERIFY2(program.dialogs.boxes().isEmpty(), qPrintable(program.dialogs.transcript()));
    QCOMPARE(DM->GlavniSession->Connected(), connected);
    QVERIFY2(!loopEnds(), "a later activation does not end the program");
}

void TestStartUp::messagesPendingAtStartUpRunNested()
{
    Program program;
    TForm_Main &form = program.window;
    QStringList seenAtClick;
    // Notes how far the start-up has come at the moment the click is handled.
    connect(namedChild<QPushButton>(form, "btnBeri"), &QPushButton::clicked, this, [&] {
        seenAtClick << namedChild<QLineEdit>(form, "eDatumOd")->text()
                    << (DM->GlavniSession->Connected() ? "connected" : "not connected");
    });
    // Both calls are only queued here. The test runs no event loop of its own, so they can be
    // handled only if the start-up lets pending messages through.
    QMetaObject::invokeMethod(namedChild<QPushButton>(form, "btnBeri"), &QPushButton::click, Qt::QueuedConnection);
    QMetaObject::invokeMethod(Application::instance(), &Application::activated, Qt::QueuedConnection);

    activate();

    // An empty date field and no connection show that the click was handled in the middle of the
    // start-up, before the dates and the logon.
    QCOMPARE(seenAtClick, QStringList({QString(), QStringLiteral("not connected")}));
    QVERIFY2(program.encoder->calls(QStringList{"ReadCard"}).size() == 1, "the pending click read the card");
    // There is no settings file, so each full start-up would ask for a logon; one dialog for two
    // activations means that the nested one did nothing.
    QVERIFY2(program.dialogs.logonsShown().size() == 1, "an activation nested in the start-up does nothing");
    // The outer start-up went on to fill the fields after the nested messages.
    QCOMPARE(namedChild<QLineEdit>(form, "eDuvodi")->text(), QStringLiteral("5"));
}

void TestStartUp::goodSettingsLogOnWithoutDialog_data()
{
    TestDatabase::addBackendRows(TestDatabase::backendsWithOdbc());
}

void TestStartUp::goodSettingsLogOnWithoutDialog()
{
    KIV_TEST_DATABASE(db);
    const SettingsFile settings(db);
    Program program;

    activate();

    QVERIFY2(program.dialogs.boxes().isEmpty(), qPrintable(program.dialogs.transcript()));
    QVERIFY(DM->GlavniSession->Connected());
    // Inserted through the test's connection and counted through the program's, which proves that
    // the session reached this very database and not just some server.
    db.execute(QStringLiteral("INSERT INTO NCARD (NCARD) VALUES (?)"), {4242});
    DM->Ncard->SQL = QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM NCARD")};
    DM->Ncard->Open();
    QCOMPARE(DM->Ncard->FieldAsInteger(QStringLiteral("N")), 1);
}

void TestStartUp::noSettingsFileShowsEmptyDialogAndCancelLeavesNoConnection_data()
{
    TestDatabase::addBackendRows();
}

void TestStartUp::noSettingsFileShowsEmptyDialogAndCancelLeavesNoConnection()
{
    KIV_TEST_DATABASE(db);
    Program program;
    // Laid ready before the activation, since the dialog comes up inside it.
    program.dialogs.answerLogonCancel();

    activate();

    // One dialog and nothing else: a cancel is not followed by an error box or a second try.
    QCOMPARE(boxLines(program.dialogs), QStringList{"logon: "});
    const LogonFields shown = program.dialogs.logonsShown().value(0);
    QVERIFY2(shown.username.isEmpty() && shown.password.isEmpty() && shown.database.isEmpty(),
        "without a settings file the dialog opens with empty fields");
    QVERIFY(!DM->GlavniSession->Connected());
    DM->Ncard->SQL = QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM NCARD")};
    // Opening a dataset without a session must fail with this message; errorOf hands it back as
    // text.
    QCOMPARE(TestDatabase::errorOf([] { DM->Ncard->Open(); }), QStringLiteral("Not logged on"));
    // The fields are filled from the command line whether or not the logon succeeds.
    QCOMPARE(namedChild<QLineEdit>(program.window, "eDuvodi")->text(), QStringLiteral("5"));
}

void TestStartUp::wrongPasswordShowsServerErrorAndDialogAtMostThreeAttempts_data()
{
    // SQLite is left out, because it opens a file and has no server that checks a password.
    TestDatabase::addBackendRows({QStringLiteral("postgres"), QStringLiteral("odbc")});
}

void TestStartUp::wrongPasswordShowsServerErrorAndDialogAtMostThreeAttempts()
{
    KIV_TEST_DATABASE(db);
    const SettingsFile settings(db, QStringLiteral("wrong-Pa55"));
    Program program;
    LogonFields retry = settings.fields;
    retry.password = QStringLiteral("again-Wr0ng");
    // Three answers are laid ready though two are used, so a dialog too many would be answered as
    // well and show up in the count of boxes.
    program.dialogs.answerLogonOk(retry);
    program.dialogs.answerLogonOk(retry);
    program.dialogs.answerLogonOk(retry);

    activate();

    const QString refusal
        = QStringLiteral("password authentication failed for user \"%1\"").arg(TestDatabase::passwordUser());
    const QList<RecordingDialogs::Box> &boxes = program.dialogs.boxes();
    // The first attempt uses the file and the next two the dialog: error, logon, error, logon,
    // error. A fourth attempt would make it seven.
    QCOMPARE(boxes.size(), 5);
    for (int i = 0; i < boxes.size(); ++i) {
        const RecordingDialogs::Box &box = boxes.at(i);
        // Even places hold the errors and odd ones the dialogs.
        QCOMPARE(box.kind, i % 2 == 0 ? RecordingDialogs::Kind::Error : RecordingDialogs::Kind::Logon);
        if (box.kind == RecordingDialogs::Kind::Error)
            QVERIFY2(box.text.contains(refusal), qPrintable(box.text));
        // Each fragment is part of one of the two wrong passwords, so this covers both the file's
        // and the typed one.
        QVERIFY2(!box.text.contains(QLatin1String("Pa55")) && !box.text.contains(QLatin1String("Wr0ng")),
            "no box shows the password");
    }
    const LogonFields prefilled = program.dialogs.logonsShown().value(0);
    QVERIFY2(prefilled.username == settings.fields.username && prefilled.database == settings.fields.database,
        "the dialog opens with the settings file's texts");
    QVERIFY(!DM->GlavniSession->Connected());
}

void TestStartUp::unloadableDriverIsReportedAndProgramRunsOn()
{
    // Set before the Program is made, so that the data module meets the driver name from the
    // start.
    const ScopedEnvironment driver("KIV_DB_DRIVER", "QNOSUCHDRIVER");
    Program program;

    activate();

    QCOMPARE(program.dialogs.errors(), QStringList{"The database driver QNOSUCHDRIVER could not be loaded."});
    // The missing driver is reported once and no logon is asked for, although there is no settings
    // file.
    QVERIFY(program.dialogs.logonsShown().isEmpty());
    QVERIFY(!DM->GlavniSession->Connected());
    // The count is 3, from init's dates, so the command line was still taken over in full.
    QCOMPARE(namedChild<QLineEdit>(program.window, "eSteviloDni")->text(), QStringLiteral("3"));
    QVERIFY2(!loopEnds(), "the program runs on without a connection");
}

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
KIV_APPLICATION_TEST_MAIN(TestStartUp)
#include "TestStartUp.moc"
