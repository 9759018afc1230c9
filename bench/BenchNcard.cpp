#include "BenchMain.h"
#include "BenchWindow.h"
#include "FakeEncoder.h"
#include "NamedChild.h"
#include "TestDatabase.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/Clock.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleSession.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace {

enum Index { WithoutIndex = 0, WithIndex = 1 };
// Synced is the program's own setting: each commit waits for the disk, which costs the same at every table
// size and varies from one commit to the next. Unsynced leaves the statements' own cost.
enum Sync { Unsynced = 0, Synced = 1 };

const std::initializer_list<int64_t> TableSizes = {1000, 100000, 1000000};

std::map<std::pair<int64_t, bool>, std::unique_ptr<TestDatabase>> &databases()
{
    static std::map<std::pair<int64_t, bool>, std::unique_ptr<TestDatabase>> kept;
    return kept;
}

// NCARD holding cards 1 to rows, filled once and shared by the benchmarks on that size.
TestDatabase &ncardWith(int64_t rows, bool indexed)
{
    std::unique_ptr<TestDatabase> &database = databases()[{rows, indexed}];
    if (database)
        return *database;
    database = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
    if (!indexed)
        database->execute(QStringLiteral("DROP INDEX NCARD_NCARD"));
    database->execute(
        QStringLiteral("WITH RECURSIVE card(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM card WHERE n < ?) "
                       "INSERT INTO NCARD (NCARD, VELJA_OD, VELJA_DO, STEVILO_ZETONOV, ID_PLOVILA, "
                       "ID_LASTNIKA, IME_PRIIMEK) "
                       "SELECT n, '2024-01-01', '2024-01-04', 5, 12, 34, 'Guest ' || n FROM card"),
        {QVariant::fromValue<qint64>(rows)});
    return *database;
}

// The cards in an order that jumps across the table, so that no call finds its row beside the last one.
int32_t cardAt(int64_t call, int64_t rows)
{
    return static_cast<int32_t>(call * 7919 % rows + 1);
}

void timeShraniVTabelo(benchmark::State &state)
{
    const int64_t rows = state.range(0);
    TestDatabase &database = ncardWith(rows, state.range(1) == WithIndex);
    BenchWindow bench(database, std::make_unique<FakeEncoder>());
    TForm_Main &window = bench.window();
    window.state().SteviloZetonov = 5;
    if (state.range(2) == Unsynced && !QSqlQuery(DM->GlavniSession->database()).exec("PRAGMA synchronous = OFF")) {
        skipWithError(state, QStringLiteral("SQLite did not take synchronous = OFF"));
        return;
    }
    const QString from = LocaleFormat::dateToText(Clock::today());
    const QString to = LocaleFormat::dateToText(Clock::today().addDays(3));

    int64_t call = 0;
    for (auto _ : state) {
        try {
            window.ShraniVTabelo(cardAt(call++, rows), 5, from, to, 12, 34, QStringLiteral("Ana Novak"));
        } catch (const std::exception &error) {
            skipWithError(state, QString::fromUtf8(error.what()));
            break;
        }
    }
    const int64_t stored = database.rows(QStringLiteral("SELECT COUNT(*) FROM NCARD")).value(0).value(0).toLongLong();
    if (const QString boxes = bench.unexpectedBoxes(); !boxes.isEmpty())
        skipWithError(state, boxes);
    else if (stored != rows)
        skipWithError(state, QStringLiteral("an existing card's row was added, not updated: %1 rows").arg(stored));
}

void timeBeriPodatkeKartice(benchmark::State &state)
{
    const int64_t rows = state.range(0);
    auto encoder = std::make_unique<FakeEncoder>();
    FakeEncoder &fake = *encoder;
    fake.card().CardTokens = 105;
    BenchWindow bench(ncardWith(rows, state.range(1) == WithIndex), std::move(encoder));
    TForm_Main &window = bench.window();

    int64_t call = 0;
    for (auto _ : state) {
        window.BeriPodatkeKartice(cardAt(call++, rows));
        fake.clearCalls();
    }
    if (const QString boxes = bench.unexpectedBoxes(); !boxes.isEmpty())
        skipWithError(state, boxes);
    else if (namedChild<QLineEdit>(window, "eIme2")->text().isEmpty() || window.state().ZetonovNaKartici != 5)
        skipWithError(state, QStringLiteral("the card's row or its tokens were not read"));
}

void readings(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"rows", "index"});
    for (const Index index : {WithIndex, WithoutIndex})
        for (const int64_t rows : TableSizes)
            benchmark->Args({rows, index});
    benchmark->Unit(benchmark::kMicrosecond);
}

// Without the index only unsynced: waiting for the disk would only blur the cost of the scans.
void writes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"rows", "index", "sync"});
    for (const auto &[index, sync] : {std::pair{WithIndex, Synced}, {WithIndex, Unsynced}, {WithoutIndex, Unsynced}})
        for (const int64_t rows : TableSizes)
            benchmark->Args({rows, index, sync});
    benchmark->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(timeShraniVTabelo)->Name("ShraniVTabelo")->Apply(writes);
BENCHMARK(timeBeriPodatkeKartice)->Name("BeriPodatkeKartice")->Apply(readings);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [] { databases().clear(); });
}
