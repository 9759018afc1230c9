#pragma once

#include "EncoderControlClient.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

// A D-Bus daemon of one test's own, so that tests running side by side never share the encoder service.
// WithActivation runs it on the build tree's session configuration, which lets the bus start the service;
// WithoutActivation on the same one without its service folder. A card file of its own is in the
// environment of the daemon and of every service started here.
class PrivateBus
{
public:
    enum Activation { WithoutActivation, WithActivation };

    explicit PrivateBus(Activation activation);
    ~PrivateBus();

    bool isRunning() const { return m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }

    QDBusConnection connection() const;
    QProcessEnvironment environment() const;
    EncoderControlClient control() const;

    QString cardsPath() const;
    void writeCards(const QJsonArray &cards, const QJsonObject &tariff = QJsonObject()) const;
    QJsonObject cardInFile(int number) const;

    // Starts the service by hand and waits until it owns its bus name; false when it exits first.
    bool startService(const QStringList &arguments = {});
    bool serviceRegistered() const;
    bool waitUntilServiceGone() const;
    static QString serviceProgram();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QProcess m_service;
    QString m_address;
    QString m_connectionName;
    QString m_failure;
};
