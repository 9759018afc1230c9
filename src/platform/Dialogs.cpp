#include "Dialogs.h"

#include "Application.h"
#include "oracle/LogonDialog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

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
    QMessageBox box(icon, Application::title(), withLineBreaks(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Without a parent Qt centres a dialog over the active window; these boxes belong in the middle of the screen.
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    box.exec();
}

} // namespace

void Dialogs::showMessage(const QString &text)
{
    if (s_seam)
        s_seam->message(Application::title(), text);
    else
        execBox(QMessageBox::NoIcon, text);
}

void Dialogs::showError(const QString &text)
{
    if (s_seam)
        s_seam->error(Application::title(), text);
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
