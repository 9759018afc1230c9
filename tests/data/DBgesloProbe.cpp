#include "data/DBgeslo.h"

#include <QCoreApplication>
#include <cstdio>

// Runs the credentials reader from its own executable's folder and prints the three texts, one a line,
// for the test that checks the reader as the program calls it.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString database = QStringLiteral("db-before");
    QString user = QStringLiteral("user-before");
    QString password = QStringLiteral("password-before");
    BeriDBGeslo(database, user, password);
    for (const QString &text : {database, user, password})
        std::printf("%s\n", text.toUtf8().constData());
    return 0;
}
