/*
 * Checks how a dataset and its session run statements, return fields as text or integer, commit,
 * and report errors on the backends TestDatabase offers. Connection ties one session to one
 * dataset, and its run method takes each statement through the same steps. Results are read from
 * the dataset by field name and, where storage matters, also with db.rows, which does not go
 * through that session. The last test uses a PostgreSQL server of its own, which it stops and
 * starts while the session stays in use.
 */
#include "PrivatePostgres.h"
#include "TestDatabase.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/EOracleError.h"
#include "platform/oracle/TOracleDataSet.h"
#include "platform/oracle/TOracleSession.h"

#include <QtTest>
#include <limits>

namespace {

const QString Insert = QStringLiteral(
    "INSERT INTO NCARD (NCARD, VELJA_OD, VELJA_DO, STEVILO_ZETONOV, ID_PLOVILA, ID_LASTNIKA, IME_PRIIMEK) "
    "VALUES (:NCARD, :VELJA_OD, :VELJA_DO, :STEVILO_ZETONOV, :ID_PLOVILA, :ID_LASTNIKA, :IME_PRIIMEK)");

// A session logged on to the test database and a dataset on it.
struct Connection
{
    explicit Connection(const TestDatabase &db)
    {
        db.setLogon(session);
        session.LogOn();
        dataSet.Session = &session;
    }

    void run(const QString &sql, const QVector<QPair<QString, QVariant>> &variables = {})
    {
        dataSet.Close();
        dataSet.SQL = QStringList{sql};
        // One dataset serves statement after statement, so variables of the previous one have to
        // go before those of the next are set.
        dataSet.ClearVariables();
        for (const auto &[name, value] : variables)
            dataSet.SetVariable(name, value);
        // The text alone decides, by exact capitals from its first character on: a query that
        // began with a blank or in lower case would go to ExecSQL.
        if (sql.startsWith(QLatin1String("SELECT")))
            dataSet.Open();
        else
            dataSet.ExecSQL();
    }

    // Fills the columns that the callers do not vary with 3, 12 and 34. The dates and the name are
    // QVariant so that an empty one can be passed for NULL.
    void insert(int32_t card, const QVariant &from, const QVariant &to, const QVariant &name)
    {
        run(Insert,
            {{"NCARD", card}, {"VELJA_OD", from}, {"VELJA_DO", to}, {"STEVILO_ZETONOV", 3}, {"ID_PLOVILA", 12},
                {"ID_LASTNIKA", 34}, {"IME_PRIIMEK", name}});
    }

    // Declared ahead of the dataset that points to it and therefore destroyed after it; in the
    // reverse order the dataset would outlive its session.
    TOracleSession session;
    TOracleDataSet dataSet;
};

} // namespace

class TestOracleDataSet : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void statementWithoutConnectionFailsNotLoggedOn_data();
    void statementWithoutConnectionFailsNotLoggedOn();
    void boundValuesRoundTripUnchanged_data();
    void boundValuesRoundTripUnchanged();
    void dateAndNullFieldsAsText_data();
    void dateAndNullFieldsAsText();
    void momentShowsTimeOnlyOffMidnight_data();
    void momentShowsTimeOnlyOffMidnight();
    void writeVisibleFromSecondConnectionAtOnce_data();
    void writeVisibleFromSecondConnectionAtOnce();
    void failedWriteLeavesNothingBehind_data();
    void failedWriteLeavesNothingBehind();
    void fieldAccessByName_data();
    void fieldAccessByName();
    void serverRestartedOrDownNeverReadsNotLoggedOn();
};

// The expected texts are written in these formats. Setting them before each row also undoes the
// format that dateAndNullFieldsAsText chooses for its own rows.
void TestOracleDataSet::init()
{
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    LocaleFormat::setLongTimeFormat(QStringLiteral("HH:mm:ss"));
}

void TestOracleDataSet::statementWithoutConnectionFailsNotLoggedOn_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("query");
    // Three ways to lack a connection, each with a query and with a write, give six rows.
    for (const QString session : {"none", "never logged on", "logged off"}) {
        QTest::newRow(qPrintable(session + QStringLiteral(", Open"))) << session << true;
        QTest::newRow(qPrintable(session + QStringLiteral(", ExecSQL"))) << session << false;
    }
}

