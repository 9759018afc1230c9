#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

struct _XDisplay;

// An X server of one test's own (Xvfb on a free display, no window manager). The test looks at it
// through Xlib, as a person looks at the screen, and works it with xdotool, whose clicks and keys go
// through the server like a person's; nothing is passed into the program under test.
class XvfbDisplay
{
public:
    using Window = unsigned long;

    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isRunning() const { return m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }
    // The DISPLAY setting for programs shown on it, e.g. ":3".
    const QString &name() const { return m_name; }

    // The top-level windows on the screen (mapped) with this title.
    QList<Window> windowsNamed(const QString &title) const;
    // The titles of all top-level windows on the screen, for failure messages.
    QStringList titles() const;
    // The one window on the screen with this title once it is there, 0 when none comes.
    Window waitForWindow(const QString &title) const;
    bool waitUntilGone(Window window) const;

    // A left click at a point of the window.
    bool click(Window window, const QPoint &point) const;
    // Keys in xdotool's names ("Return", "alt+F4"), typed into the window after giving it the focus.
    bool pressKeys(Window window, const QString &keys) const;
    // Asks the window to close as a window manager's close button does: the WM_DELETE_WINDOW message.
    void requestClose(Window window) const;

    // The window's own rectangle, at 0, 0.
    QRect area(Window window) const;
    // What the screen shows of the window in that rectangle, one RGB value a pixel, row by row.
    QList<quint32> pixels(Window window, const QRect &area) const;
    // Lays a window of another client over that part of the window and takes it away again, as a person's
    // other programs do; the window then has to paint that part anew. False when the cover never showed.
    bool coverBriefly(Window window, const QRect &area) const;
    // Some client owns the selection of that name on this display.
    bool hasSelectionOwner(const QString &selection) const;

private:
    bool xdotool(const QStringList &arguments) const;
    QString titleOf(Window window) const;
    QList<Window> mappedTopLevels() const;
    QPoint onScreen(Window window, const QPoint &point) const;

    QProcess m_server;
    _XDisplay *m_display = nullptr;
    QString m_name;
    QString m_failure;
};
