#pragma once

#include "../DialogSeam.h"

#include <QDialog>

class QLineEdit;

// The "Oracle Logon" dialog: user name, masked password and database, "OK" and "Cancel".
class LogonDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogonDialog(const LogonFields &fields, QWidget *parent = nullptr);

    // Shows the dialog modally with the fields prefilled; on "OK" the fields take the texts as edited.
    static bool run(LogonFields &fields);

private:
    LogonFields fields() const;

    QLineEdit *m_username;
    QLineEdit *m_password;
    QLineEdit *m_database;
};