void TestOracleDataSet::statementWithoutConnectionFailsNotLoggedOn()
{
    QFETCH(QString, session);
    QFETCH(bool, query);
    TestDatabase db(QStringLiteral("sqlite"));
    TOracleSession oracleSession;
    // The session gets its logon data in every row, so the error must come from the absent logon
    // and not from missing details.
    db.setLogon(oracleSession);
    if (session == QLatin1String("logged off")) {
        oracleSession.LogOn();
        oracleSession.LogOff();
    }
    TOracleDataSet dataSet;
    // For none the session exists but the dataset has no pointer to it. That has to be reported
    // like a session not logged on, without following the null pointer.
    dataSet.Session = session == QLatin1String("none") ? nullptr : &oracleSession;
    dataSet.SQL = QStringList{query ? QStringLiteral("SELECT COUNT(NCARD) ST FROM NCARD ")
                                    : QStringLiteral("INSERT INTO NCARD (NCARD) VALUES (:NCARD)")};
    dataSet.SetVariable(QStringLiteral("NCARD"), 1);

    const QString error = TestDatabase::errorOf([&] { query ? dataSet.Open() : dataSet.ExecSQL(); });

    QCOMPARE(error, QStringLiteral("Not logged on"));
    QVERIFY2(!oracleSession.Connected(), "no dataset logs its session on by itself");
    QVERIFY(!dataSet.Active());
    // Asks the database itself, since an INSERT that ran and then raised the error would pass the
    // checks above.
    QVERIFY(db.rows(QStringLiteral("SELECT NCARD FROM NCARD")).isEmpty());
}

void TestOracleDataSet::boundValuesRoundTripUnchanged_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("name");
    for (const QString &backend : TestDatabase::backendsWithOdbc()) {
        // Pasted into the SQL text, the apostrophe would end the literal early. As a bound
        // variable the name is plain data and has to come back letter for letter.
        QTest::newRow(qPrintable(backend + QStringLiteral("/apostrophes")))
            << backend << QStringLiteral("O'Brien'; DROP TABLE NCARD; --");
        QTest::newRow(qPrintable(backend + QStringLiteral("/empty"))) << backend << QString("");
        QTest::newRow(qPrintable(backend + QStringLiteral("/accents"))) << backend << QStringLiteral("Žiga Čebašević");
        // A value that looks like a variable of the same statement must not be replaced in its
        // turn.
        QTest::newRow(qPrintable(backend + QStringLiteral("/placeholder text"))) << backend << QStringLiteral(":NCARD");
    }
}

void TestOracleDataSet::boundValuesRoundTripUnchanged()
{
    QFETCH(QString, name);
    KIV_TEST_DATABASE(db);
    Connection connection(db);
    // The limits of the 32-bit integers that FieldAsInteger is compared with, to catch a value
    // narrowed or a sign lost on the way.
    const int32_t least = std::numeric_limits<int32_t>::min();
    const int32_t most = std::numeric_limits<int32_t>::max();

    connection.run(Insert,
        {{"NCARD", -7}, {"VELJA_OD", QDate(2024, 5, 1)}, {"VELJA_DO", QDate(2024, 5, 4)}, {"STEVILO_ZETONOV", 0},
            {"ID_PLOVILA", least}, {"ID_LASTNIKA", most}, {"IME_PRIIMEK", name}});
    connection.run(
        QStringLiteral("SELECT STEVILO_ZETONOV, ID_PLOVILA, ID_LASTNIKA, IME_PRIIMEK  FROM NCARD  WHERE NCARD=-7"));

    TOracleDataSet &row = connection.dataSet;
    // Fields read as empty text when the query found no row, so this tells a missing row from a
    // wrong value before the comparisons start.
    QVERIFY2(!row.FieldAsString(QStringLiteral("ID_LASTNIKA")).isEmpty(),
        "the row written with a negative card number is found by that number");
    QCOMPARE(row.FieldAsInteger(QStringLiteral("ID_PLOVILA")), least);
    QCOMPARE(row.FieldAsInteger(QStringLiteral("ID_LASTNIKA")), most);
    QCOMPARE(row.FieldAsString(QStringLiteral("ID_PLOVILA")), QStringLiteral("-2147483648"));
    QCOMPARE(row.FieldAsString(QStringLiteral("STEVILO_ZETONOV")), QStringLiteral("0"));
    QCOMPARE(row.FieldAsString(QStringLiteral("IME_PRIIMEK")), name);

    // Read past the dataset, since a change made on writing and undone on reading would go
    // unnoticed in the comparison above.
    const auto stored = db.rows(QStringLiteral("SELECT IME_PRIIMEK FROM NCARD WHERE NCARD = ?"), {-7});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0][0].toString(), name);
}

