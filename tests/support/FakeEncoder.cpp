/*
 * Stands in for the encoder in tests: each call is logged as text, and the answers come from what
 * the test has set up. Every member goes through `record`, which writes the log entry and throws
 * if a failure was ordered for that member. Property reads then return a field of `m_card`, and
 * methods with a result code return the one set for them, or 0. Nothing is simulated: setters and
 * card methods leave `m_card` as it is, and no order of calls is enforced.
 */
#include "FakeEncoder.h"

#include "encoder/EOleException.h"

#include <QLocale>

namespace {

// Gives the shortest text that reads back as the same double, so expected log entries can be
// written plainly: 12.5 is logged as "12.5", without padding or lost digits.
QString text(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Holds for every later call of the method until it is set again. Only members that go through
// `resultOf` look at it; for a property read or a setter it has no effect.
void FakeEncoder::setResult(const QString &method, int32_t result)
{
    m_results.insert(method, result);
}

// Fails one call only, since `record` takes the entry out as it throws. A second order for the
// same member before that call replaces the message instead of adding another failure. Setters are
// addressed by their full name, such as "setIssueTokens".
void FakeEncoder::failNext(const QString &member, const QString &message)
{
    m_failures.insert(member, message);
}

// Picks the logged calls of the given members, in call order and with repeats. The name is the
// part before the first parenthesis, so "ReadCard(7,1)" is found under "ReadCard".
QStringList FakeEncoder::calls(const QStringList &members) const
{
    QStringList selected;
    for (const QString &call : m_calls)
        if (members.contains(call.section('(', 0, 0)))
            selected.append(call);
    return selected;
}

// A call without arguments is logged with empty parentheses, as "CardId()".
void FakeEncoder::record(const QString &member, const QStringList &arguments)
{
    // Logged before the failure check, so a call that throws is in the log too. Both texts go in
    // with a single `arg` call, which leaves a "%1" inside an argument untouched.
    m_calls.append(QStringLiteral("%1(%2)").arg(member, arguments.join(',')));
    if (m_failures.contains(member))
        throw EOleException(m_failures.take(member));
}

// The value is handed back only if `record` does not throw, so `failNext` works on property reads
// as well.
template <typename T>
T FakeEncoder::read(const char *member, const T &value)
{
    record(member);
    return value;
}

// A method without a set result returns 0.
int32_t FakeEncoder::resultOf(const char *member, const QStringList &arguments)
{
    record(member, arguments);
    return m_results.value(member, 0);
}

// Shared by the card methods that take a window and a mode: window 7 and mode 1 are logged as
// "ReadCard(7,1)".
int32_t FakeEncoder::cardMethod(const char *member, ParentWindow parentWindow, int32_t uiMode)
{
    return resultOf(member, {QString::number(parentWindow), QString::number(uiMode)});
}

int32_t FakeEncoder::SystemSetup(ParentWindow parentWindow)
{
    return resultOf("SystemSetup", {QString::number(parentWindow)});
}

// Has no result to set, so a test can influence it only through `failNext`.
void FakeEncoder::Login(ParentWindow parentWindow)
{
    record("Login", {QString::number(parentWindow)});
}

void FakeEncoder::RefreshTables()
{
    record("RefreshTables");
}

// The value goes to the log alone; `CardTokens` and `IssueValue` answer the same before and after.
void FakeEncoder::setIssueTokens(int32_t value)
{
    record("setIssueTokens", {QString::number(value)});
}

void FakeEncoder::setIssueValidFrom(double value)
{
    record("setIssueValidFrom", {text(value)});
}

void FakeEncoder::setIssueValidTo(double value)
{
    record("setIssueValidTo", {text(value)});
}

// Resets nothing: earlier log entries, set results and pending failures all stay.
void FakeEncoder::BeginIssue()
{
    record("BeginIssue");
}

double FakeEncoder::IssueValue()
{
    return read("IssueValue", m_card.IssueValue);
}

int32_t FakeEncoder::PrepareIssue()
{
    return resultOf("PrepareIssue", {});
}

// Does not add the issued tokens to the card. A test that needs the card's new state has to put it
// into `m_card` itself.
int32_t FakeEncoder::IssueCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("IssueCard", parentWindow, uiMode);
}

void FakeEncoder::setIssueOption(int32_t value)
{
    record("setIssueOption", {QString::number(value)});
}

int32_t FakeEncoder::ReadCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("ReadCard", parentWindow, uiMode);
}

// Answers from `m_card` whether or not `ReadCard` was called before; a test that cares about the
// order has to check the log.
int32_t FakeEncoder::CardTokens()
{
    return read("CardTokens", m_card.CardTokens);
}

