#include "EncoderService.h"

#include "StandInEncoder.h"
#include "encoder/EncoderBus.h"
#include "platform/Exception.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QJsonValue>

namespace {

constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";

InterfaceDescription interfaceFromResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1").arg(path));
    return InterfaceDescription::fromXml(file.readAll());
}

QJsonValue fromWire(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return value.toDouble();
}

QVariant toWire(const QJsonValue &value, const QString &type)
{
    if (type == QLatin1String("n"))
        return QVariant::fromValue<int16_t>(value.isBool() ? (value.toBool() ? -1 : 0) : value.toInt());
    if (type == QLatin1String("i"))
        return QVariant::fromValue<int32_t>(value.toInt());
    if (type == QLatin1String("d"))
        return value.toDouble();
    return value.toString();
}

QString text(const QVariantList &arguments)
{
    QStringList texts;
    for (const QVariant &argument : arguments)
        texts.append(argument.toString());
    return texts.join(',');
}

QDBusMessage invalidArguments(const QDBusMessage &message, const QString &text)
{
    return message.createErrorReply(QDBusError::InvalidArgs, text);
}

} // namespace

EncoderService::EncoderService(StandInEncoder &encoder, QObject *parent)
    : QDBusVirtualObject(parent),
      m_encoder(encoder),
      m_encoderInterface(interfaceFromResource(":/interfaces/org.kivduvodi.IKIVEncoder.xml")),
      m_controlInterface(interfaceFromResource(":/interfaces/org.kivduvodi.EncoderControl.xml"))
{
    StandInEncoder &e = m_encoder;
    m_methods = {
        {"SystemSetup", [&e] { return e.SystemSetup(); }},
        {"Login", [&e] { return e.Login(), 0; }},
        {"RefreshTables", [&e] { return e.RefreshTables(), 0; }},
        {"BeginIssue", [&e] { return e.BeginIssue(), 0; }},
        {"PrepareIssue", [&e] { return e.PrepareIssue(); }},
        {"IssueCard", [&e] { return e.IssueCard(); }},
        {"ReadCard", [&e] { return e.ReadCard(); }},
        {"EmptyCard", [&e] { return e.EmptyCard(); }},
        {"ReverseCard", [&e] { return e.ReverseCard(); }},
        {"ExitCard", [&e] { return e.ExitCard(); }},
    };
}

QString EncoderService::introspect(const QString &) const
{
    return m_encoderInterface.xml() + m_controlInterface.xml();
}

bool EncoderService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    QDBusMessage reply;
    try {
        if (interface == QLatin1String(PropertiesInterface))
            reply = propertyCall(message);
        else if (interface == m_controlInterface.name())
            reply = controlMethod(message);
        else if (interface == m_encoderInterface.name() || interface.isEmpty())
            reply = encoderMethod(message);
        else
            return false;
    } catch (const Exception &error) {
        reply = message.createErrorReply(EncoderBus::ErrorName, error.message());
    }
    connection.send(reply);
    return true;
}

std::optional<QDBusMessage> EncoderService::failure(const QDBusMessage &message, const QString &member)
{
    if (!m_failNext.contains(member))
        return std::nullopt;
    return message.createErrorReply(EncoderBus::ErrorName, m_failNext.take(member));
}

QDBusMessage EncoderService::encoderMethod(const QDBusMessage &message)
{
    const QString member = message.member();
    const InterfaceDescription::Member *declared = m_encoderInterface.member(member);
    const auto handler = m_methods.constFind(member);
    if (!declared || declared->isProperty || handler == m_methods.cend())
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(member));
    if (message.signature() != declared->inSignature)
        return invalidArguments(
            message, QStringLiteral("%1 takes (%2), not (%3)").arg(member, declared->inSignature, message.signature()));
    m_calls.append(QStringLiteral("%1(%2)").arg(member, text(message.arguments())));
    if (const std::optional<QDBusMessage> failed = failure(message, member))
        return *failed;
    const int result = m_returnNext.contains(member) ? fromWire(m_returnNext.take(member)).toInt() : (*handler)();
    return declared->outSignature.isEmpty() ? message.createReply() : message.createReply(QVariant(result));
}