void TestOracleDataSet::dateAndNullFieldsAsText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    for (const QString &backend : TestDatabase::backendsWithOdbc()) {
        QTest::newRow(qPrintable(backend + QStringLiteral("/dd.MM.yyyy")))
            << backend << QStringLiteral("dd.MM.yyyy") << QDate(2024, 5, 1) << QStringLiteral("01.05.2024");
        QTest::newRow(qPrintable(backend + QStringLiteral("/MM/dd/yy")))
            << backend << QStringLiteral("MM/dd/yy") << QDate(2024, 5, 1) << QStringLiteral("05/01/24");
        // Two digits would read back as 1986.
        QTest::newRow(qPrintable(backend + QStringLiteral("/MM/dd/yy, far-off day")))
            << backend << QStringLiteral("MM/dd/yy") << QDate(2086, 12, 31) << QStringLiteral("12/31/2086");
    }
}

void TestOracleDataSet::dateAndNullFieldsAsText()
{
    QFETCH(QString, format);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    KIV_TEST_DATABASE(db);
    LocaleFormat::setShortDateFormat(format);
    Connection connection(db);

    // The two empty variants are stored as NULL, and both columns must then read as empty text.
    connection.insert(5, day, QVariant(), QVariant());
    connection.run(
        QStringLiteral("SELECT STEVILO_ZETONOV, VELJA_OD, VELJA_DO, IME_PRIIMEK  FROM NCARD  WHERE NCARD=5"));

    QCOMPARE(connection.dataSet.FieldAsString(QStringLiteral("VELJA_OD")), expected);
    QCOMPARE(connection.dataSet.FieldAsString(QStringLiteral("VELJA_DO")), QString());
    QCOMPARE(connection.dataSet.FieldAsString(QStringLiteral("IME_PRIIMEK")), QString());
    const auto stored = db.rows(QStringLiteral("SELECT VELJA_OD FROM NCARD"));
    QVERIFY2(stored[0][0].toDate() == day, "a bound date is stored as that date, not as a display text");
    // The displayed text has to lead back to the same day, which is why the far-off day shows all
    // four digits of its year.
    QCOMPARE(LocaleFormat::dateOf(LocaleFormat::textToDate(expected)), day);
}

void TestOracleDataSet::momentShowsTimeOnlyOffMidnight_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QString sqlite = QStringLiteral("sqlite");
    const QString postgres = QStringLiteral("postgres");
    // SQLite has no date type, so the moment arrives as text and is known by its form. When the
    // whole text is a valid date and time, it is shown in the locale's formats.
    QTest::newRow("sqlite/time of day") << sqlite << QStringLiteral("SELECT '2024-05-01 13:45:10' AS M")
                                        << QStringLiteral("01.05.2024 13:45:10");
    // The T and the fraction of a second are accepted; .250 does not appear, as the time format
    // ends at seconds.
    QTest::newRow("sqlite/ISO with T and milliseconds")
        << sqlite << QStringLiteral("SELECT '2024-05-01T13:45:10.250' AS M") << QStringLiteral("01.05.2024 13:45:10");
    QTest::newRow("sqlite/midnight") << sqlite << QStringLiteral("SELECT '2024-05-01 00:00:00' AS M")
                                     << QStringLiteral("01.05.2024");
    // There is no month 13. A text that merely resembles a date is handed on unchanged and not
    // emptied.
    QTest::newRow("sqlite/no such day stays text")
        << sqlite << QStringLiteral("SELECT '2024-13-01' AS M") << QStringLiteral("2024-13-01");
    QTest::newRow("sqlite/text around a date stays text")
        << sqlite << QStringLiteral("SELECT 'on 2024-05-01' AS M") << QStringLiteral("on 2024-05-01");
    QTest::newRow("postgres/time of day") << postgres << QStringLiteral("SELECT TIMESTAMP '2024-05-01 13:45:10' AS M")
                                          << QStringLiteral("01.05.2024 13:45:10");
    QTest::newRow("postgres/midnight") << postgres << QStringLiteral("SELECT TIMESTAMP '2024-05-01 00:00:00' AS M")
                                       << QStringLiteral("01.05.2024");
    // PostgreSQL reports the type of each column, so a TEXT value stays as written even when it
    // has the form of a date.
    QTest::newRow("postgres/date-like text stays text")
        << postgres << QStringLiteral("SELECT TEXT '2024-05-01' AS M") << QStringLiteral("2024-05-01");
}

void TestOracleDataSet::momentShowsTimeOnlyOffMidnight()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    KIV_TEST_DATABASE(db);
    Connection connection(db);

    connection.run(sql);

    QCOMPARE(connection.dataSet.FieldAsString(QStringLiteral("M")), expected);
}

