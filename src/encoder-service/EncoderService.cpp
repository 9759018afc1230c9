/*
 * Answers D-Bus messages for two interfaces, the encoder's and the control one, by checking them
 * against the adaptors' meta-objects and then running the matching method or property access.
 * handleMessage() picks the path by interface and turns exceptions into error replies. An accepted
 * encoder call is recorded first; then it fails, returns a preset value or does its work. The
 * control methods FailNext and ReturnNext fill the two maps that decide this, and an entry is used
 * up by the call it applies to.
 */
#include "EncoderService.h"

#include "ControlAdaptor.h"
#include "EncoderAdaptor.h"
#include "StandInEncoder.h"
#include "encoder/EncoderBus.h"
#include "platform/Exception.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QJsonValue>
#include <QMetaMethod>
#include <QMetaProperty>
#include <array>

namespace {

constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";

// A call that does not fit the interface: answered with a standard D-Bus error.
class BadCall : public Exception
{
public:
    BadCall(QDBusError::ErrorType type, const QString &message) : Exception(message), m_type(type) { }

    QDBusError::ErrorType type() const { return m_type; }

private:
    QDBusError::ErrorType m_type;
};

// The adaptor classes carry their interface name and introspection XML as class info, so messages
// are matched against what the adaptors themselves declare.
QString classInfo(const QDBusAbstractAdaptor &adaptor, const char *name)
{
    const QMetaObject *type = adaptor.metaObject();
    return QString::fromUtf8(type->classInfo(type->indexOfClassInfo(name)).value());
}

QString interfaceOf(const QDBusAbstractAdaptor &adaptor)
{
    return classInfo(adaptor, "D-Bus Interface");
}

// The adaptor's method of that name; invalid when the interface has none.
QMetaMethod methodOf(const QDBusAbstractAdaptor &adaptor, const QString &name)
{
    const QMetaObject *type = adaptor.metaObject();
    const QByteArray wanted = name.toLatin1();
    // Starting at methodOffset() leaves out the slots inherited from QObject, such as
    // deleteLater(), which must not be reachable from the bus. The first slot of the name is
    // taken, so overloads cannot be told apart.
    for (int i = type->methodOffset(); i < type->methodCount(); ++i) {
        const QMetaMethod method = type->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.name() == wanted)
            return method;
    }
    return {};
}

std::optional<QMetaProperty> propertyOf(const QDBusAbstractAdaptor &adaptor, const QString &name)
{
    const QMetaObject *type = adaptor.metaObject();
    const int index = type->indexOfProperty(name.toLatin1().constData());
    // One test refuses two cases: an unknown name, for which the index is -1, and an inherited
    // property such as objectName, whose index lies below the offset.
    if (index < type->propertyOffset())
        return std::nullopt;
    return type->property(index);
}

bool returnsValue(const QMetaMethod &method)
{
    return method.returnMetaType() != QMetaType::fromType<void>();
}

QString signatureOf(QMetaType type)
{
    return QString::fromLatin1(QDBusMetaType::typeToSignature(type));
}

// The method that the message calls, when its arguments have the method's types.
QMetaMethod calledMethod(const QDBusAbstractAdaptor &adaptor, const QDBusMessage &message)
{
    const QMetaMethod method = methodOf(adaptor, message.member());
    if (!method.isValid())
        throw BadCall(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(message.member()));
    // Types must match exactly, as nothing is converted: a method with two int parameters takes
    // "ii", so a call with "i" or "iu" is refused.
    QString takes;
    for (int i = 0; i < method.parameterCount(); ++i)
        takes += signatureOf(method.parameterMetaType(i));
    if (message.signature() != takes)
        throw BadCall(QDBusError::InvalidArgs,
            QStringLiteral("%1 takes (%2), not (%3)").arg(message.member(), takes, message.signature()));
    return method;
}

// Runs the adaptor's method, and with it the implementation it passes the call on to.
QVariant invoke(QDBusAbstractAdaptor &adaptor, const QMetaMethod &method, const QVariantList &arguments)
{
    // QMetaMethod::invoke() takes up to ten arguments, and places not filled stay empty. The
    // values are passed on as untyped pointers, so calledMethod() must have checked their number
    // and types before.
    std::array<QGenericArgument, 10> passed;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        passed[i] = QGenericArgument(arguments[i].typeName(), arguments[i].constData());
    // The call writes its return value straight into this variant's storage, so the variant must
    // already hold a value of the return type.
    QVariant result = returnsValue(method) ? QVariant(method.returnMetaType()) : QVariant();
    const QGenericReturnArgument returned
        = returnsValue(method) ? QGenericReturnArgument(method.typeName(), result.data()) : QGenericReturnArgument();
    // A direct connection runs the method in this thread before invoke() returns, so the result is
    // complete here and an exception from the method can reach handleMessage().
    if (!method.invoke(&adaptor, Qt::DirectConnection, returned, passed[0], passed[1], passed[2], passed[3], passed[4],
            passed[5], passed[6], passed[7], passed[8], passed[9]))
        throw Exception(QStringLiteral("Cannot call %1").arg(QString::fromLatin1(method.name())));
    return result;
}

