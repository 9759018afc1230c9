/*
 * Stands in for the program's dialogs by taking the place of the current seam. message(), error()
 * and logon() append to one list of boxes, from which messages(), errors() and transcript() are
 * derived. Logon answers wait in a queue that each logon dialog shortens by one until it is empty.
 */
#include "RecordingDialogs.h"

#include "platform/Dialogs.h"

RecordingDialogs::RecordingDialogs() : m_previous(Dialogs::seam())
{
    Dialogs::setSeam(this);
}

RecordingDialogs::~RecordingDialogs()
{
    // Recorders that overlap must be destroyed in reverse order of creation, else this puts back a
    // seam that is already gone.
    Dialogs::setSeam(m_previous);
}

void RecordingDialogs::answerLogonOk(const LogonFields &fields)
{
    m_logonAnswers.push_back(fields);
}

void RecordingDialogs::answerLogonCancel()
{
    // An empty entry means Cancel and keeps its place among the scripted answers, so OK after
    // Cancel can be scripted.
    m_logonAnswers.push_back(std::nullopt);
}

const QList<RecordingDialogs::Box> &RecordingDialogs::boxes() const
{
    return m_boxes;
}

QStringList RecordingDialogs::messages() const
{
    return textsOf(Kind::Message);
}

QStringList RecordingDialogs::errors() const
{
    return textsOf(Kind::Error);
}

const QList<LogonFields> &RecordingDialogs::logonsShown() const
{
    return m_logonsShown;
}

QString RecordingDialogs::transcript() const
{
    QStringList lines;
    for (const Box &box : m_boxes) {
        const char *kind = box.kind == Kind::Message ? "message" : box.kind == Kind::Error ? "error" : "logon";
        lines << QStringLiteral("%1: %2").arg(QLatin1String(kind), box.text);
    }
    return lines.join(QLatin1Char('\n'));
}

void RecordingDialogs::clear()
{
    m_boxes.clear();
    m_logonsShown.clear();
    // Answers not yet used are dropped too, so script the logons after clearing.
    m_logonAnswers.clear();
}

void RecordingDialogs::message(const QString &caption, const QString &text)
{
    m_boxes.append({Kind::Message, caption, text});
}

void RecordingDialogs::error(const QString &caption, const QString &text)
{
    m_boxes.append({Kind::Error, caption, text});
}

bool RecordingDialogs::logon(LogonFields &fields)
{
    m_boxes.append({Kind::Logon, QStringLiteral("Oracle Logon"), fields.username});
    // Copied before an answer overwrites the fields, so the list shows what the program offered.
    m_logonsShown.append(fields);
    if (m_logonAnswers.empty())
        return false;
    // Taken by value, since pop_front() destroys the entry. On Cancel the caller's fields stay as
    // they were.
    const std::optional<LogonFields> answer = m_logonAnswers.front();
    m_logonAnswers.pop_front();
    if (!answer)
        return false;
    fields = *answer;
    return true;
}

QStringList RecordingDialogs::textsOf(Kind kind) const
{
    QStringList texts;
    for (const Box &box : m_boxes) {
        if (box.kind == kind)
            texts << box.text;
    }
    return texts;
}
