#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <exception>
#include <optional>

// The application object: activation event, pending messages, termination, and the report
// of exceptions that escape a handler.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    static Application *instance();

    // Qt's own words (standard buttons and the like) in the locale's language, from Qt's translations;
    // false when Qt has none for it. The program's own texts are not translated.
    static bool loadQtTranslations(const QLocale &locale);

    // The command line after the program's name as the process got it, also what looks like a Qt option,
    // unless a test has given others.
    static QStringList parameters();
    static void setParameters(const std::optional<QStringList> &parameters);

    static void processMessages();
    // The message loop ends once the running handler has returned.
    static void terminate();

    // The default error box for an exception: its message, with a full stop appended when the last
    // character sorts after the full stop.
    static void showException(const std::exception &error);
    static QString errorBoxText(const QString &message);

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    // The application became the active application (or its main window was first shown).
    void activated();

private:
    static std::optional<QStringList> s_parameters;
    static QStringList s_commandLine;
};