// The result has the wanted type in every case: text such as "abc" asked for as an int becomes 0,
// the type's default. Replies thus keep to the types the interface declares.
QVariant converted(QVariant value, QMetaType type)
{
    if (!value.convert(type))
        value = QVariant(type);
    return value;
}

// A card's value as the bus carries it: a flag as a COM boolean.
QVariant fromCard(const QJsonValue &value)
{
    // True becomes -1, not 1, in 16 bits. An undefined JSON value becomes an invalid variant, for
    // which converted() then puts in the default of the declared type.
    return value.isBool() ? QVariant::fromValue<int16_t>(value.toBool() ? -1 : 0) : value.toVariant();
}

// What is not a string is passed on as a number, so a flag written as -1 arrives as the number -1,
// not as a JSON boolean.
QJsonValue fromWire(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return value.toDouble();
}

QString text(const QVariantList &arguments)
{
    QStringList texts;
    for (const QVariant &argument : arguments)
        texts.append(argument.toString());
    return texts.join(',');
}

} // namespace

// Each adaptor gets the object it forwards to as its parent: the encoder for one, this service for
// the other. That is how a control message ends up in InsertCard() and the methods after it.
EncoderService::EncoderService(StandInEncoder &encoder, QObject *parent)
    : QDBusVirtualObject(parent),
      m_encoder(encoder),
      m_encoderInterface(new EncoderAdaptor(&encoder)),
      m_controlInterface(new ControlAdaptor(this))
{
}

EncoderService::~EncoderService() = default;

QString EncoderService::introspect(const QString &) const
{
    return classInfo(*m_encoderInterface, "D-Bus Introspection")
        + classInfo(*m_controlInterface, "D-Bus Introspection");
}

bool EncoderService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // D-Bus lets a caller leave the interface out. Such a call is looked up among the encoder's
    // methods only, so a control method needs its interface named.
    const QString interface = message.interface();
    QDBusMessage reply;
    try {
        if (interface == QLatin1String(PropertiesInterface)) {
            reply = propertyCall(message);
        } else if (interface == interfaceOf(*m_controlInterface)) {
            // Control calls bypass record() and the preset failures, so asking for the recorded
            // calls does not add to them.
            const QMetaMethod method = calledMethod(*m_controlInterface, message);
            const QVariant result = invoke(*m_controlInterface, method, message.arguments());
            reply = returnsValue(method) ? message.createReply(result) : message.createReply();
        } else if (interface == interfaceOf(*m_encoderInterface) || interface.isEmpty()) {
            reply = encoderMethod(message);
        } else {
            return false;
        }
    } catch (const BadCall &error) {
        // BadCall derives from Exception and so has to be caught first; otherwise its standard
        // error type would be lost to the encoder's own error name.
        reply = message.createErrorReply(error.type(), error.message());
    } catch (const Exception &error) {
        reply = message.createErrorReply(EncoderBus::ErrorName, error.message());
    }
    connection.send(reply);
    return true;
}

void EncoderService::record(const QString &call)
{
    if (call.size() <= MaxCallLength) {
        m_calls.append(call);
    } else {
        // A cut between the two halves of a surrogate pair would leave a broken character, so the
        // cut then falls one unit earlier. If the limit were 100, 99 units would be kept in that
        // case.
        const qsizetype kept = call.at(MaxCallLength - 1).isHighSurrogate() ? MaxCallLength - 1 : MaxCallLength;
        m_calls.append(call.left(kept) + QStringLiteral("..."));
    }
    // One entry is added per call, so dropping the single oldest one is enough to keep the limit.
    if (m_calls.size() > MaxCalls)
        m_calls.removeFirst();
}

std::optional<QDBusMessage> EncoderService::failure(const QDBusMessage &message, const QString &member)
{
    if (!m_failNext.contains(member))
        return std::nullopt;
    // take() removes the entry, so only one call fails and the next one works again.
    return message.createErrorReply(EncoderBus::ErrorName, m_failNext.take(member));
}