QDBusMessage EncoderService::propertyCall(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    const bool get = message.member() == QLatin1String("Get") && message.signature() == QLatin1String("ss");
    const bool set = message.member() == QLatin1String("Set") && message.signature() == QLatin1String("ssv");
    if (!get && !set)
        return message.createErrorReply(
            QDBusError::UnknownMethod, QStringLiteral("No method %1(%2)").arg(message.member(), message.signature()));
    if (arguments[0].toString() != m_encoderInterface.name())
        return invalidArguments(message, QStringLiteral("No interface %1").arg(arguments[0].toString()));
    const QString name = arguments[1].toString();
    const InterfaceDescription::Member *declared = m_encoderInterface.member(name);
    if (!declared || !declared->isProperty)
        return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1").arg(name));
    const QString &type = declared->outSignature;

    if (get) {
        if (!declared->readable)
            return message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 is write-only").arg(name));
        m_calls.append(name);
        if (const std::optional<QDBusMessage> failed = failure(message, name))
            return *failed;
        const QJsonValue value
            = m_returnNext.contains(name) ? fromWire(m_returnNext.take(name)) : m_encoder.property(name);
        return message.createReply(QVariant::fromValue(QDBusVariant(toWire(value, type))));
    }

    if (!declared->writable)
        return message.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("%1 is read-only").arg(name));
    const QVariant value = arguments[2].value<QDBusVariant>().variant();
    const QString valueType = QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
    if (valueType != type)
        return invalidArguments(message, QStringLiteral("%1 is of type %2, not %3").arg(name, type, valueType));
    m_calls.append(QStringLiteral("%1=%2").arg(name, value.toString()));
    if (const std::optional<QDBusMessage> failed = failure(message, name))
        return *failed;
    m_encoder.setProperty(name, fromWire(value));
    return message.createReply();
}

QDBusMessage EncoderService::controlMethod(const QDBusMessage &message)
{
    const QString member = message.member();
    const InterfaceDescription::Member *declared = m_controlInterface.member(member);
    if (!declared || declared->isProperty)
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(member));
    if (message.signature() != declared->inSignature)
        return invalidArguments(
            message, QStringLiteral("%1 takes (%2), not (%3)").arg(member, declared->inSignature, message.signature()));
    const QVariantList arguments = message.arguments();
    if (member == QLatin1String("InsertCard")) {
        m_encoder.insertCard(arguments[0].toInt());
    } else if (member == QLatin1String("RemoveCard")) {
        m_encoder.removeCard();
    } else if (member == QLatin1String("FailNext") || member == QLatin1String("ReturnNext")) {
        const QString target = arguments[0].toString();
        const InterfaceDescription::Member *targetMember = m_encoderInterface.member(target);
        if (!targetMember)
            return invalidArguments(message, QStringLiteral("No member %1").arg(target));
        const bool returnsValue
            = targetMember->isProperty ? targetMember->readable : !targetMember->outSignature.isEmpty();
        if (member == QLatin1String("ReturnNext") && !returnsValue)
            return invalidArguments(message, QStringLiteral("%1 returns no value").arg(target));
        if (member == QLatin1String("FailNext"))
            m_failNext.insert(target, arguments[1].toString());
        else
            m_returnNext.insert(target, arguments[1].value<QDBusVariant>().variant());
    } else if (member == QLatin1String("Calls")) {
        return message.createReply(m_calls);
    } else if (member == QLatin1String("ClearCalls")) {
        m_calls.clear();
    } else if (member == QLatin1String("Quit")) {
        emit quitRequested();
    }
    return message.createReply();
}
