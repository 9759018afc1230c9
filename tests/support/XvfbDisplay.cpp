/*
 * Starts an Xvfb server as a child process, connects to it through Xlib and lets a test look at
 * its windows and act on them. The constructor records a failure as text instead of throwing, so a
 * test has to ask isRunning before it uses the windows. Queries go over the Xlib connection, while
 * clicks and keys each run an xdotool process that finds the server by DISPLAY. Waiting is done by
 * polling with QTest::qWaitFor, which keeps the test's own Qt events running.
 */
#include "XvfbDisplay.h"

#include <QTest>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int StartTimeout = 30000;
constexpr int WindowTimeout = 30000;

// A window may vanish between listing it and asking about it; that is no reason to end the test.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XvfbDisplay::XvfbDisplay()
{
    // The handler holds for the whole process. Xlib's default one would end the program on an
    // error such as BadWindow; with this one the failed call just returns its failure value.
    XSetErrorHandler(ignoreErrors);
    // -displayfd picks a free display number and writes it to standard output once the server accepts clients.
    m_server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (!m_server.waitForStarted(StartTimeout)) {
        m_failure = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    // The number may arrive in pieces, so this waits for a complete line. It gives up when a wait
    // times out or the server exits, and silence then shows as an empty number.
    while (!m_server.canReadLine() && m_server.waitForReadyRead(StartTimeout)) { }
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        m_failure
            = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    m_name = QLatin1Char(':') + number;
    m_display = XOpenDisplay(m_name.toLatin1().constData());
    if (!m_display)
        m_failure = QStringLiteral("cannot open display ") + m_name;
}

XvfbDisplay::~XvfbDisplay()
{
    // Closed while the server still lives, because Xlib ends the program when it finds its
    // connection lost.
    if (m_display)
        XCloseDisplay(m_display);
    m_server.terminate();
    if (!m_server.waitForFinished(StartTimeout))
        m_server.kill();
    m_server.waitForFinished();
}

QList<XvfbDisplay::Window> XvfbDisplay::mappedTopLevels() const
{
    QList<Window> mapped;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    // Without a window manager nothing puts frames around windows, so the programs' top-level
    // windows are direct children of the root.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return mapped;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            mapped.append(children[i]);
    }
    if (children)
        XFree(children);
    return mapped;
}

QString XvfbDisplay::titleOf(Window window) const
{
    const Atom netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long length = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QString title;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of the title are read. A window
    // without a UTF-8 _NET_WM_NAME gets an empty title.
    if (XGetWindowProperty(
            m_display, window, netWmName, 0, 1024, False, utf8, &type, &format, &length, &remaining, &data)
            == Success
        && data && type == utf8) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
    }
    if (data)
        XFree(data);
    return title;
}

QList<XvfbDisplay::Window> XvfbDisplay::windowsNamed(const QString &title) const
{
    QList<Window> named;
    if (!m_display)
        return named;
    for (Window window : mappedTopLevels()) {
        if (titleOf(window) == title)
            named.append(window);
    }
    return named;
}

QStringList XvfbDisplay::titles() const
{
    QStringList shown;
    if (!m_display)
        return shown;
    for (Window window : mappedTopLevels())
        shown.append(QLatin1Char('"') + titleOf(window) + QLatin1Char('"'));
    return shown;
}

XvfbDisplay::Window XvfbDisplay::waitForWindow(const QString &title) const
{
    QList<Window> named;
    const bool shown = QTest::qWaitFor(
        [&] {
            named = windowsNamed(title);
            // Two windows with the same title keep the wait going just as none does, so the result
            // is never an arbitrary pick.
            return named.size() == 1;
        },
        WindowTimeout);
    return shown ? named.first() : 0;
}

bool XvfbDisplay::waitUntilGone(Window window) const
{
    // A window that is merely unmapped counts as gone too, since only viewable ones are listed.
    return QTest::qWaitFor([&] { return !mappedTopLevels().contains(window); }, WindowTimeout);
}

bool XvfbDisplay::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY is set for the tool alone; the test program's own environment stays as it is.
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(StartTimeout) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool XvfbDisplay::click(Window window, const QPoint &point) const
{
    // The coordinates are relative to the window, and --sync holds the click back until the
    // pointer has moved.
    return xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window),
            QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool XvfbDisplay::pressKeys(Window window, const QString &keys) const
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
        QStringLiteral("key"), keys});
}

void XvfbDisplay::requestClose(Window window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    // It is only a request, so waitUntilGone has to tell whether the window closed.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    // Xlib buffers requests, so without the flush the message could stay in this process.
    XFlush(m_display);
}

QRect XvfbDisplay::area(Window window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    return QRect(0, 0, attributes.width, attributes.height);
}

QPoint XvfbDisplay::onScreen(Window window, const QPoint &point) const
{
    ::Window child = 0;
    int x = 0;
    int y = 0;
    // Adds the window's place on the screen: point 10, 20 of a window at 100, 50 becomes 110, 70.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), point.x(), point.y(), &x, &y, &child);
    return QPoint(x, y);
}

QList<quint32> XvfbDisplay::pixels(Window window, const QRect &area) const
{
    QList<quint32> shown;
    const QPoint origin = onScreen(window, area.topLeft());
    // Reading the root instead of the window takes in whatever lies over it, which coverBriefly
    // relies on. The rectangle must lie wholly on the screen, else the server refuses and the list
    // is empty.
    XImage *image = XGetImage(m_display, DefaultRootWindow(m_display), origin.x(), origin.y(),
        static_cast<unsigned int>(area.width()), static_cast<unsigned int>(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return shown;
    // A 2 by 2 area gives the pixels (0,0), (1,0), (0,1), (1,1), each as 0xRRGGBB.
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            shown.append(static_cast<quint32>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return shown;
}

bool XvfbDisplay::coverBriefly(Window window, const QRect &area) const
{
    const QPoint origin = onScreen(window, area.topLeft());
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // This colour is the mark that the wait below looks for in the area's top left pixel, so the
    // window should not show it there itself.
    attributes.background_pixel = 0xff00ff;
    const ::Window cover = XCreateWindow(m_display, DefaultRootWindow(m_display), origin.x(), origin.y(),
        static_cast<unsigned int>(area.width()), static_cast<unsigned int>(area.height()), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(m_display, cover);
    XSync(m_display, False);
    const bool shown = QTest::qWaitFor(
        [&] { return pixels(window, QRect(area.topLeft(), QSize(1, 1))) == QList<quint32>{0xff00ff}; }, WindowTimeout);
    XDestroyWindow(m_display, cover);
    // Makes sure the server has removed the cover before returning. The window's repainting is not
    // awaited, so a test has to wait for that itself.
    XSync(m_display, False);
    return shown;
}

bool XvfbDisplay::hasSelectionOwner(const QString &selection) const
{
    // True looks the atom up without creating it; a name that was never interned gives None and so
    // has no owner.
    const Atom name = XInternAtom(m_display, selection.toLatin1().constData(), True);
    return name != None && XGetSelectionOwner(m_display, name) != None;
}
