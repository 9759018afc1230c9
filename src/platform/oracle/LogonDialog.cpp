/*
 * Shows a modal form for the logon fields and hands the edited texts back. The constructor fills
 * the line edits from the caller's struct, and run writes to that struct only after OK, so Cancel
 * leaves it unchanged.
 */
#include "LogonDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The parent owns the edit and deletes it, so callers keep only a plain pointer.
QLineEdit *lineEdit(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

LogonDialog::LogonDialog(const LogonFields &fields, QWidget *parent)
    : QDialog(parent),
      m_username(lineEdit(QStringLiteral("usernameEdit"), fields.username, this)),
      m_password(lineEdit(QStringLiteral("passwordEdit"), fields.password, this)),
      m_database(lineEdit(QStringLiteral("databaseEdit"), fields.database, this))
{
    setWindowTitle(QStringLiteral("Oracle Logon"));
    // Masking affects only the display; text() still returns the password as typed.
    m_password->setEchoMode(QLineEdit::Password);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Username"), m_username);
    layout->addRow(QStringLiteral("Password"), m_password);
    layout->addRow(QStringLiteral("Database"), m_database);
    layout->addRow(buttons);

    // Typing starts where something is still missing.
    (fields.username.isEmpty() ? m_username : m_password)->setFocus();
}

LogonFields LogonDialog::fields() const
{
    return {m_username->text(), m_password->text(), m_database->text()};
}

bool LogonDialog::run(LogonFields &fields)
{
    // With no active window the parent is null and the dialog stands alone. It lives on the stack,
    // so its texts must be copied out before returning.
    LogonDialog dialog(fields, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fields = dialog.fields();
    return true;
}
