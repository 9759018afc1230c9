/*
 * Carries the encoder interface over D-Bus and connects on the first call that needs the bus.
 * Methods go through the generated proxy, properties as Get and Set messages whose names and types
 * are first checked against the proxy's meta-object. Both obtain the running instance from
 * service() and wait in reply(), where an error reply becomes an exception by way of failure(),
 * which also lets go of a lost connection or instance so that the next call attaches again. With
 * an application object, waiting processes events, so other code of the process can run before a
 * call returns.
 */
#include "TKIVEncoder.h"

#include "EOleException.h"
#include "EncoderBus.h"
#include "EncoderProxy.h"
#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaProperty>
#include <limits>

namespace {

// The bus daemon itself, which knows the owners of names and starts services.
constexpr char BusService[] = "org.freedesktop.DBus";
constexpr char BusPath[] = "/org/freedesktop/DBus";
constexpr char BusInterface[] = "org.freedesktop.DBus";
constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";

// An operator may be answering the encoder's own dialog: such a call must not end on a bus timeout.
constexpr int OperatorTimeout = std::numeric_limits<int>::max();
// Leaves the limit to QtDBus, which ends an unanswered call with an error reply.
constexpr int DefaultTimeout = -1;

EOleException typeMismatch()
{
    return EOleException(QStringLiteral("Type mismatch"));
}

// The property as the interface's XML declares it, through the proxy generated from it.
QMetaProperty declared(const char *property)
{
    // The meta-object is static, so an unknown name is refused before a connection is needed.
    const QMetaObject &proxy = EncoderProxy::staticMetaObject;
    const int index = proxy.indexOfProperty(property);
    if (index < 0)
        throw EOleException(QStringLiteral("Unknown name %1").arg(QLatin1String(property)));
    return proxy.property(index);
}

} // namespace

TKIVEncoder::TKIVEncoder(QObject *parent) : QObject(parent), m_serviceName(EncoderBus::ServiceName)
{
}

// A connection passed in stays the caller's: m_givenConnection keeps failure() from closing or
// replacing it.
TKIVEncoder::TKIVEncoder(const QDBusConnection &connection, const QString &serviceName, QObject *parent)
    : QObject(parent),
      m_connection(connection),
      m_givenConnection(true),
      m_serviceName(serviceName.isEmpty() ? QString(EncoderBus::ServiceName) : serviceName)
{
}

TKIVEncoder::~TKIVEncoder() = default;

QDBusMessage TKIVEncoder::waitFor(const QDBusPendingCall &call)
{
    QDBusPendingCallWatcher watcher(call);
    if (QCoreApplication::instance()) {
        // Paint and other window-system events go on; input waits in its queue until the reply is in.
        while (!watcher.isFinished())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    // After the loop this returns at once; without an application object it is the whole wait.
    watcher.waitForFinished();
    return watcher.reply();
}

// Hands back error replies as they are instead of throwing. service() has to see a missing owner
// as an answer, and failure() itself calls this, so going through reply() would lead back into
// failure().
QDBusMessage TKIVEncoder::busCall(const char *member, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(BusService, BusPath, BusInterface, member);
    message.setArguments(arguments);
    return waitFor(m_connection->asyncCall(message, DefaultTimeout));
}

EncoderProxy &TKIVEncoder::service(Wait wait)
{
    if (!m_service) {
        if (!m_connection)
            m_connection = SessionBus::connect();
        // The answer is the owner's unique name, such as ":1.42". An error reply means that there
        // is no owner; only ckRunningOrNew then starts the service, and the owner is asked for
        // again because the start reply does not name it.
        QDBusMessage owner = busCall("GetNameOwner", {m_serviceName});
        if (owner.type() != QDBusMessage::ReplyMessage && m_connectKind == ckRunningOrNew) {
            const QDBusMessage started = busCall("StartServiceByName", {m_serviceName, 0u});
            if (started.type() != QDBusMessage::ReplyMessage)
                throw failure(started);
            owner = busCall("GetNameOwner", {m_serviceName});
        }
        if (owner.type() != QDBusMessage::ReplyMessage)
            throw failure(owner);
        // Calls go to this instance, not to the name: a new instance knows nothing of the card read.
        m_service = std::make_unique<EncoderProxy>(
            owner.arguments().value(0).toString(), EncoderBus::ObjectPath, *m_connection);
    }
    // Set on each use, because the one proxy is shared and the call before may have left the other
    // timeout.
    m_service->setTimeout(wait == OperatorWait ? OperatorTimeout : DefaultTimeout);
    return *m_service;
}

EOleException TKIVEncoder::failure(const QDBusMessage &reply)
{
    if (!m_connection->isConnected()) {
        // The bus itself is gone: the next call connects anew.
        m_service.reset();
        if (!m_givenConnection) {
            // The name is needed before the reset. If the connection were not dropped from QtDBus
            // as well, connecting to the same address would return the dead one.
            QDBusConnection::disconnectFromBus(m_connection->name());
            m_connection.reset();
        }
    } else if (m_service) {
        // The instance this call went to is gone: this call fails, the next one attaches anew.
        const QDBusMessage hasOwner = busCall("NameHasOwner", {m_service->service()});
        // Only a definite no drops the proxy. When a living encoder has merely refused the call,
        // or this query fails too, the instance and the card state it holds stay in use.
        if (hasOwner.type() == QDBusMessage::ReplyMessage && !hasOwner.arguments().value(0).toBool())
            m_service.reset();
    }
    // Built from the reply that failed, not from the owner query made in between.
    return EOleException::fromError(QDBusError(reply));
}

QDBusMessage TKIVEncoder::reply(const QDBusPendingCall &call)
{
    const QDBusMessage message = waitFor(call);
    if (message.type() != QDBusMessage::ReplyMessage)
        throw failure(message);
    return message;
}

void TKIVEncoder::invoke(const QDBusPendingReply<> &call)
{
    // A method without a result must send an empty reply; a value in it is a type mismatch.
    if (!reply(call).arguments().isEmpty())
        throw typeMismatch();
}

int32_t TKIVEncoder::result(const QDBusPendingReply<int32_t> &call)
{
    const QVariantList results = reply(call).arguments();
    // The type must match exactly: a reply holding a double is refused and not converted to an
    // integer.
    if (results.size() != 1 || results.first().metaType() != QMetaType::fromType<int32_t>())
        throw typeMismatch();
    return results.first().value<int32_t>();
}

QDBusMessage TKIVEncoder::propertyCall(const char *member, const QVariantList &arguments)
{
    // Addressed to the proxy's unique name, so that a property is read from the same instance that
    // ran the card methods. service() also connects here when the first call is a property.
    QDBusMessage message = QDBusMessage::createMethodCall(
        service(ShortWait).service(), EncoderBus::ObjectPath, PropertiesInterface, member);
    // The interface name goes first, giving Get(interface, property) and Set(interface, property,
    // value).
    message.setArguments(QVariantList{QString(EncoderBus::Interface)} + arguments);
    return reply(m_connection->asyncCall(message, DefaultTimeout));
}

// Checks the declared type, then that the reply is a single variant, then the type inside it.
// Asking for an int32_t where the XML declares a double fails before anything is sent.
template <typename T>
T TKIVEncoder::get(const char *property)
{
    const QMetaProperty declaration = declared(property);
    if (!declaration.isReadable() || declaration.metaType() != QMetaType::fromType<T>())
        throw typeMismatch();
    const QVariantList results = propertyCall("Get", {QString::fromLatin1(property)}).arguments();
    if (results.size() != 1 || results.first().metaType() != QMetaType::fromType<QDBusVariant>())
        throw typeMismatch();
    const QVariant value = results.first().value<QDBusVariant>().variant();
    if (value.metaType() != declaration.metaType())
        throw typeMismatch();
    return value.value<T>();
}

template <typename T>
void TKIVEncoder::set(const char *property, const T &value)
{
    const QMetaProperty declaration = declared(property);
    if (!declaration.isWritable() || declaration.metaType() != QMetaType::fromType<T>())
        throw typeMismatch();
    // The QDBusVariant makes the value travel as a D-Bus variant, which Set requires; the bare
    // value would go out under its own type. The outer QVariant only makes it an element of the
    // argument list.
    propertyCall("Set", {QString::fromLatin1(property), QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)))});
}

