#pragma once

#include "encoder/IKIVEncoder.h"

#include <QHash>
#include <QStringList>

// What the fake encoder reports: every read property.
struct FakeCardState
{
    double IssueValue = 0;
    int32_t CardTokens = 0;
    int32_t CardId = 0;
    WordBool HasHotel = WordFalse;
    WordBool HasDeposit = WordFalse;
    QString CardName;
    WordBool HasTokenAccount = WordFalse;
    WordBool IsValid = WordFalse;
    WordBool InUse = WordFalse;
    int32_t TokenBalance = 0;
    int32_t TokenLimit = 0;
    double DepositValue = 0;
    WordBool CanEmpty = WordFalse;
    WordBool CanReverse = WordFalse;
    double TokensReversalValue = 0;
    double AccountReversalValue = 0;
    double DepositReversalValue = 0;
    int32_t TokenDontReturn = 0;
    int32_t ReturnRefundCount = 0;
    int32_t ReturnChargeCount = 0;
    double ReturnRefundValue = 0;
    double ReturnChargeValue = 0;
    WordBool HasDepositReturn = WordFalse;
    double DepositReturnValue = 0;
    WordBool CanExit = WordFalse;
    WordBool HasExitCharge = WordFalse;
    WordBool CanExitAccount2 = WordFalse;
    int32_t ExitChargeCount = 0;
    double ExitChargeValue = 0;
};

// An in-process encoder for tests of the order of calls a handler makes. Every call, property reads
// included, is recorded in order as text: "ReadCard(4242,2)", "setIssueTokens(108)", "setIssueName(Ana)",
// "CardTokens()". Members are named as in IKIVEncoder ("setIssueTokens", not "IssueTokens").
// Written out rather than generated from the interface's XML: the compiler checks each override against
// IKIVEncoder, and the tests set the card's state by field name, which a generated or name-keyed state
// would no longer check.
class FakeEncoder : public IKIVEncoder
{
public:
    // The state the read properties report; change it freely.
    FakeCardState &card() { return m_card; }
    // What a method with a result returns from now on (0 until set).
    void setResult(const QString &method, int32_t result);
    // The next call of the member is recorded and then throws EOleException with this message.
    void failNext(const QString &member, const QString &message);

    const QStringList &calls() const { return m_calls; }
    // The calls of these members only, in order.
    QStringList calls(const QStringList &members) const;
    void clearCalls() { m_calls.clear(); }

    int32_t SystemSetup(ParentWindow parentWindow) override;
    void Login(ParentWindow parentWindow) override;
    void RefreshTables() override;
    void setIssueTokens(int32_t value) override;
    void setIssueValidFrom(double value) override;
    void setIssueValidTo(double value) override;
    void BeginIssue() override;
    double IssueValue() override;
    int32_t PrepareIssue() override;
    int32_t IssueCard(ParentWindow parentWindow, int32_t uiMode) override;
    void setIssueOption(int32_t value) override;
    int32_t ReadCard(ParentWindow parentWindow, int32_t uiMode) override;
    int32_t CardTokens() override;
    int32_t CardId() override;
    WordBool HasHotel() override;
    WordBool HasDeposit() override;
    QString CardName() override;
    WordBool HasTokenAccount() override;
    WordBool IsValid() override;
    WordBool InUse() override;
    int32_t TokenBalance() override;
    int32_t TokenLimit() override;
    double DepositValue() override;
    WordBool CanEmpty() override;
    WordBool CanReverse() override;
    double TokensReversalValue() override;
    double AccountReversalValue() override;
    double DepositReversalValue() override;
    int32_t TokenDontReturn() override;
    int32_t ReturnRefundCount() override;
    int32_t ReturnChargeCount() override;
    double ReturnRefundValue() override;
    double ReturnChargeValue() override;
    WordBool HasDepositReturn() override;
    double DepositReturnValue() override;
    int32_t EmptyCard(ParentWindow parentWindow, int32_t uiMode) override;
    int32_t ReverseCard(ParentWindow parentWindow, int32_t uiMode) override;
    WordBool CanExit() override;
    int32_t ExitCard(ParentWindow parentWindow, int32_t uiMode) override;
    WordBool HasExitCharge() override;
    void setExitTokenCharge(WordBool value) override;
    WordBool CanExitAccount2() override;
    void setExitAccount2(WordBool value) override;
    int32_t ExitChargeCount() override;
    double ExitChargeValue() override;
    void setIssueName(const QString &value) override;

private:
    void record(const QString &member, const QStringList &arguments = {});
    template <typename T>
    T read(const char *member, const T &value);
    int32_t resultOf(const char *member, const QStringList &arguments);
    int32_t cardMethod(const char *member, ParentWindow parentWindow, int32_t uiMode);

    FakeCardState m_card;
    QHash<QString, int32_t> m_results;
    QHash<QString, QString> m_failures;
    QStringList m_calls;
};
