/*
 * Runs the logon dialog once per closing button and checks what it shows first, what it returns
 * and what it writes to the caller's fields. LogonDialog::run blocks until the dialog closes, so a
 * timer set beforehand plays the user from inside the dialog's own event loop. The local variables
 * captured by reference carry its findings out to the checks after run.
 */
#include "platform/oracle/LogonDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestLogonDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsPrefilledFieldsAndAnswers_data();
    void showsPrefilledFieldsAndAnswers();
};

void TestLogonDialog::showsPrefilledFieldsAndAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("OK") << QStringLiteral("OK");
    QTest::newRow("Cancel") << QStringLiteral("Cancel");
}

void TestLogonDialog::showsPrefilledFieldsAndAnswers()
{
    QFETCH(QString, button);
    const LogonFields start{QStringLiteral("kiv"), QStringLiteral("old"), QStringLiteral("ncard.db")};
    LogonFields fields = start;
    LogonFields shown;
    QString title;
    bool masked = false;

    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        title = dialog->windowTitle();
        auto *username = dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        auto *database = dialog->findChild<QLineEdit *>(QStringLiteral("databaseEdit"));
        QVERIFY(username && password && database);
        // Copied before the password is retyped, so that the opening texts can be checked later.
        shown = {username->text(), password->text(), database->text()};
        masked = password->echoMode() == QLineEdit::Password;
        password->clear();
        QTest::keyClicks(password, QStringLiteral("new"));
        // The button is found by its caption, so the row's text must match it exactly.
        for (auto *pushButton : dialog->findChildren<QPushButton *>()) {
            if (pushButton->text() == button)
                QTest::mouseClick(pushButton, Qt::LeftButton);
        }
    });
    const bool accepted = LogonDialog::run(fields);

    QCOMPARE(title, QStringLiteral("Oracle Logon"));
    QVERIFY2(shown.username == start.username && shown.password == start.password && shown.database == start.database,
        "the dialog opens with the given texts");
    QVERIFY2(masked, "the password is masked");
    QCOMPARE(accepted, button == QLatin1String("OK"));
    // The typed password reaches the caller only through OK; after Cancel the field still holds
    // the old one.
    QCOMPARE(fields.password, accepted ? QStringLiteral("new") : start.password);
    QCOMPARE(fields.username, start.username);
}

QTEST_MAIN(TestLogonDialog)
#include "TestLogonDialog.moc"
