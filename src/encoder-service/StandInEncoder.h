#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <functional>
#include <optional>

class CardStore;

// What the stand-in encoder does with the card in it. The card methods return Done or the reason
// nothing was done; every change to a card is written to the card file at once. Its methods are the
// interface's, as the adaptor generated from the interface's XML calls them; the stand-in shows no
// windows, so the parent window and the interface level go unused.
class StandInEncoder : public QObject
{
    Q_OBJECT

public:
    enum Result {
        Done = 0,
        NoCard = 1,
        NotAllowed = 2, // the card does not allow it
        NothingPending = 3, // no issue begun, or nothing to reverse
        InvalidIssue = 4, // an issued token count without the offset of 100
    };

    explicit StandInEncoder(CardStore &store);

    // Throws Exception when the card file has no card with that number.
    void insertCard(int number);
    void removeCard();

    int SystemSetup(qulonglong parentWindow);
    // The stand-in has no operator accounts: everyone is logged in.
    void Login(qulonglong parentWindow);
    void RefreshTables();
    void BeginIssue();
    int PrepareIssue();
    int IssueCard(qulonglong parentWindow, int uiMode);
    int ReadCard(qulonglong parentWindow, int uiMode);
    int EmptyCard(qulonglong parentWindow, int uiMode);
    int ReverseCard(qulonglong parentWindow, int uiMode);
    int ExitCard(qulonglong parentWindow, int uiMode);

    // A read property: what the last card method left, or the value of the pending issue.
    QJsonValue reported(const QString &name) const;
    // A put property: part of the pending issue, or an exit option.
    void put(const QString &name, const QJsonValue &value);

private:
    std::optional<QJsonObject> cardInEncoder() const;
    void write(const QJsonObject &card);
    // Changes the card in the encoder when it allows it (permission: the card's key, or none) and writes
    // it when the change returns Done.
    int changeCard(const char *permission, const std::function<int(QJsonObject &)> &change);

    CardStore &m_store;
    std::optional<int> m_inserted;
    QJsonObject m_read;
    bool m_issueOpen = false;
    QJsonObject m_issue;
    double m_issueValue = 0;
    QJsonObject m_exitOptions;
};