void TestOracleDataSet::writeVisibleFromSecondConnectionAtOnce_data()
{
    TestDatabase::addBackendRows();
}

void TestOracleDataSet::writeVisibleFromSecondConnectionAtOnce()
{
    KIV_TEST_DATABASE(db);
    Connection connection(db);

    // Nothing in the test commits, so the write has to be committed by the time the call returns
    // for db.rows to see it.
    connection.insert(9, QDate(2024, 5, 1), QDate(2024, 5, 7), QStringLiteral("Ana"));
    QCOMPARE(db.rows(QStringLiteral("SELECT NCARD, IME_PRIIMEK FROM NCARD")),
        (QVector<QVariantList>{{9, QStringLiteral("Ana")}}));

    connection.run(QStringLiteral("UPDATE NCARD SET IME_PRIIMEK=:IME_PRIIMEK WHERE NCARD=:NCARD"),
        {{"IME_PRIIMEK", QStringLiteral("Bojan")}, {"NCARD", 9}});
    QCOMPARE(
        db.rows(QStringLiteral("SELECT IME_PRIIMEK FROM NCARD")), (QVector<QVariantList>{{QStringLiteral("Bojan")}}));

    // A query left open, as after the count, must not hold the table against other connections.
    connection.run(QStringLiteral("SELECT COUNT(NCARD) ST FROM NCARD  WHERE NCARD=9"));
    QCOMPARE(connection.dataSet.FieldAsInteger(QStringLiteral("ST")), 1);
    db.execute(QStringLiteral("INSERT INTO NCARD (NCARD) VALUES (10)"));
    // The open dataset must still be readable after the other connection's write. Card 10 lies
    // outside WHERE NCARD=9, so the count is 1 whether or not the query is run again.
    QCOMPARE(connection.dataSet.FieldAsInteger(QStringLiteral("ST")), 1);
}

void TestOracleDataSet::failedWriteLeavesNothingBehind_data()
{
    TestDatabase::addBackendRows();
}

void TestOracleDataSet::failedWriteLeavesNothingBehind()
{
    KIV_TEST_DATABASE(db);
    db.execute(QStringLiteral("CREATE TABLE PROBE (V INTEGER NOT NULL)"));
    Connection connection(db);

    const QString error = TestDatabase::errorOf([&] {
        // The first row is valid and the second breaks the NOT NULL rule, so the 1 must disappear
        // together with the row that failed.
        connection.run(QStringLiteral("INSERT INTO PROBE (V) VALUES (1), (:V)"), {{"V", QVariant()}});
    });

    // Each database words this error in its own way and in different capitals, so only the word
    // null is looked for.
    QVERIFY2(error.contains(QLatin1String("null"), Qt::CaseInsensitive),
        qPrintable(QStringLiteral("a failed write raises the database's text, got: ") + error));
    QVERIFY2(db.rows(QStringLiteral("SELECT V FROM PROBE")).isEmpty(), "a failed write leaves no row behind");
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back, so
    // this insert also shows that the failed one was properly ended.
    connection.run(QStringLiteral("INSERT INTO PROBE (V) VALUES (:V)"), {{"V", 2}});
    QVERIFY2(db.rows(QStringLiteral("SELECT V FROM PROBE")) == QVector<QVariantList>{{2}},
        "after a failed write the session writes and commits as before");
}

void TestOracleDataSet::fieldAccessByName_data()
{
    TestDatabase::addBackendRows();
}

