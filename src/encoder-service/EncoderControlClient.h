#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QVariant>
#include <memory>

class ControlProxy;
class QDBusPendingCall;

// Steers the stand-in encoder service through its control interface, by the proxy generated from the
// interface's XML. Every call throws EOleException when it fails.
class EncoderControlClient
{
public:
    explicit EncoderControlClient(const QDBusConnection &connection, const QString &serviceName = QString());

    // Puts the card with that number from the card file into the encoder.
    void insertCard(int number);
    void removeCard();
    // The next call of the member (a method, a property read or write) fails with that description.
    void failNext(const QString &member, const QString &message);
    // The next call of the method or property read returns that value instead of doing its work.
    void returnNext(const QString &member, const QVariant &value);
    // The latest encoder calls received, in order: "ReadCard(77,2)", "IssueTokens=108", "CardTokens" for a
    // read; a long one cut and ended with "...".
    QStringList calls();
    void clearCalls();
    void quit();

private:
    static void check(QDBusPendingCall call);

    std::shared_ptr<ControlProxy> m_proxy;
};
