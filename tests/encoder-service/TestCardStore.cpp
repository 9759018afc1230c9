/*
 * Tests CardStore against real JSON card files: a write that fails, two stores on one file, three
 * processes writing at once, and a lock held elsewhere. init() gives each test a new temporary
 * folder with cards 1001 and 1002, and the tests compare what a store returns with what
 * tokensInFile() parses straight from disk. The executable has two roles: started with
 * --add-tokens it is a writer process that runs addTokensRepeatedly() and exits, otherwise it runs
 * the tests.
 */
#include "CardStore.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const QJsonObject Tariff{{"TokenPrice", 1.5}, {"DayPrice", 4}};

QJsonObject card(int number, int tokens)
{
    return {{"CardId", number}, {"CardTokens", tokens}, {"CardName", QStringLiteral("Kartica %1").arg(number)}};
}

// Replaces the whole file, bypassing any store. A failure ends the run through qFatal, since a
// test without its card file would prove nothing.
void writeFile(const QString &path, const QJsonObject &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(content).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the file anew at each call, so no store's memory can hide what is on disk. A missing card
// or an unreadable file gives -1, which differs from a card holding 0 tokens.
int tokensInFile(const QString &path, int number)
{
    for (const QJsonValue &stored : QJsonDocument::fromJson(contents(path))["Cards"].toArray())
        if (stored["CardId"].toInt() == number)
            return stored["CardTokens"].toInt();
    return -1;
}

// While it lives, no file of the process may grow: a write fails as on a full disk, for root as well.
class NoFileGrowth
{
public:
    NoFileGrowth()
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // A write over the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write return an error that the store can report. It is set before the limit
        // drops.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit becomes 0. The hard limit keeps its value, so the destructor can
        // raise the soft one again without special rights.
        const rlimit none{0, m_previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileGrowth()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // The limit and the handler belong to the whole process; a copy would restore them a second
    // time, perhaps while another guard still relies on them.
    NoFileGrowth(const NoFileGrowth &) = delete;
    NoFileGrowth &operator=(const NoFileGrowth &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// The child's part in the test of services writing at the same time: add one token to its own card, again and
// again, as a service does with the card in its encoder.
int addTokensRepeatedly(const QString &path, int number, int times)
{
    // An exception becomes a line on stderr and exit code 1, which the parent test checks.
    try {
        CardStore store(path);
        store.load();
        for (int i = 0; i < times; ++i) {
            // The card must already be in the file, since the result is dereferenced unchecked. No
            // other process changes this number, so a token can vanish only if another writer puts
            // back an older copy of this card.
            QJsonObject own = *store.card(number);
            own["CardTokens"] = own["CardTokens"].toInt() + 1;
            store.putCard(own);
        }
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

} // namespace

class TestCardStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void failedWriteChangesNeitherTheFileNorWhatTheStoreGives();
    void storesSharingAFileKeepEachOthersCardsAndTheFilesTariff();
    void servicesWritingAtTheSameTimeLoseNoWrite();
    void lockHeldByAStoppedServiceFailsTheWriteInBoundedTime();

private:
    QString path() const { return m_folder->filePath(QStringLiteral("cards.json")); }

    // Replaced by init() before each test, which also deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestCardStore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    writeFile(path(), {{"Tariff", Tariff}, {"Cards", QJsonArray{card(1001, 105), card(1002, 112)}}});
}

// Were the change kept in memory, the next successful write, of any card, would put it on the card after all.
void TestCardStore::failedWriteChangesNeitherTheFileNorWhatTheStoreGives()
{
    CardStore store(path());
    store.load();
    const QByteArray before = contents(path());

    {
        // Lives in a block of its own, so that files can grow again before the second putCard()
        // below.
        const NoFileGrowth full;
        QVERIFY_THROWS_EXCEPTION(Exception, store.putCard(card(1001, 150)));
    }

    QCOMPARE(contents(path()), before);
    QCOMPARE(store.card(1001)->value("CardTokens").toInt(), 105);
    store.putCard(card(1002, 120));
    QCOMPARE(tokensInFile(path(), 1001), 105);
    QCOMPARE(tokensInFile(path(), 1002), 120);
}

void TestCardStore::storesSharingAFileKeepEachOthersCardsAndTheFilesTariff()
{
    CardStore first(path());
    CardStore second(path());
    first.load();
    second.load();

    first.putCard(card(1001, 150));
    // The second store sees 150 without another load().
    QCOMPARE(second.card(1001)->value("CardTokens").toInt(), 150);
    QJsonObject edited = QJsonDocument::fromJson(contents(path())).object();
    edited["Tariff"] = QJsonObject{{"TokenPrice", 2}, {"DayPrice", 10}};
    writeFile(path(), edited);
    // By now the file holds a card written by the first store and a tariff edited by hand. A store
    // that wrote back all it had loaded would undo both.
    second.putCard(card(1002, 120));
    // Card 1003 is not in the file yet, so this write has to add it.
    second.putCard(card(1003, 100));

    QCOMPARE(tokensInFile(path(), 1001), 150);
    QCOMPARE(tokensInFile(path(), 1002), 120);
    QCOMPARE(tokensInFile(path(), 1003), 100);
    QCOMPARE(QJsonDocument::fromJson(contents(path()))["Tariff"].toObject(), edited["Tariff"].toObject());
    QCOMPARE(first.card(1002)->value("CardTokens").toInt(), 120);
    // The file now says 2, but the first store still gives the price it loaded: picking up another
    // store's cards does not bring in a new tariff.
    QCOMPARE(first.tokenPrice(), 1.5);
}

void TestCardStore::servicesWritingAtTheSameTimeLoseNoWrite()
{
    // Three writers make 150 writes each, 450 in all to one file, and each card must end at 100 +
    // 150 = 250.
    constexpr int Times = 150;
    const QList<int> numbers{1001, 1002, 2001};
    writeFile(path(), {{"Tariff", Tariff}, {"Cards", QJsonArray{card(1001, 100), card(1002, 100), card(2001, 100)}}});
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const int number : numbers) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        // All writers are started before the first is waited for, so that their writes overlap.
        writers.back()->start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--add-tokens"), path(), QString::number(number), QString::number(Times)});
    }
    for (const auto &writer : writers) {
        QVERIFY(writer->waitForFinished(120000));
        QCOMPARE(writer->exitCode(), 0);
    }

    for (const int number : numbers)
        QVERIFY2(tokensInFile(path(), number) == 100 + Times,
            qPrintable(QStringLiteral("card %1 has %2 tokens: a write of its service was lost")
                           .arg(number)
                           .arg(tokensInFile(path(), number))));
}

void TestCardStore::lockHeldByAStoppedServiceFailsTheWriteInBoundedTime()
{
    CardStore store(path());
    store.load();
    const QByteArray before = contents(path());
    // flock() belongs to the open file, not to the process, so this separate open shuts out the
    // store just as another process would. The name must match the store's own lock file: the card
    // file's path plus ".lock".
    const int lock = ::open(QFile::encodeName(path() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);

    QElapsedTimer waited;
    waited.start();
    QVERIFY_THROWS_EXCEPTION(Exception, store.putCard(card(1001, 150)));
    QVERIFY2(waited.elapsed() < 30000, "a held lock fails the write, it does not hang the service");
    ::close(lock);

    QCOMPARE(contents(path()), before);
    // With the lock released by close(), the same write goes through, so the failed attempt left
    // nothing behind that blocks the store.
    store.putCard(card(1001, 150));
    QCOMPARE(tokensInFile(path(), 1001), 150);
}

int main(int argc, char **argv)
{
    // Must come before qExec(), which would reject --add-tokens as an unknown option. The five
    // arguments are the program, the option, the path, the card number and the count.
    if (argc == 5 && qstrcmp(argv[1], "--add-tokens") == 0)
        return addTokensRepeatedly(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    QCoreApplication application(argc, argv);
    TestCardStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestCardStore.moc"
