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
// Several services may share one file: the cards are always read from it, and every write re-reads it under
// a lock (the file's name with ".lock" appended) and changes only its own card.
class CardStore
{
public:
    explicit CardStore(const QString &path);

    // Writes a file with demo cards when there is none; reads the tariff. Throws Exception when the file cannot
    // be read or written.
    void load();
    // Re-reads only the tariff.
    void reloadTariff();

    const QString &path() const { return m_path; }
    // The card as the file holds it now. Throws Exception when the file cannot be read.
    std::optional<QJsonObject> card(int number) const;
    // Replaces the card with the same CardId, or adds it, and writes the file. Throws Exception when the file
    // cannot be locked, read or written; the file is then as it was.
    void putCard(const QJsonObject &card);
    double tokenPrice() const;
    double dayPrice() const;

private:
    QJsonObject read() const;
    void write(const QJsonObject &content) const;

    QString m_path;
    QJsonObject m_tariff;
};
