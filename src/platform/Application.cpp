#include "Application.h"

#include "Dialogs.h"
#include "Exception.h"
#include "WindowStyle.h"
#include "kiv_duvodi.xpm"

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

bool Application::s_terminated = false;
std::optional<QStringList> Application::s_parameters;

namespace {

bool s_activationSeen = false;

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral("1.0.0.0"));
    // Read from the array compiled in: an SVG or PNG file would have every image plugin loaded at start.
    setWindowIcon(QIcon(QPixmap(kiv_duvodi_xpm)));
    WindowStyle::installOnApplication();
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

QString Application::title()
{
    if (!QCoreApplication::instance())
        return {};
    return titleFor(QCoreApplication::applicationFilePath());
}

QString Application::titleFor(const QString &executablePath)
{
    const QString name = QFileInfo(executablePath).fileName();
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    return stem.left(1) + stem.mid(1).toLower();
}

QStringList Application::parameters()
{
    return s_parameters ? *s_parameters : QCoreApplication::arguments().mid(1);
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
    s_terminated = true;
    // Queued, so the handler that asks for the end runs to its finish first; it also works before exec().
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

bool Application::terminated()
{
    return s_terminated;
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