void TestOracleDataSet::fieldAccessByName()
{
    KIV_TEST_DATABASE(db);
    Connection connection(db);
    connection.insert(4, QDate(2024, 5, 1), QDate(2024, 5, 2), QStringLiteral("Ana"));
    TOracleDataSet &row = connection.dataSet;

    connection.run(QStringLiteral("SELECT NCARD, IME_PRIIMEK FROM NCARD  WHERE NCARD=4"));
    // Field names match in any case. This matters because PostgreSQL reports unquoted column names
    // in lower case while the callers use capitals.
    QCOMPARE(row.FieldAsInteger(QStringLiteral("ncard")), 4);
    // VELJA_OD is a column of the table but not of this query; the lookup goes by the result's
    // columns.
    QVERIFY2(!TestDatabase::errorOf([&] { row.FieldAsString(QStringLiteral("VELJA_OD")); }).isEmpty(),
        "a column the query does not return is an error");
    QVERIFY2(!TestDatabase::errorOf([&] { row.FieldAsInteger(QStringLiteral("NOSUCH")); }).isEmpty(),
        "a column the query does not return is an error");
    QVERIFY2(!TestDatabase::errorOf([&] { row.FieldAsInteger(QStringLiteral("IME_PRIIMEK")); }).isEmpty(),
        "a text that is no integer is an error");

    // No card 5 was inserted. The dataset is then open on an empty result, and its fields read as
    // empty text or 0 without an error, so a 0 from FieldAsInteger does not prove that a row was
    // found.
    connection.run(QStringLiteral("SELECT NCARD, IME_PRIIMEK FROM NCARD  WHERE NCARD=5"));
    QVERIFY(row.Active());
    QVERIFY2(row.FieldAsString(QStringLiteral("NCARD")).isEmpty(), "no row: even the key column reads empty");
    QCOMPARE(row.FieldAsString(QStringLiteral("IME_PRIIMEK")), QString());
    QCOMPARE(row.FieldAsInteger(QStringLiteral("NCARD")), 0);

    row.Close();
    // A second Close must do no harm, as run closes the dataset before each statement whether or
    // not it is open.
    row.Close();
    QVERIFY(!row.Active());
    // Once closed, the dataset reads like one without rows and raises no error.
    QCOMPARE(row.FieldAsString(QStringLiteral("IME_PRIIMEK")), QString());
}

// Qt keeps the connection of a restarted server open: the statements find it lost, and the session logs
// on again with its own texts. While the server is down the error is the client library's, and the
// session stays logged on, so the server's return needs no new logon.
void TestOracleDataSet::serverRestartedOrDownNeverReadsNotLoggedOn()
{
    if (const QString reason = TestDatabase::unavailableReason(QStringLiteral("postgres")); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    // Declared before the database and the connection, so that it is destroyed after them, on an
    // early return as well.
    PrivatePostgres server;
    QVERIFY2(server.isRunning(), qPrintable(server.failure()));
    TestDatabase db(QStringLiteral("postgres"));
    Connection connection(db);
    connection.insert(1, QDate(2025, 2, 1), QDate(2025, 2, 28), QStringLiteral("Ana"));
    const QString count = QStringLiteral("SELECT COUNT(NCARD) ST FROM NCARD ");
    // Starts the server only after it has stopped, and gives false if either step fails;
    // server.failure() then supplies the reason.
    const auto restart = [&] { return server.stop() && server.start(); };

    // A query meets this restart and an insert meets the next one, because a write begins a
    // transaction first and so comes upon the lost connection at another point.
    QVERIFY2(restart(), qPrintable(server.failure()));
    QCOMPARE(TestDatabase::errorOf([&] { connection.run(count); }), QString());
    QCOMPARE(connection.dataSet.FieldAsInteger(QStringLiteral("ST")), 1);

    QVERIFY2(restart(), qPrintable(server.failure()));
    QCOMPARE(TestDatabase::errorOf([&] { connection.insert(2, QDate(2025, 3, 1), QDate(2025, 3, 2), {}); }), QString());
    // The restart cut the checking connection too, and Qt does not reopen it by itself, so this is
    // done by hand before the rows are read.
    db.second().close();
    QVERIFY(db.second().open());
    QVERIFY2(db.rows(QStringLiteral("SELECT NCARD FROM NCARD ORDER BY NCARD")) == (QVector<QVariantList>{{1}, {2}}),
        "a write whose transaction could not begin on the lost connection runs once on the new one");

    QVERIFY2(server.stop(), qPrintable(server.failure()));
    // A query, a write and a query again: each must report that the server cannot be reached, and
    // no earlier attempt may have turned the error into the one for a missing logon.
    for (const QString &statement : {count, Insert, count}) {
        const QString error = TestDatabase::errorOf([&] {
            statement == count ? connection.run(count) : connection.insert(3, QDate(2025, 4, 1), QDate(2025, 4, 2), {});
        });
        QVERIFY2(error.contains(QLatin1String("connection to server")), qPrintable(error));
    }
    // No connection is live at this point, yet the session was not logged off: the count after the
    // next start works without a LogOn from the test.
    QVERIFY(!connection.session.Connected());

    QVERIFY2(server.start(), qPrintable(server.failure()));
    QCOMPARE(TestDatabase::errorOf([&] { connection.run(count); }), QString());
    // Cards 1 and 2. The insert of card 3 failed while the server was down and must not be carried
    // out later.
    QCOMPARE(connection.dataSet.FieldAsInteger(QStringLiteral("ST")), 2);
    QVERIFY(connection.session.Connected());
}

QTEST_MAIN(TestOracleDataSet)
#include "TestOracleDataSet.moc"
