#include "Application.h"

#include "Dialogs.h"
#include "Exception.h"
#include "WindowStyle.h"
#include "kiv_duvodi.xpm"

#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <stdexcept>

std::optional<QStringList> Application::s_parameters;
QStringList Application::s_commandLine;

namespace {

bool s_activationSeen = false;
std::unique_ptr<QTranslator> s_qtTranslator;

// Qt takes the options it knows (-reverse, -style, -platform ...) out of the command line it is given and acts
// on them. The command line is the program's own, so Qt is given only the program's name; it lives as long as
// the application, as Qt requires.
int s_qtArgumentCount = 0;
char *s_qtArguments[2] = {};

int &programNameOnly(int argc, char **argv)
{
    s_qtArgumentCount = argc > 0 ? 1 : 0;
    s_qtArguments[0] = argc > 0 ? argv[0] : nullptr;
    return s_qtArgumentCount;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(programNameOnly(argc, argv), s_qtArguments)
{
    s_commandLine.clear();
    for (int i = 1; i < argc; ++i)
        s_commandLine.append(QString::fromLocal8Bit(argv[i]));
    setApplicationVersion(QStringLiteral("1.0.0.0"));
    // Read from the array compiled in: an SVG or PNG file would have every image plugin loaded at start.
    setWindowIcon(QIcon(QPixmap(kiv_duvodi_xpm)));
    WindowStyle::installOnApplication();
    loadQtTranslations(QLocale::system());
    connect(this, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        s_activationSeen = true;
        emit activated();
    });
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

bool Application::loadQtTranslations(const QLocale &locale)
{
    if (s_qtTranslator)
        QCoreApplication::removeTranslator(s_qtTranslator.get());
    s_qtTranslator = std::make_unique<QTranslator>();
    if (!s_qtTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        s_qtTranslator.reset();
        return false;
    }
    QCoreApplication::installTranslator(s_qtTranslator.get());
    return true;
}

QStringList Application::parameters()
{
    return s_parameters ? *s_parameters : s_commandLine;
}

void Application::setParameters(const std::optional<QStringList> &parameters)
{
    s_parameters = parameters;
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

void Application::terminate()
{
    // Queued, so the handler that asks for the end runs to its finish first; it also works before exec().
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

void Application::showException(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    Dialogs::showError(errorBoxText(own ? own->message() : QString::fromUtf8(error.what())));
}

QString Application::errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        // Some window systems never report the application active; the main window's first showing then
        // stands in for the first activation.
        if (!s_activationSeen && event->type() == QEvent::Show && receiver->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(receiver);
            if (widget->windowType() == Qt::Window) {
                s_activationSeen = true;
                QTimer::singleShot(0, this, &Application::activated);
            }
        }
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showException(error);
    } catch (...) {
        showException(std::runtime_error("Unknown error"));
    }
    return false;
}
