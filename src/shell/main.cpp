#include "platform/Application.h"
#include "platform/LocaleFormat.h"
#include "shell/ProgramBlock.h"

int main(int argc, char **argv)
{
    Application application(argc, argv);
    LocaleFormat::loadFromEnvironment();
    return runProgram();
}
