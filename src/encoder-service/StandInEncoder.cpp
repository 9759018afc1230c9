/*
 * Plays a card encoder over the card store. Put properties collect in a pending issue or in the
 * exit options, and the card methods apply them to a copy of the inserted card, which is stored
 * only when the change succeeds. An issue runs as BeginIssue, the puts, PrepareIssue for its
 * value, then IssueCard. Card properties are reported from the state last read or written, so
 * inserting or removing a card does not alter them until ReadCard or a successful change.
 */
#include "StandInEncoder.h"

#include "CardStore.h"
#include "platform/Exception.h"

#include <algorithm>
#include <utility>

namespace {

// Token counts are passed with this added: 105 means five tokens and 100 means none.
constexpr int TokenOffset = 100;

// What an issue writes: the pending issue's property and the card's key it goes to.
constexpr std::pair<const char *, const char *> IssueFields[] = {
    {"IssueTokens", "CardTokens"},
    {"IssueValidFrom", "ValidFrom"},
    {"IssueValidTo", "ValidTo"},
    {"IssueName", "CardName"},
};

// Flags may be JSON booleans or numbers, so -1 counts as set; a missing key counts as not set.
bool isSet(const QJsonValue &flag)
{
    return flag.isBool() ? flag.toBool() : flag.toInt() != 0;
}

} // namespace

StandInEncoder::StandInEncoder(CardStore &store) : m_store(store)
{
}

void StandInEncoder::insertCard(int number)
{
    if (!m_store.card(number))
        throw Exception(QStringLiteral("No card %1 in %2").arg(number).arg(m_store.path()));
    m_inserted = number;
}

void StandInEncoder::removeCard()
{
    m_inserted.reset();
}

std::optional<QJsonObject> StandInEncoder::cardInEncoder() const
{
    return m_inserted ? m_store.card(*m_inserted) : std::nullopt;
}

void StandInEncoder::write(const QJsonObject &card)
{
    m_store.putCard(card);
    // Assigned after the store call, so an exception there leaves the reported state as it was.
    m_read = card;
}

int StandInEncoder::SystemSetup(qulonglong)
{
    return Done;
}

void StandInEncoder::Login(qulonglong)
{
}

void StandInEncoder::RefreshTables()
{
    m_store.reloadTariff();
}

void StandInEncoder::BeginIssue()
{
    // Drops whatever an unfinished issue had collected, so values put before this call are lost.
    // The exit options stay.
    m_issueOpen = true;
    m_issue = QJsonObject();
    m_issueValue = 0;
}

int StandInEncoder::PrepareIssue()
{
    if (!m_issueOpen)
        return NothingPending;
    // A count of 105 is priced as 5 tokens; a missing one, or one below 100, as 0 instead of a
    // negative number.
    const int tokens = std::max(m_issue.value("IssueTokens").toInt() - TokenOffset, 0);
    const double from = m_issue.value("IssueValidFrom").toDouble();
    const double to = m_issue.value("IssueValidTo").toDouble();
    // Both end days count: from 10 to 12 gives 12 - 10 + 1 = 3 days. A missing date or a reversed
    // range adds nothing.
    const double days
        = m_issue.contains("IssueValidFrom") && m_issue.contains("IssueValidTo") && to >= from ? to - from + 1 : 0;
    m_issueValue = tokens * m_store.tokenPrice() + days * m_store.dayPrice();
    return Done;
}

int StandInEncoder::changeCard(const char *permission, const std::function<int(QJsonObject &)> &change)
{
    std::optional<QJsonObject> card = cardInEncoder();
    if (!card)
        return NoCard;
    if (permission && !isSet((*card)[permission]))
        return NotAllowed;
    // The change works on a copy, so edits made before it returns anything but Done are dropped.
    const int result = change(*card);
    if (result == Done)
        write(*card);
    return result;
}

int StandInEncoder::IssueCard(qulonglong, int)
{
    return changeCard(nullptr, [this](QJsonObject &card) {
        if (!m_issueOpen)
            return NothingPending;
        // Only a count that was put is checked: 99 is refused, 100 issues no tokens, and an issue
        // without a count passes.
        if (m_issue.contains("IssueTokens") && m_issue.value("IssueTokens").toInt() < TokenOffset)
            return InvalidIssue;
        QJsonObject previous;
        // The old values of all four fields are saved, also of those this issue leaves alone, so
        // that ReverseCard can put the whole set back. The next issue replaces them, so only the
        // latest one can be reversed.
        for (const auto &[issued, written] : IssueFields) {
            previous[written] = card[written];
            if (m_issue.contains(issued))
                card[written] = m_issue.value(issued);
        }
        card["LastIssue"] = previous;
        // This is the result of the last PrepareIssue, or 0 when it was not called since
        // BeginIssue.
        card["TokensReversalValue"] = m_issueValue;
        m_issueOpen = false;
        return Done;
    });
}

int StandInEncoder::ReadCard(qulonglong, int)
{
    const std::optional<QJsonObject> card = cardInEncoder();
    // Without a card the state is cleared, so that the previous card's values are no longer
    // reported.
    m_read = card.value_or(QJsonObject());
    return card ? Done : NoCard;
}

int StandInEncoder::EmptyCard(qulonglong, int)
{
    return changeCard("CanEmpty", [](QJsonObject &card) {
        for (const auto &[issued, written] : IssueFields)
            card[written] = written == QLatin1String("CardName") ? QJsonValue(QString()) : QJsonValue(0);
        // With this gone, ReverseCard finds nothing to undo on an emptied card.
        card.remove("LastIssue");
        card["TokensReversalValue"] = 0;
        return Done;
    });
}

int StandInEncoder::ReverseCard(qulonglong, int)
{
    return changeCard("CanReverse", [](QJsonObject &card) {
        const QJsonObject previous = card["LastIssue"].toObject();
        if (previous.isEmpty())
            return NothingPending;
        for (auto it = previous.begin(); it != previous.end(); ++it)
            card[it.key()] = it.value();
        card.remove("LastIssue");
        card["TokensReversalValue"] = 0;
        return Done;
    });
}

int StandInEncoder::ExitCard(qulonglong, int)
{
    return changeCard("CanExit", [this](QJsonObject &card) {
        if (isSet(m_exitOptions.value("ExitTokenCharge")) && isSet(card["HasExitCharge"])) {
            const int charge = card["ExitChargeCount"].toInt();
            if (isSet(m_exitOptions.value("ExitAccount2")) && isSet(card["CanExitAccount2"])) {
                card["TokenBalance"] = card["TokenBalance"].toInt() - charge;
            } else {
                // With a charge of 3, 105 becomes 102; with a charge of 8 it stops at 100, no
                // tokens. A stored 0, as EmptyCard leaves it, is not raised to 100.
                const int tokens = card["CardTokens"].toInt();
                if (tokens > 0)
                    card["CardTokens"] = std::max(tokens - charge, TokenOffset);
            }
        }
        card["InUse"] = false;
        return Done;
    });
}

QJsonValue StandInEncoder::reported(const QString &name) const
{
    return name == QLatin1String("IssueValue") ? QJsonValue(m_issueValue) : m_read[name];
}

void StandInEncoder::put(const QString &name, const QJsonValue &value)
{
    // The prefix alone decides. Exit options outlast BeginIssue and ExitCard and hold until they
    // are put again.
    if (name.startsWith(QLatin1String("Exit")))
        m_exitOptions[name] = value;
    else
        m_issue[name] = value;
}
