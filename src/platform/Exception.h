#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the program raises; the message is what the default error box shows.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : m_message(message), m_what(message.toUtf8()) { }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
