#include "BenchMain.h"
#include "FakeEncoder.h"
#include "FirstActivation.h"
#include "NamedChild.h"
#include "RecordingDialogs.h"
#include "ScopedEnvironment.h"
#include "StartUpFolder.h"
#include "TestDatabase.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/Clock.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleSession.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int64_t SmallTable = 1000;
constexpr int64_t LargeTable = 1000000;

// Synced is the session as the program leaves it: on SQLite each commit waits for the disk. Unsynced
// leaves the statements' own cost. The PostgreSQL harness's server runs without fsync, so there both are
// the statements' cost.
enum Sync { Unsynced = 0, Synced = 1 };

const QString Sqlite = QStringLiteral("sqlite");
const QString Postgres = QStringLiteral("postgres");

// NCARD holding cards 1 to rows, and a data module logged on to it, as the program's session is.
struct Table
{
    QString backend;
    int64_t rows;
    std::unique_ptr<TestDatabase> database;
    TDM *module;
    // SQLite's synchronous setting as the session found it.
    QString ownSync;
};

// Filled once per run and shared by the benchmarks; freed in the reverse order of their making. A deque,
// so that a table stays where it is while others are added.
std::deque<Table> &tables()
{
    static std::deque<Table> kept;
    return kept;
}

void freeTables()
{
    while (!tables().empty()) {
        delete tables().back().module;
        tables().pop_back();
    }
    DM = nullptr;
}

Table &tableOf(const QString &backend, int64_t rows)
{
    for (Table &table : tables()) {
        if (table.backend == backend && table.rows == rows)
            return table;
    }
    auto database = std::make_unique<TestDatabase>(backend);
    const QString columns
        = QStringLiteral("INSERT INTO NCARD (NCARD, VELJA_OD, VELJA_DO, STEVILO_ZETONOV, ID_PLOVILA, ID_LASTNIKA, "
                         "IME_PRIIMEK) ");
    if (backend == Sqlite) {
        database->execute(columns
            + QStringLiteral("WITH RECURSIVE card(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM card WHERE n < %1) "
                             "SELECT n, '2024-01-01', '2024-01-04', 5, 12, 34, 'Guest ' || n FROM card")
                  .arg(rows));
    } else {
        database->execute(columns
            + QStringLiteral("SELECT n, DATE '2024-01-01', DATE '2024-01-04', 5, 12, 34, 'Guest ' || n "
                             "FROM generate_series(1, %1) AS n")
                  .arg(rows));
        database->execute(QStringLiteral("ANALYZE NCARD"));
    }

    // The driver is read at logon; other tables' fixtures may have set it since.
    ScopedEnvironment driver("KIV_DB_DRIVER", database->driver().toUtf8());
    auto *module = new TDM;
    database->setLogon(*module->GlavniSession);
    module->GlavniSession->LogOn();
    QString ownSync;
    if (backend == Sqlite) {
        QSqlQuery query(module->GlavniSession->database());
        if (query.exec(QStringLiteral("PRAGMA synchronous")) && query.next())
            ownSync = query.value(0).toString();
    }
    tables().push_back({backend, rows, std::move(database), module, ownSync});
    return tables().back();
}

bool setSync(benchmark::State &state, const Table &table, Sync sync)
{
    QString statement;
    if (table.backend == Sqlite)
        statement = QStringLiteral("PRAGMA synchronous = %1").arg(sync == Synced ? table.ownSync : QStringLiteral("0"));
    else
        statement = sync == Synced ? QStringLiteral("SET synchronous_commit TO DEFAULT")
                                   : QStringLiteral("SET synchronous_commit = off");
    if (QSqlQuery(table.module->GlavniSession->database()).exec(statement))
        return true;
    skipWithError(state, QStringLiteral("the session did not take ") + statement);
    return false;
}

// The cards in an order that jumps across the table, so that no call finds its row beside the last one.
int32_t cardAt(int64_t call, int64_t rows)
{
    return static_cast<int32_t>(call * 7919 % rows + 1);
}

