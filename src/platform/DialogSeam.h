#pragma once

#include <QString>

struct LogonFields
{
    QString username;
    QString password;
    QString database;
};

// Stands in for the real modal boxes in tests: it records what it is asked to show and answers.
class DialogSeam
{
public:
    virtual ~DialogSeam() = default;
    virtual void message(const QString &caption, const QString &text) = 0;
    virtual void error(const QString &caption, const QString &text) = 0;
    // Returns true for "OK" with the fields as edited, false for "Cancel".
    virtual bool logon(LogonFields &fields) = 0;
};
