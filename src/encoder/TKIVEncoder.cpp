#include "TKIVEncoder.h"

#include "EOleException.h"
#include "EncoderBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <limits>

namespace {

constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";

// An operator may be answering the encoder's own dialog: such a call must not end on a bus timeout.
constexpr int OperatorTimeout = std::numeric_limits<int>::max();

template <typename T>
void check(const QDBusReply<T> &reply)
{
    if (!reply.isValid())
        throw EOleException::fromError(reply.error());
}

template <typename T>
T valueOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<T>())
        throw EOleException("Type mismatch");
    return value.value<T>();
}

QVariant wordBool(WordBool value)
{
    return QVariant::fromValue<WordBool>(value != 0 ? WordTrue : WordFalse);
}

QVariant window(ParentWindow parentWindow)
{
    return QVariant::fromValue<qulonglong>(parentWindow);
}

} // namespace

TKIVEncoder::TKIVEncoder(QObject *parent) : TKIVEncoder(QDBusConnection::sessionBus(), QString(), parent)
{
}

TKIVEncoder::TKIVEncoder(const QDBusConnection &connection, const QString &serviceName, QObject *parent)
    : QObject(parent),
      m_connection(connection),
      m_serviceName(serviceName.isEmpty() ? QString(EncoderBus::ServiceName) : serviceName)
{
}

void TKIVEncoder::connectToService()
{
    if (!m_owner.isEmpty())
        return;
    QDBusConnectionInterface *bus = m_connection.interface();
    if (!m_connection.isConnected() || !bus)
        throw EOleException::fromError(m_connection.lastError());
    const QDBusReply<bool> running = bus->isServiceRegistered(m_serviceName);
    check(running);
    if (!running.value() && m_connectKind == ckRunningOrNew)
        check(bus->startService(m_serviceName));
    const QDBusReply<QString> owner = bus->serviceOwner(m_serviceName);
    check(owner);
    m_owner = owner.value();
}

QDBusMessage TKIVEncoder::call(
    const QString &interface, const QString &member, const QVariantList &arguments, Wait wait)
{
    connectToService();
    QDBusMessage message = QDBusMessage::createMethodCall(m_owner, EncoderBus::ObjectPath, interface, member);
    message.setArguments(arguments);
    const QDBusMessage reply = m_connection.call(message, QDBus::Block, wait == OperatorWait ? OperatorTimeout : -1);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // The instance this call went to is gone: this call fails, the next one attaches anew.
        if (QDBusConnectionInterface *bus = m_connection.interface(); bus && !bus->isServiceRegistered(m_owner).value())
            m_owner.clear();
        throw EOleException::fromError(QDBusError(reply));
    }
    return reply;
}

void TKIVEncoder::invoke(const char *method, const QVariantList &arguments, Wait wait)
{
    if (!call(EncoderBus::Interface, method, arguments, wait).arguments().isEmpty())
        throw EOleException("Type mismatch");
}

int32_t TKIVEncoder::invokeForResult(const char *method, const QVariantList &arguments, Wait wait)
{
    const QVariantList results = call(EncoderBus::Interface, method, arguments, wait).arguments();
    return valueOf<int32_t>(results.size() == 1 ? results.first() : QVariant());
}

int32_t TKIVEncoder::cardMethod(const char *method, ParentWindow parentWindow, int32_t uiMode)
{
    return invokeForResult(method, {window(parentWindow), QVariant::fromValue<int32_t>(uiMode)}, OperatorWait);
}

template <typename T>
T TKIVEncoder::get(const char *property)
{
    const QVariantList results
        = call(PropertiesInterface, "Get", {QString(EncoderBus::Interface), QString(property)}, ShortWait).arguments();
    if (results.size() != 1 || results.first().metaType() != QMetaType::fromType<QDBusVariant>())
        throw EOleException("Type mismatch");
    return valueOf<T>(results.first().value<QDBusVariant>().variant());
}

void TKIVEncoder::set(const char *property, const QVariant &value)
{
    call(PropertiesInterface, "Set",
        {QString(EncoderBus::Interface), QString(property), QVariant::fromValue(QDBusVariant(value))}, ShortWait);
}

int32_t TKIVEncoder::SystemSetup(ParentWindow parentWindow)
{
    return invokeForResult("SystemSetup", {window(parentWindow)}, OperatorWait);
}

void TKIVEncoder::Login(ParentWindow parentWindow)
{
    invoke("Login", {window(parentWindow)}, OperatorWait);
}

void TKIVEncoder::RefreshTables()
{
    invoke("RefreshTables");
}

