#pragma once

#include "DialogSeam.h"

#include <QString>

// Every modal box of the program goes through here, so a test can answer it through a seam.
class Dialogs
{
public:
    // The program's message box: modal, centred on the screen, the application's title, no icon,
    // one OK button; a carriage return in the text is a line break.
    static void showMessage(const QString &text);
    // The application's default error box: modal, error icon, one OK button, the application's title.
    static void showError(const QString &text);
    // The "Oracle Logon" dialog; false when cancelled.
    static bool showLogon(LogonFields &fields);

    // nullptr restores the real boxes.
    static void setSeam(DialogSeam *seam);
    static DialogSeam *seam();

private:
    static DialogSeam *s_seam;
};
