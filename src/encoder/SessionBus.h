#pragma once

#include <QDBusConnection>
#include <QString>

// The operator's session bus, reached only when asked for. Where libdbus finds no bus it would have
// dbus-launch start one behind the operator's back and leave it running; here that is a failure.
namespace SessionBus {

// The bus's address as libdbus looks it up (the environment, then $XDG_RUNTIME_DIR/bus), without its
// last resort of launching one; empty when there is none.
QString address();

// A connection to the session bus; throws EOleException when there is none or it cannot be reached.
// A failed attempt is forgotten, so that the next one tries again.
QDBusConnection connect();

} // namespace SessionBus