QDBusMessage EncoderService::encoderMethod(const QDBusMessage &message)
{
    const QString member = message.member();
    // Comes before recording, so a call with a wrong name or wrong arguments is not recorded and
    // does not use up a preset failure or value.
    const QMetaMethod method = calledMethod(*m_encoderInterface, message);
    record(QStringLiteral("%1(%2)").arg(member, text(message.arguments())));
    if (const std::optional<QDBusMessage> failed = failure(message, member))
        return *failed;
    // With a preset value the adaptor is not run at all, so the call has no effect on the encoder.
    // If a failure was preset as well, it went first and the value is still waiting for a later
    // call.
    const QVariant result = m_returnNext.contains(member)
        ? converted(m_returnNext.take(member), method.returnMetaType())
        : invoke(*m_encoderInterface, method, message.arguments());
    return returnsValue(method) ? message.createReply(result) : message.createReply();
}

QDBusMessage EncoderService::propertyCall(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The signature test also guarantees the two or three arguments indexed below. Other members
    // of the properties interface, GetAll among them, are refused.
    const bool get = message.member() == QLatin1String("Get") && message.signature() == QLatin1String("ss");
    const bool set = message.member() == QLatin1String("Set") && message.signature() == QLatin1String("ssv");
    if (!get && !set)
        throw BadCall(
            QDBusError::UnknownMethod, QStringLiteral("No method %1(%2)").arg(message.member(), message.signature()));
    if (arguments[0].toString() != interfaceOf(*m_encoderInterface))
        throw BadCall(QDBusError::InvalidArgs, QStringLiteral("No interface %1").arg(arguments[0].toString()));
    const QString name = arguments[1].toString();
    const std::optional<QMetaProperty> declared = propertyOf(*m_encoderInterface, name);
    if (!declared)
        throw BadCall(QDBusError::UnknownProperty, QStringLiteral("No property %1").arg(name));

    if (get) {
        if (!declared->isReadable())
            throw BadCall(QDBusError::AccessDenied, QStringLiteral("%1 is write-only").arg(name));
        record(name);
        if (const std::optional<QDBusMessage> failed = failure(message, name))
            return *failed;
        // Reads ask the encoder by property name instead of going through the adaptor's getter.
        const QVariant value
            = m_returnNext.contains(name) ? m_returnNext.take(name) : fromCard(m_encoder.reported(name));
        // The reply to Get is a variant by definition, hence the wrapping; the value inside is
        // brought to the declared type.
        return message.createReply(QVariant::fromValue(QDBusVariant(converted(value, declared->metaType()))));
    }

    if (!declared->isWritable())
        throw BadCall(QDBusError::PropertyReadOnly, QStringLiteral("%1 is read-only").arg(name));
    const QVariant value = arguments[2].value<QDBusVariant>().variant();
    // A written value must have the declared type exactly, whereas a preset return value is
    // converted when it is used.
    if (value.metaType() != declared->metaType())
        throw BadCall(QDBusError::InvalidArgs,
            QStringLiteral("%1 is of type %2, not %3")
                .arg(name, signatureOf(declared->metaType()), signatureOf(value.metaType())));
    record(QStringLiteral("%1=%2").arg(name, value.toString()));
    // A preset failure leaves the property unchanged. It is stored by name alone, so it hits a
    // read or a write, whichever comes first; a preset return value is not touched by a write.
    if (const std::optional<QDBusMessage> failed = failure(message, name))
        return *failed;
    m_encoder.put(name, fromWire(value));
    return message.createReply();
}

void EncoderService::InsertCard(int number)
{
    m_encoder.insertCard(number);
}

void EncoderService::RemoveCard()
{
    m_encoder.removeCard();
}

void EncoderService::FailNext(const QString &member, const QString &message)
{
    // A misspelled name is refused at once, since no call would ever use up its entry. Presetting
    // the same member again replaces the earlier message.
    if (!methodOf(*m_encoderInterface, member).isValid() && !propertyOf(*m_encoderInterface, member))
        throw BadCall(QDBusError::InvalidArgs, QStringLiteral("No member %1").arg(member));
    m_failNext.insert(member, message);
}

void EncoderService::ReturnNext(const QString &member, const QDBusVariant &value)
{
    const QMetaMethod method = methodOf(*m_encoderInterface, member);
    const std::optional<QMetaProperty> property = propertyOf(*m_encoderInterface, member);
    if (!method.isValid() && !property)
        throw BadCall(QDBusError::InvalidArgs, QStringLiteral("No member %1").arg(member));
    // The property is looked at only when no method has the name, and the check above ensures that
    // it then exists.
    if (method.isValid() ? !returnsValue(method) : !property->isReadable())
        throw BadCall(QDBusError::InvalidArgs, QStringLiteral("%1 returns no value").arg(member));
    // Kept as it came; the conversion to the member's type happens when a call takes it.
    m_returnNext.insert(member, value.variant());
}
