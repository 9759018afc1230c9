/*
 * Keeps the cards and the tariff as one JSON document on disk. A card lookup parses the file anew,
 * while the two prices come from a copy of the tariff that load() and reloadTariff() refresh;
 * before either has run, both prices are 0. A writer takes the lock, reads the file again, changes
 * one card and swaps in a whole new file. Readers take no lock and rely on that swap.
 */
#include "CardStore.h"

#include "platform/Exception.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Another service holds the lock only while it reads and writes the file; one that is stopped must not hang
// this one for good.
constexpr int LockWaitMilliseconds = 5000;

// The card file's lock, held from reading the file until its new version is in place. flock() is freed by
// the kernel when its holder dies, so no stale lock is left behind.
class CardFileLock
{
public:
    explicit CardFileLock(const QString &cardsPath)
    {
        // The lock sits on a file of its own because write() replaces the card file. A lock on the
        // card file itself would stay with the replaced file, and the next service would lock a
        // different one.
        const QString lockPath = cardsPath + QStringLiteral(".lock");
        // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would
        // hold the lock after this object has closed its own.
        m_descriptor = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor < 0)
            throw Exception(QStringLiteral("Cannot write %1: cannot open %2: %3").arg(cardsPath, lockPath, reason()));
        const QDeadlineTimer deadline(LockWaitMilliseconds);
        // Tries without blocking, with a pause of a millisecond between tries, so that the
        // deadline can be checked. A lock held elsewhere or an interrupted call is tried again;
        // other errors end the wait at once.
        while (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                // The reason is taken before close(), which may change errno. The destructor does
                // not run when the constructor throws, so the descriptor has to be closed here.
                const QString why = errno == EWOULDBLOCK ? QStringLiteral("another service holds it") : reason();
                ::close(m_descriptor);
                throw Exception(QStringLiteral("Cannot write %1: cannot lock %2: %3").arg(cardsPath, lockPath, why));
            }
            QThread::msleep(1);
        }
    }

    // Closing gives up the lock. The lock file itself stays: were it removed, two services could
    // each lock a different file of the same name.
    ~CardFileLock() { ::close(m_descriptor); }

    CardFileLock(const CardFileLock &) = delete;
    CardFileLock &operator=(const CardFileLock &) = delete;

private:
    static QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

    int m_descriptor = -1;
};

// Gives every key a starting value, which demoCards() then overwrites where a card differs. A
// count of 12 is stored as 112, a count of 0 as 0.
QJsonObject demoCard(int number, int tokens, const QString &name)
{
    return {
        {"CardId", number},
        {"CardTokens", tokens == 0 ? 0 : tokens + 100},
        {"ValidFrom", 0},
        {"ValidTo", 0},
        {"CardName", name},
        {"IsValid", true},
        {"InUse", false},
        {"HasHotel", false},
        {"HasTokenAccount", false},
        {"TokenBalance", 0},
        {"TokenLimit", 0},
        {"TokenDontReturn", 0},
        {"HasDeposit", false},
        {"DepositValue", 0},
        {"HasDepositReturn", false},
        {"DepositReturnValue", 0},
        {"DepositReversalValue", 0},
        {"TokensReversalValue", 0},
        {"AccountReversalValue", 0},
        {"ReturnRefundCount", 0},
        {"ReturnRefundValue", 0},
        {"ReturnChargeCount", 0},
        {"ReturnChargeValue", 0},
        {"CanEmpty", true},
        {"CanReverse", true},
        {"CanExit", true},
        {"HasExitCharge", false},
        {"ExitChargeCount", 0},
        {"ExitChargeValue", 0},
        {"CanExitAccount2", false},
    };
}

QJsonObject demoCards()
{
    QJsonObject hotelGuest = demoCard(1002, 12, "Ana Novak");
    hotelGuest["ValidFrom"] = 45292;
    hotelGuest["ValidTo"] = 45298;
    hotelGuest["HasHotel"] = true;
    hotelGuest["HasTokenAccount"] = true;
    hotelGuest["TokenBalance"] = 20;
    hotelGuest["TokenLimit"] = 50;
    hotelGuest["TokenDontReturn"] = 2;
    hotelGuest["HasDeposit"] = true;
    hotelGuest["DepositValue"] = 10.5;
    hotelGuest["HasDepositReturn"] = true;
    hotelGuest["DepositReturnValue"] = 10.5;

    QJsonObject leaving = demoCard(1003, 5, "Marko Kos");
    leaving["InUse"] = true;
    leaving["HasExitCharge"] = true;
    leaving["ExitChargeCount"] = 2;
    leaving["ExitChargeValue"] = 3;
    leaving["CanExitAccount2"] = true;
    leaving["HasTokenAccount"] = true;
    leaving["TokenBalance"] = 8;

    return {
        {"Tariff", QJsonObject{{"TokenPrice", 1.5}, {"DayPrice", 4}}},
        {"Cards", QJsonArray{demoCard(1001, 0, QString()), hotelGuest, leaving}},
    };
}

} // namespace

CardStore::CardStore(const QString &path) : m_path(path)
{
}

void CardStore::load()
{
    if (!QFile::exists(m_path)) {
        const CardFileLock lock(m_path);
        // Another service may have made it meanwhile.
        if (!QFile::exists(m_path))
            write(demoCards());
    }
    // A file without a Tariff object gives an empty one, and both prices then read as 0.
    m_tariff = read()["Tariff"].toObject();
}

void CardStore::reloadTariff()
{
    m_tariff = read()["Tariff"].toObject();
}

QJsonObject CardStore::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        throw Exception(QStringLiteral("%1 is not a card file: %2").arg(m_path, error.errorString()));
    return document.object();
}

// The new version replaces the file only once it is complete, so a reader never sees half of it. Unbuffered,
// because a buffered write that fails only when flushed (a full disk) still lets commit() put an empty file in
// place of the cards.
void CardStore::write(const QJsonObject &content) const
{
    QSaveFile file(m_path);
    const QByteArray bytes = QJsonDocument(content).toJson();
    // The order matters: commit() is reached only when all bytes were written. Otherwise the
    // QSaveFile is destroyed uncommitted, which drops its temporary file and leaves the old card
    // file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
}

std::optional<QJsonObject> CardStore::card(int number) const
{
    // The first match wins. toInt() gives 0 for a CardId that is missing or not a number, so such
    // an entry would answer to number 0.
    for (const QJsonValue &card : read()["Cards"].toArray())
        if (card["CardId"].toInt() == number)
            return card.toObject();
    return std::nullopt;
}

void CardStore::putCard(const QJsonObject &card)
{
    // Taken before the read, because two services that both read and then both wrote would lose
    // the earlier change. read() and write() do not lock themselves: a second flock() through
    // another descriptor would wait for this one until the deadline.
    const CardFileLock lock(m_path);
    QJsonObject content = read();
    QJsonArray cards = content["Cards"].toArray();
    const int number = card["CardId"].toInt();
    const auto same = std::find_if(
        cards.begin(), cards.end(), [number](const QJsonValue &stored) { return stored["CardId"].toInt() == number; });
    // The stored object is replaced whole, not merged: a key that the new card lacks is gone from
    // the file.
    if (same == cards.end())
        cards.append(card);
    else
        *same = card;
    content["Cards"] = cards;
    write(content);
}

double CardStore::tokenPrice() const
{
    return m_tariff["TokenPrice"].toDouble();
}

double CardStore::dayPrice() const
{
    return m_tariff["DayPrice"].toDouble();
}
