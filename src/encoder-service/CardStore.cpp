#include "CardStore.h"

#include "platform/Exception.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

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
        const QJsonObject demo = demoCards();
        m_cards = demo["Cards"].toArray();
        m_tariff = demo["Tariff"].toObject();
        save();
        return;
    }
    const QJsonObject file = read();
    m_cards = file["Cards"].toArray();
    m_tariff = file["Tariff"].toObject();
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

void CardStore::save() const
{
    QSaveFile file(m_path);
    const QJsonObject content{{"Tariff", m_tariff}, {"Cards", m_cards}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(content).toJson()) < 0 || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
}

std::optional<QJsonObject> CardStore::card(int number) const
{
    for (const QJsonValue &card : m_cards)
        if (card["CardId"].toInt() == number)
            return card.toObject();
    return std::nullopt;
}

void CardStore::putCard(const QJsonObject &card)
{
    const int number = card["CardId"].toInt();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_cards.at(i)["CardId"].toInt() == number) {
            m_cards[i] = card;
            save();
            return;
        }
    }
    m_cards.append(card);
    save();
}

double CardStore::tokenPrice() const
{
    return m_tariff["TokenPrice"].toDouble();
}

double CardStore::dayPrice() const
{
    return m_tariff["DayPrice"].toDouble();
}