void TKIVEncoder::setIssueTokens(int32_t value)
{
    set("IssueTokens", QVariant::fromValue<int32_t>(value));
}

void TKIVEncoder::setIssueValidFrom(double value)
{
    set("IssueValidFrom", value);
}

void TKIVEncoder::setIssueValidTo(double value)
{
    set("IssueValidTo", value);
}

void TKIVEncoder::BeginIssue()
{
    invoke("BeginIssue");
}

double TKIVEncoder::IssueValue()
{
    return get<double>("IssueValue");
}

int32_t TKIVEncoder::PrepareIssue()
{
    return invokeForResult("PrepareIssue");
}

int32_t TKIVEncoder::IssueCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("IssueCard", parentWindow, uiMode);
}

void TKIVEncoder::setIssueOption(int32_t value)
{
    set("IssueOption", QVariant::fromValue<int32_t>(value));
}

int32_t TKIVEncoder::ReadCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("ReadCard", parentWindow, uiMode);
}

int32_t TKIVEncoder::CardTokens()
{
    return get<int32_t>("CardTokens");
}

int32_t TKIVEncoder::CardId()
{
    return get<int32_t>("CardId");
}

WordBool TKIVEncoder::HasHotel()
{
    return get<WordBool>("HasHotel");
}

WordBool TKIVEncoder::HasDeposit()
{
    return get<WordBool>("HasDeposit");
}

QString TKIVEncoder::CardName()
{
    return get<QString>("CardName");
}

WordBool TKIVEncoder::HasTokenAccount()
{
    return get<WordBool>("HasTokenAccount");
}

WordBool TKIVEncoder::IsValid()
{
    return get<WordBool>("IsValid");
}

WordBool TKIVEncoder::InUse()
{
    return get<WordBool>("InUse");
}

int32_t TKIVEncoder::TokenBalance()
{
    return get<int32_t>("TokenBalance");
}

int32_t TKIVEncoder::TokenLimit()
{
    return get<int32_t>("TokenLimit");
}

double TKIVEncoder::DepositValue()
{
    return get<double>("DepositValue");
}

WordBool TKIVEncoder::CanEmpty()
{
    return get<WordBool>("CanEmpty");
}

WordBool TKIVEncoder::CanReverse()
{
    return get<WordBool>("CanReverse");
}

double TKIVEncoder::TokensReversalValue()
{
    return get<double>("TokensReversalValue");
}

double TKIVEncoder::AccountReversalValue()
{
    return get<double>("AccountReversalValue");
}

double TKIVEncoder::DepositReversalValue()
{
    return get<double>("DepositReversalValue");
}

int32_t TKIVEncoder::TokenDontReturn()
{
    return get<int32_t>("TokenDontReturn");
}

int32_t TKIVEncoder::ReturnRefundCount()
{
    return get<int32_t>("ReturnRefundCount");
}

int32_t TKIVEncoder::ReturnChargeCount()
{
    return get<int32_t>("ReturnChargeCount");
}

double TKIVEncoder::ReturnRefundValue()
{
    return get<double>("ReturnRefundValue");
}

double TKIVEncoder::ReturnChargeValue()
{
    return get<double>("ReturnChargeValue");
}

WordBool TKIVEncoder::HasDepositReturn()
{
    return get<WordBool>("HasDepositReturn");
}

double TKIVEncoder::DepositReturnValue()
{
    return get<double>("DepositReturnValue");
}

int32_t TKIVEncoder::EmptyCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("EmptyCard", parentWindow, uiMode);
}

int32_t TKIVEncoder::ReverseCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("ReverseCard", parentWindow, uiMode);
}

WordBool TKIVEncoder::CanExit()
{
    return get<WordBool>("CanExit");
}

int32_t TKIVEncoder::ExitCard(ParentWindow parentWindow, int32_t uiMode)
{
    return cardMethod("ExitCard", parentWindow, uiMode);
}

WordBool TKIVEncoder::HasExitCharge()
{
    return get<WordBool>("HasExitCharge");
}

void TKIVEncoder::setExitTokenCharge(WordBool value)
{
    set("ExitTokenCharge", wordBool(value));
}

WordBool TKIVEncoder::CanExitAccount2()
{
    return get<WordBool>("CanExitAccount2");
}

void TKIVEncoder::setExitAccount2(WordBool value)
{
    set("ExitAccount2", wordBool(value));
}

int32_t TKIVEncoder::ExitChargeCount()
{
    return get<int32_t>("ExitChargeCount");
}

double TKIVEncoder::ExitChargeValue()
{
    return get<double>("ExitChargeValue");
}

void TKIVEncoder::setIssueName(const QString &value)
{
    set("IssueName", value);
}