// A token count that no earlier save of the run wrote, in any benchmark or repetition: a row rewritten with
// the values it holds is no change, and SQLite then writes nothing and its commit waits for no disk.
int32_t nextCount()
{
    static int32_t written = 0;
    written = written % 1000000000 + 1;
    return written;
}

// The window's data module, as the program has one.
void use(const Table &table)
{
    DM = table.module;
}

// The seconds of the operation on each table; each goes first every other call, so that neither always
// finds the caches as the other left them.
std::pair<double, double> inTurn(
    int64_t call, const std::function<void(const Table &)> &operation, const Table &small, const Table &large)
{
    const auto on = [&](const Table &table) { return secondsOf([&] { operation(table); }); };
    if (call % 2 == 0) {
        const double onSmall = on(small);
        return {onSmall, on(large)};
    }
    const double onLarge = on(large);
    return {on(small), onLarge};
}

void reportGrowth(
    benchmark::State &state, const char *name, const std::vector<double> &small, const std::vector<double> &large)
{
    const double smallMedian = median(small);
    const double largeMedian = median(large);
    state.counters[std::string(name) + "_1e3_us"] = smallMedian * 1e6;
    state.counters[std::string(name) + "_1e6_us"] = largeMedian * 1e6;
    state.counters[std::string(name) + "_growth"] = smallMedian > 0 ? largeMedian / smallMedian : 0;
}

// ShraniVTabelo on both tables in turn, each call updating an existing card's row with a count that no
// earlier call wrote, so that every commit has a changed row to write.
void timeShraniVTabelo(benchmark::State &state, const QString &backend)
{
    if (const QString reason = TestDatabase::unavailableReason(backend); !reason.isEmpty()) {
        skipWithError(state, reason);
        return;
    }
    const Sync sync = state.range(0) == Synced ? Synced : Unsynced;
    Table &small = tableOf(backend, SmallTable);
    Table &large = tableOf(backend, LargeTable);
    if (!setSync(state, small, sync) || !setSync(state, large, sync))
        return;
    RecordingDialogs dialogs;
    TForm_Main window(std::make_unique<FakeEncoder>());
    {
        // The start-up sets the tokens the save reads; it logs on through a data module of its own, away
        // from the tables' sessions.
        TDM startUpModule;
        DM = &startUpModule;
        const bool startedUp = runFirstActivation(dialogs, StartUpFolder::parameters());
        DM = nullptr;
        if (!startedUp) {
            skipWithError(state, QStringLiteral("the start-up did not run as far as its logon dialog"));
            return;
        }
    }
    const QString from = LocaleFormat::dateToText(Clock::today());
    const QString to = LocaleFormat::dateToText(Clock::today().addDays(3));
    const auto save = [&](const Table &table, int64_t call) {
        use(table);
        window.ShraniVTabelo(cardAt(call, table.rows), nextCount(), from, to, 12, 34, QStringLiteral("Ana Novak"));
    };

    std::vector<double> smallTimes;
    std::vector<double> largeTimes;
    int64_t call = 0;
    for (auto _ : state) {
        try {
            const auto [onSmall, onLarge] = inTurn(
                call, [&](const Table &table) { save(table, call); }, small, large);
            ++call;
            smallTimes.push_back(onSmall);
            largeTimes.push_back(onLarge);
            state.SetIterationTime(onSmall + onLarge);
        } catch (const std::exception &error) {
            skipWithError(state, QString::fromUtf8(error.what()));
            return;
        }
    }
    for (const Table *table : {&small, &large}) {
        const int64_t stored
            = table->database->rows(QStringLiteral("SELECT COUNT(*) FROM NCARD")).value(0).value(0).toLongLong();
        if (stored != table->rows) {
            skipWithError(state, QStringLiteral("an existing card's row was added, not updated: %1 rows").arg(stored));
            return;
        }
    }
    if (!dialogs.boxes().isEmpty()) {
        skipWithError(state, dialogs.transcript());
        return;
    }
    reportGrowth(state, "save", smallTimes, largeTimes);
}

