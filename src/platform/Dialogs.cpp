#include "Dialogs.h"

#include "ApplicationTitle.h"
#include "oracle/LogonDialog.h"

#include <QMessageBox>

DialogSeam *Dialogs::s_seam = nullptr;

namespace {

// A single carriage return breaks the line in the program's texts.
QString withLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void execBox(QMessageBox::Icon icon, const QString &text)
{
    // No parent: Qt then centres the box on the screen rather than over a window.
    QMessageBox box(icon, ApplicationTitle::current(), withLineBreaks(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void Dialogs::showMessage(const QString &text)
{
    if (s_seam)
        s_seam->message(ApplicationTitle::current(), text);
    else
        execBox(QMessageBox::NoIcon, text);
}

void Dialogs::showError(const QString &text)
{
    if (s_seam)
        s_seam->error(ApplicationTitle::current(), text);
    else
        execBox(QMessageBox::Critical, text);
}

bool Dialogs::showLogon(LogonFields &fields)
{
    if (s_seam)
        return s_seam->logon(fields);
    return LogonDialog::run(fields);
}

void Dialogs::setSeam(DialogSeam *seam)
{
    s_seam = seam;
}

DialogSeam *Dialogs::seam()
{
    return s_seam;
}
