/*
 * Cuts the title out of the executable's path: "/opt/MyTool.bin" gives "Mytool".
 */
#include "ApplicationTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ApplicationTitle::current()
{
    if (!QCoreApplication::instance())
        return {};
    return of(QCoreApplication::applicationFilePath());
}

QString ApplicationTitle::of(const QString &executablePath)
{
    const QString name = QFileInfo(executablePath).fileName();
    // Without a full stop indexOf gives -1, and left(-1) keeps the whole name.
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    return stem.left(1) + stem.mid(1).toLower();
}
