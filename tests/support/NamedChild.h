#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A control of a window by its object name, as the form names it; a name the form lacks (a control
// renamed or removed) stops the test at once instead of failing later on a null pointer.
template <typename T>
T *namedChild(const QObject &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("%s has no %s named %s", parent.metaObject()->className(), T::staticMetaObject.className(), name);
    return child;
}
