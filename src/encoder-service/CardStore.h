#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The cards the stand-in encoder knows, and its tariff, kept in a JSON file:
//   {"Tariff": {"TokenPrice": 1.5, "DayPrice": 4},
//    "Cards": [{"CardId": 1001, "CardTokens": 112, "ValidFrom": 45292, "ValidTo": 45298, "CardName": "...",
//               "IsValid": true, ...}]}
// A card's keys are the encoder's read properties (CardTokens as the encoder reports it: 0 for none, else
// count + 100), plus its validity days and the last issue a reversal would undo.
class CardStore
{
public:
    explicit CardStore(const QString &path);

    // Writes a file with demo cards when there is none. Throws Exception when the file cannot be read.
    void load();
    // Re-reads only the tariff.
    void reloadTariff();
    // Throws Exception when the file cannot be written.
    void save() const;

    const QString &path() const { return m_path; }
    std::optional<QJsonObject> card(int number) const;
    // Replaces the card with the same CardId and writes the file.
    void putCard(const QJsonObject &card);
    double tokenPrice() const;
    double dayPrice() const;

private:
    QJsonObject read() const;

    QString m_path;
    QJsonArray m_cards;
    QJsonObject m_tariff;
};