int32_t FakeEncoder::CardId()
{
    return read("CardId", m_card.CardId);
}

WordBool FakeEncoder::HasHotel()
{
    return read("HasHotel", m_card.HasHotel);
}

WordBool FakeEncoder::HasDeposit()
{
    return read("HasDeposit", m_card.HasDeposit);
}

QString FakeEncoder::CardName()
{
    return read("CardName", m_card.CardName);
}

WordBool FakeEncoder::HasTokenAccount()
{
    return read("HasTokenAccount", m_card.HasTokenAccount);
}

WordBool FakeEncoder::IsValid()
{
    return read("IsValid", m_card.IsValid);
}

WordBool FakeEncoder::InUse()
{
    return read("InUse", m_card.InUse);
}

int32_t FakeEncoder::TokenBalance()
{
    return read("TokenBalance", m_card.TokenBalance);
}

int32_t FakeEncoder::TokenLimit()
{
    return read("TokenLimit", m_card.TokenLimit);
}

// Independent of `HasDeposit`: the value is returned even when that flag is not set, so a test has
// to keep the two consistent.
double FakeEncoder::DepositValue()
{
    return read("DepositValue", m_card.DepositValue);
}

WordBool FakeEncoder::CanEmpty()
{
    return read("CanEmpty", m_card.CanEmpty);
}

WordBool FakeEncoder::CanReverse()
{
    return read("CanReverse", m_card.CanReverse);
}

// Like the other two reversal values, a plain field that is not derived from the balance or from
// `CanReverse`.
double FakeEncoder::TokensReversalValue()
{
    return read("TokensReversalValue", m_card.TokensReversalValue);
}

double FakeEncoder::AccountReversalValue()
{
    return read("AccountReversalValue", m_card.AccountReversalValue);
}

double FakeEncoder::DepositReversalValue()
{
    return read("DepositReversalValue", m_card.DepositReversalValue);
}

int32_t FakeEncoder::TokenDontReturn()
{
    return read("TokenDontReturn", m_card.TokenDontReturn);
}

int32_t FakeEncoder::ReturnRefundCount()
{
    return read("ReturnRefundCount", m_card.ReturnRefundCount);
}

int32_t FakeEncoder::ReturnChargeCount()
{
    return read("ReturnChargeCount", m_card.ReturnChargeCount);
}

double FakeEncoder::ReturnRefundValue()
{
    return read("ReturnRefundValue", m_card.ReturnRefundValue);
}

double FakeEncoder::ReturnChargeValue()
{
    return read("ReturnChargeValue", m_card.ReturnChargeValue);
}

WordBool FakeEncoder::HasDepositReturn()
{
    return read("HasDepositReturn", m_card.HasDepositReturn);
}

double FakeEncoder::DepositReturnValue()
{
    return read("DepositReturnValue", m_card.DepositReturnValue);
}

int32_t FakeEncoder::EmptyCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("EmptyCard", parentWindow, uiMode);
}

// Returns its set result without asking `CanReverse`, and the reversal values stay as they were.
int32_t FakeEncoder::ReverseCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("ReverseCard", parentWindow, uiMode);
}

WordBool FakeEncoder::CanExit()
{
    return read("CanExit", m_card.CanExit);
}

int32_t FakeEncoder::ExitCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("ExitCard", parentWindow, uiMode);
}

WordBool FakeEncoder::HasExitCharge()
{
    return read("HasExitCharge", m_card.HasExitCharge);
}

// The flag is logged as a number, not as a word, and does not change what `ExitChargeCount` and
// `ExitChargeValue` return.
void FakeEncoder::setExitTokenCharge(WordBool value)
{
    record("setExitTokenCharge", {QString::number(value)});
}

WordBool FakeEncoder::CanExitAccount2()
{
    return read("CanExitAccount2", m_card.CanExitAccount2);
}

// Accepted and logged whatever `CanExitAccount2` answers.
void FakeEncoder::setExitAccount2(WordBool value)
{
    record("setExitAccount2", {QString::number(value)});
}

int32_t FakeEncoder::ExitChargeCount()
{
    return read("ExitChargeCount", m_card.ExitChargeCount);
}

double FakeEncoder::ExitChargeValue()
{
    return read("ExitChargeValue", m_card.ExitChargeValue);
}

// The name is logged as it is, without quotes, so an empty one gives "setIssueName()".
void FakeEncoder::setIssueName(const QString &value)
{
    record("setIssueName", {value});
}
