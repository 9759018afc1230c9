/*
 * Prepares the application object and the locale, then hands control to runProgram.
 */
#include "platform/Application.h"
#include "platform/LocaleFormat.h"
#include "shell/ProgramBlock.h"

#include <cstdio>

int main(int argc, char **argv)
{
    Application application(argc, argv);
    // A notice is only printed; the start goes on.
    if (const QString notice = LocaleFormat::loadFromEnvironment(); !notice.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(notice));
    return runProgram();
}
