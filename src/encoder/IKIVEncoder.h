#pragma once

#include <QString>
#include <cstdint>

// A 16-bit COM boolean: -1 is written for true, 0 for false; any non-zero value read is true.
using WordBool = int16_t;
constexpr WordBool WordTrue = -1;
constexpr WordBool WordFalse = 0;

// The parent window: the main window's native window id.
using ParentWindow = uint64_t;

// The card encoder's interface, members in their order. Every member raises EOleException when the
// call fails (the first call also when the connection fails). Declared by hand, apart from the XML that the
// bus classes are generated from, so that the window and its tests' fake encoder need no D-Bus.
class IKIVEncoder
{
public:
    virtual ~IKIVEncoder() = default;

    virtual int32_t SystemSetup(ParentWindow parentWindow) = 0;
    virtual void Login(ParentWindow parentWindow) = 0;
    virtual void RefreshTables() = 0;
    virtual void setIssueTokens(int32_t value) = 0;
    virtual void setIssueValidFrom(double value) = 0;
    virtual void setIssueValidTo(double value) = 0;
    virtual void BeginIssue() = 0;
    virtual double IssueValue() = 0;
    virtual int32_t PrepareIssue() = 0;
    virtual int32_t IssueCard(ParentWindow parentWindow, int32_t uiMode) = 0;
    virtual void setIssueOption(int32_t value) = 0;
    virtual int32_t ReadCard(ParentWindow parentWindow, int32_t uiMode) = 0;
    virtual int32_t CardTokens() = 0;
    virtual int32_t CardId() = 0;
    virtual WordBool HasHotel() = 0;
    virtual WordBool HasDeposit() = 0;
    virtual QString CardName() = 0;
    virtual WordBool HasTokenAccount() = 0;
    virtual WordBool IsValid() = 0;
    virtual WordBool InUse() = 0;
    virtual int32_t TokenBalance() = 0;
    virtual int32_t TokenLimit() = 0;
    virtual double DepositValue() = 0;
    virtual WordBool CanEmpty() = 0;
    virtual WordBool CanReverse() = 0;
    virtual double TokensReversalValue() = 0;
    virtual double AccountReversalValue() = 0;
    virtual double DepositReversalValue() = 0;
    virtual int32_t TokenDontReturn() = 0;
    virtual int32_t ReturnRefundCount() = 0;
    virtual int32_t ReturnChargeCount() = 0;
    virtual double ReturnRefundValue() = 0;
    virtual double ReturnChargeValue() = 0;
    virtual WordBool HasDepositReturn() = 0;
    virtual double DepositReturnValue() = 0;
    virtual int32_t EmptyCard(ParentWindow parentWindow, int32_t uiMode) = 0;
    virtual int32_t ReverseCard(ParentWindow parentWindow, int32_t uiMode) = 0;
    virtual WordBool CanExit() = 0;
    virtual int32_t ExitCard(ParentWindow parentWindow, int32_t uiMode) = 0;
    virtual WordBool HasExitCharge() = 0;
    virtual void setExitTokenCharge(WordBool value) = 0;
    virtual WordBool CanExitAccount2() = 0;
    virtual void setExitAccount2(WordBool value) = 0;
    virtual int32_t ExitChargeCount() = 0;
    virtual double ExitChargeValue() = 0;
    // Reached by name, not by its place in the interface.
    virtual void setIssueName(const QString &value) = 0;
};
