/*
 * Opens the issuing window with its own encoder component on a private D-Bus bus and watches when
 * it connects. A click on the refresh button stands for the first encoder call. One test supplies
 * the bus address before the window exists and compares the bus's client list around the click.
 * The other clicks first with no address set, then starts a bus, sets the address and clicks again
 * in the same window.
 */
#include "ApplicationTestMain.h"
#include "NamedChild.h"
#include "PrivateBus.h"
#include "RecordingDialogs.h"
#include "ScopedEnvironment.h"
#include "XvfbDisplay.h"
#include "issuing/TForm_Main.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <pwd.h>
#include <unistd.h>

namespace {

// The clients connected to the bus, by their unique names.
QStringList connections(const PrivateBus &bus)
{
    // The bus gives a connection a unique name that begins with a colon, such as ":1.5".
    // Well-known service names are dropped by the filter, so a client that owns one is still
    // counted once.
    return bus.connection().interface()->registeredServiceNames().value().filter(QRegularExpression("^:"));
}

QByteArray addressOf(const PrivateBus &bus)
{
    return bus.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8();
}

// The X selection that dbus-launch takes on a display for the session bus it launches there.
QString launchedBusSelection()
{
    // The D-Bus copy of the machine id is tried first, then the system one. The trailing newline
    // is trimmed later, as the selection name would not match with it.
    QFile machineId(QStringLiteral("/var/lib/dbus/machine-id"));
    if (!machineId.open(QIODevice::ReadOnly)) {
        machineId.setFileName(QStringLiteral("/etc/machine-id"));
        machineId.open(QIODevice::ReadOnly);
    }
    // getpwuid() returns null for a user id without an entry; the name part is then left empty.
    const passwd *user = getpwuid(getuid());
    return QStringLiteral("_DBUS_SESSION_BUS_SELECTION_%1_%2")
        .arg(QString::fromLocal8Bit(user ? user->pw_name : ""), QString::fromLatin1(machineId.readAll().trimmed()));
}

void clickRefreshTables(TForm_Main &window)
{
    namedChild<QPushButton>(window, "Button3")->click();
}

} // namespace

// The window's own encoder component reaches the operator's session bus only when the encoder is first used.
class TestEncoderOnFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void windowConnectsToTheSessionBusOnTheFirstEncoderCall();
    void withoutASessionBusTheCallFailsClearlyLaunchesNoneAndTheNextRetries();
};

void TestEncoderOnFirstUse::windowConnectsToTheSessionBusOnTheFirstEncoderCall()
{
    PrivateBus bus(PrivateBus::WithActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", addressOf(bus));
    // Taken before the window exists. The list already holds the test's own connection, so later
    // checks compare with it instead of expecting fixed numbers.
    const QStringList before = connections(bus);

    TForm_Main window;
    // Lets work that the constructor queued run first, so a connection made with a delay would be
    // noticed too.
    QCoreApplication::processEvents();
    QVERIFY2(connections(bus) == before, "creating the window does not connect to the bus");

    RecordingDialogs dialogs;
    clickRefreshTables(window);
    QVERIFY2(dialogs.errors().isEmpty(), qPrintable(dialogs.transcript()));
    QCOMPARE(bus.control().calls(), QStringList{"RefreshTables()"});
    QVERIFY2(connections(bus).size() == before.size() + 2, "the window and the service it had started are on the bus");
}

void TestEncoderOnFirstUse::withoutASessionBusTheCallFailsClearlyLaunchesNoneAndTheNextRetries()
{
    // Everything libdbus would need to launch a bus on an X display of its own, but no bus.
    XvfbDisplay display;
    QVERIFY2(display.isRunning(), qPrintable(display.failure()));
    QTemporaryDir runtime;
    ScopedEnvironment noAddress("DBUS_SESSION_BUS_ADDRESS");
    ScopedEnvironment noStarter("DBUS_STARTER_ADDRESS");
    // A bus socket is by convention looked for under XDG_RUNTIME_DIR. The new empty folder keeps
    // the user's real session bus from being found there.
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ScopedEnvironment x11("DISPLAY", display.name().toLatin1());
    TForm_Main window;
    RecordingDialogs dialogs;

    clickRefreshTables(window);
    QCOMPARE(dialogs.errors(), QStringList{"No session bus: DBUS_SESSION_BUS_ADDRESS is not set."});
    QVERIFY2(!display.hasSelectionOwner(launchedBusSelection()), "no session bus was launched on the display");

    // The bus starts only after the failed click, and the window is the same one, so the second
    // click shows that the failure was not remembered.
    PrivateBus bus(PrivateBus::WithActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", addressOf(bus));
    dialogs.clear();
    clickRefreshTables(window);
    QVERIFY2(dialogs.errors().isEmpty(), qPrintable(dialogs.transcript()));
    // One call, not two: the click that failed was not kept and sent later.
    QCOMPARE(bus.control().calls(), QStringList{"RefreshTables()"});
}

KIV_APPLICATION_TEST_MAIN(TestEncoderOnFirstUse)
#include "TestEncoderOnFirstUse.moc"
