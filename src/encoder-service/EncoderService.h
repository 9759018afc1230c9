#pragma once

#include "InterfaceDescription.h"

#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

class StandInEncoder;

// Serves the encoder interface and the control interface on one object. Members are dispatched by
// name and checked against the interfaces' XML, so that every call, property reads and writes
// included, can be recorded and made to fail or return a chosen value.
class EncoderService : public QDBusVirtualObject
{
    Q_OBJECT

public:
    explicit EncoderService(StandInEncoder &encoder, QObject *parent = nullptr);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

signals:
    void quitRequested();

private:
    QDBusMessage encoderMethod(const QDBusMessage &message);
    QDBusMessage propertyCall(const QDBusMessage &message);
    QDBusMessage controlMethod(const QDBusMessage &message);
    std::optional<QDBusMessage> failure(const QDBusMessage &message, const QString &member);

    StandInEncoder &m_encoder;
    InterfaceDescription m_encoderInterface;
    InterfaceDescription m_controlInterface;
    QHash<QString, std::function<int()>> m_methods;
    QStringList m_calls;
    QHash<QString, QString> m_failNext;
    QHash<QString, QVariant> m_returnNext;
};
