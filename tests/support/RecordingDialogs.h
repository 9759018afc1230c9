#pragma once

#include "platform/DialogSeam.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

// Answers the program's boxes while it lives: records each one in order and answers logon dialogs from a
// script. A logon without a scripted answer is cancelled; its box's text is the user name it was opened with.
class RecordingDialogs : public DialogSeam
{
public:
    enum class Kind { Message, Error, Logon };

    struct Box
    {
        Kind kind;
        QString caption;
        QString text;
    };

    // Installs itself as the seam and restores the previous one when destroyed.
    RecordingDialogs();
    ~RecordingDialogs() override;
    RecordingDialogs(const RecordingDialogs &) = delete;
    RecordingDialogs &operator=(const RecordingDialogs &) = delete;

    // The next logon dialog answers "OK" with these fields.
    void answerLogonOk(const LogonFields &fields);
    // The next logon dialog answers "Cancel".
    void answerLogonCancel();

    const QList<Box> &boxes() const;
    QStringList messages() const;
    QStringList errors() const;
    // The fields each logon dialog was opened with, in order.
    const QList<LogonFields> &logonsShown() const;
    // One line per box, "kind: text", for failure messages.
    QString transcript() const;
    void clear();

    void message(const QString &caption, const QString &text) override;
    void error(const QString &caption, const QString &text) override;
    bool logon(LogonFields &fields) override;

private:
    QStringList textsOf(Kind kind) const;

    DialogSeam *m_previous;
    QList<Box> m_boxes;
    QList<LogonFields> m_logonsShown;
    std::deque<std::optional<LogonFields>> m_logonAnswers;
};