// The statement of BeriPodatkeKartice run bare on the same session: what the database itself takes.
void bareRowQuery(const Table &table, int32_t card)
{
    QSqlQuery query(table.module->GlavniSession->database());
    query.exec(QStringLiteral("SELECT STEVILO_ZETONOV, VELJA_OD, VELJA_DO, IME_PRIIMEK  FROM NCARD  WHERE NCARD=%1")
                   .arg(card));
    if (!query.next() || query.value(3).toString().isEmpty())
        throw std::runtime_error("the bare query did not find the card's row");
}

// BeriPodatkeKartice on both tables in turn, each followed by its bare statement; the reading's growth
// from 10^3 to 10^6 rows against the bare statement's.
void timeBeriPodatkeKartice(benchmark::State &state, const QString &backend)
{
    if (const QString reason = TestDatabase::unavailableReason(backend); !reason.isEmpty()) {
        skipWithError(state, reason);
        return;
    }
    Table &small = tableOf(backend, SmallTable);
    Table &large = tableOf(backend, LargeTable);
    auto encoder = std::make_unique<FakeEncoder>();
    FakeEncoder &fake = *encoder;
    fake.card().CardTokens = 105;
    RecordingDialogs dialogs;
    TForm_Main window(std::move(encoder));
    auto *name = namedChild<QLineEdit>(window, "eIme2");
    const auto read = [&](const Table &table, int64_t call) {
        use(table);
        name->clear();
        window.BeriPodatkeKartice(cardAt(2 * call, table.rows));
        fake.clearCalls();
        if (name->text().isEmpty() || window.state().ZetonovNaKartici != 5)
            throw std::runtime_error("the card's row or its tokens were not read");
    };

    std::vector<double> readSmall, readLarge, querySmall, queryLarge;
    int64_t call = 0;
    for (auto _ : state) {
        try {
            const auto [onSmall, onLarge] = inTurn(
                call, [&](const Table &table) { read(table, call); }, small, large);
            // Cards of their own, so that the bare statement never finds pages that the reading just loaded.
            querySmall.push_back(secondsOf([&] { bareRowQuery(small, cardAt(2 * call + 1, small.rows)); }));
            queryLarge.push_back(secondsOf([&] { bareRowQuery(large, cardAt(2 * call + 1, large.rows)); }));
            ++call;
            readSmall.push_back(onSmall);
            readLarge.push_back(onLarge);
            state.SetIterationTime(onSmall + onLarge);
        } catch (const std::exception &error) {
            skipWithError(state, QString::fromUtf8(error.what()));
            return;
        }
    }
    if (!dialogs.boxes().isEmpty()) {
        skipWithError(state, dialogs.transcript());
        return;
    }
    reportGrowth(state, "read", readSmall, readLarge);
    reportGrowth(state, "query", querySmall, queryLarge);
    state.counters["read_growth_per_query_growth"]
        = state.counters["query_growth"] > 0 ? state.counters["read_growth"] / state.counters["query_growth"] : 0;
}

// Two seconds a run: the ratios are of medians a few per cent apart, on a machine that others share.
void twoSecondsByHand(benchmark::internal::Benchmark *benchmark)
{
    benchmark->UseManualTime()->MinTime(2)->Unit(benchmark::kMicrosecond);
}

void bothSyncs(benchmark::internal::Benchmark *benchmark)
{
    twoSecondsByHand(benchmark->ArgName("sync")->Arg(Synced)->Arg(Unsynced));
}

} // namespace

BENCHMARK_CAPTURE(timeShraniVTabelo, sqlite, Sqlite)->Name("ShraniVTabelo/sqlite")->Apply(bothSyncs);
BENCHMARK_CAPTURE(timeBeriPodatkeKartice, sqlite, Sqlite)->Name("BeriPodatkeKartice/sqlite")->Apply(twoSecondsByHand);
BENCHMARK_CAPTURE(timeShraniVTabelo, postgres, Postgres)->Name("ShraniVTabelo/postgres")->Apply(bothSyncs);
BENCHMARK_CAPTURE(timeBeriPodatkeKartice, postgres, Postgres)
    ->Name("BeriPodatkeKartice/postgres")
    ->Apply(twoSecondsByHand);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, freeTables);
}