int32_t TKIVEncoder::SystemSetup(ParentWindow parentWindow)
{
    // service() sets the timeout and returns the proxy, so the method called on it in the same
    // expression runs with the long wait.
    return result(service(OperatorWait).SystemSetup(parentWindow));
}

void TKIVEncoder::Login(ParentWindow parentWindow)
{
    invoke(service(OperatorWait).Login(parentWindow));
}

void TKIVEncoder::RefreshTables()
{
    invoke(service(ShortWait).RefreshTables());
}

void TKIVEncoder::setIssueTokens(int32_t value)
{
    // Sent as given: the offset of 100 on token counts is the caller's to add.
    set<int32_t>("IssueTokens", value);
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
    invoke(service(ShortWait).BeginIssue());
}

double TKIVEncoder::IssueValue()
{
    return get<double>("IssueValue");
}

int32_t TKIVEncoder::PrepareIssue()
{
    return result(service(ShortWait).PrepareIssue());
}

int32_t TKIVEncoder::IssueCard(ParentWindow parentWindow, int32_t uiMode)
{
    return result(service(OperatorWait).IssueCard(parentWindow, uiMode));
}

void TKIVEncoder::setIssueOption(int32_t value)
{
    set<int32_t>("IssueOption", value);
}

int32_t TKIVEncoder::ReadCard(ParentWindow parentWindow, int32_t uiMode)
{
    return result(service(OperatorWait).ReadCard(parentWindow, uiMode));
}

int32_t TKIVEncoder::CardTokens()
{
    // Each property read is a round trip of its own with nothing cached here, so the value is what
    // the service holds at that moment.
    return get<int32_t>("CardTokens");
}

int32_t TKIVEncoder::CardId()
{
    return get<int32_t>("CardId");
}

WordBool TKIVEncoder::HasHotel()
{
    // WordBool is a 16-bit integer, so the XML has to declare these flags as such; a D-Bus boolean
    // would be a type mismatch.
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
    return result(service(OperatorWait).EmptyCard(parentWindow, uiMode));
}

int32_t TKIVEncoder::ReverseCard(ParentWindow parentWindow, int32_t uiMode)
{
    return result(service(OperatorWait).ReverseCard(parentWindow, uiMode));
}

WordBool TKIVEncoder::CanExit()
{
    return get<WordBool>("CanExit");
}

int32_t TKIVEncoder::ExitCard(ParentWindow parentWindow, int32_t uiMode)
{
    return result(service(OperatorWait).ExitCard(parentWindow, uiMode));
}

WordBool TKIVEncoder::HasExitCharge()
{
    return get<WordBool>("HasExitCharge");
}

void TKIVEncoder::setExitTokenCharge(WordBool value)
{
    // Brings any non-zero value to the COM form of true: 1 is sent as -1.
    set<WordBool>("ExitTokenCharge", value != 0 ? WordTrue : WordFalse);
}

WordBool TKIVEncoder::CanExitAccount2()
{
    return get<WordBool>("CanExitAccount2");
}

void TKIVEncoder::setExitAccount2(WordBool value)
{
    set<WordBool>("ExitAccount2", value != 0 ? WordTrue : WordFalse);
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
