/*
 * Sends control requests over D-Bus and waits for each reply, so a request has been answered
 * before the next one goes out. They all pass through check(), which turns an error reply into an
 * exception.
 */
#include "EncoderControlClient.h"

#include "ControlProxy.h"
#include "encoder/EOleException.h"
#include "encoder/EncoderBus.h"

EncoderControlClient::EncoderControlClient(const QDBusConnection &connection, const QString &serviceName)
    : m_proxy(std::make_shared<ControlProxy>(
        serviceName.isEmpty() ? QString(EncoderBus::ServiceName) : serviceName, EncoderBus::ObjectPath, connection))
{
}

void EncoderControlClient::check(QDBusPendingCall call)
{
    call.waitForFinished();
    if (call.isError())
        throw EOleException::fromError(call.error());
}

void EncoderControlClient::insertCard(int number)
{
    check(m_proxy->InsertCard(number));
}

void EncoderControlClient::removeCard()
{
    check(m_proxy->RemoveCard());
}

void EncoderControlClient::failNext(const QString &member, const QString &message)
{
    check(m_proxy->FailNext(member, message));
}

void EncoderControlClient::returnNext(const QString &member, const QVariant &value)
{
    // Wrapped in a D-Bus variant, so that the value travels together with its own type.
    check(m_proxy->ReturnNext(member, QDBusVariant(value)));
}

QStringList EncoderControlClient::calls()
{
    QDBusPendingReply<QStringList> reply = m_proxy->Calls();
    // Waits for the reply and throws on an error, so the value below is read only from a finished,
    // successful reply.
    check(reply);
    return reply.value();
}

void EncoderControlClient::clearCalls()
{
    check(m_proxy->ClearCalls());
}

void EncoderControlClient::quit()
{
    check(m_proxy->Quit());
}
