#include "EncoderControlClient.h"

#include "encoder/EOleException.h"
#include "encoder/EncoderBus.h"

#include <QDBusMessage>
#include <QDBusVariant>

EncoderControlClient::EncoderControlClient(const QDBusConnection &connection, const QString &serviceName)
    : m_connection(connection), m_serviceName(serviceName.isEmpty() ? QString(EncoderBus::ServiceName) : serviceName)
{
}

QDBusMessage EncoderControlClient::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(m_serviceName, EncoderBus::ObjectPath, EncoderBus::ControlInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_connection.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw EOleException::fromError(QDBusError(reply));
    return reply;
}

void EncoderControlClient::insertCard(int number)
{
    call("InsertCard", {number});
}

void EncoderControlClient::removeCard()
{
    call("RemoveCard");
}

void EncoderControlClient::failNext(const QString &member, const QString &message)
{
    call("FailNext", {member, message});
}

void EncoderControlClient::returnNext(const QString &member, const QVariant &value)
{
    call("ReturnNext", {member, QVariant::fromValue(QDBusVariant(value))});
}

QStringList EncoderControlClient::calls()
{
    return call("Calls").arguments().value(0).toStringList();
}

void EncoderControlClient::clearCalls()
{
    call("ClearCalls");
}

void EncoderControlClient::quit()
{
    call("Quit");
}
