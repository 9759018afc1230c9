#pragma once

#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>
#include <optional>

class ControlAdaptor;
class EncoderAdaptor;
class QDBusAbstractAdaptor;
class StandInEncoder;

// Serves the encoder interface and the control interface on one object, so that every call, property
// reads and writes included, can be recorded and made to fail or return a chosen value.
//
// Both interfaces are the adaptors generated from their XML: they carry each member's name and types and
// the introspection data, and pass method calls on to the stand-in and to the control methods below.
// The dispatch stays written here because QtDBus answers org.freedesktop.DBus.Properties itself for an
// object with adaptors and gives the property getters and setters no QDBusContext, so a property read
// or write could not fail with a chosen description; this virtual object answers Get and Set itself.
class EncoderService : public QDBusVirtualObject
{
    Q_OBJECT

public:
    // The received calls kept for Calls: the latest ones, each cut to a length, so that the list always
    // fits in one message on the bus.
    static constexpr int MaxCalls = 1000;
    static constexpr int MaxCallLength = 200;

    explicit EncoderService(StandInEncoder &encoder, QObject *parent = nullptr);
    ~EncoderService() override;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // The control interface, as its adaptor calls it.
    void InsertCard(int number);
    void RemoveCard();
    void FailNext(const QString &member, const QString &message);
    void ReturnNext(const QString &member, const QDBusVariant &value);
    QStringList Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    void Quit() { emit quitRequested(); }

signals:
    void quitRequested();

private:
    QDBusMessage encoderMethod(const QDBusMessage &message);
    QDBusMessage propertyCall(const QDBusMessage &message);
    void record(const QString &call);
    std::optional<QDBusMessage> failure(const QDBusMessage &message, const QString &member);

    StandInEncoder &m_encoder;
    EncoderAdaptor *m_encoderInterface;
    ControlAdaptor *m_controlInterface;
    QStringList m_calls;
    QHash<QString, QString> m_failNext;
    QHash<QString, QVariant> m_returnNext;
};
