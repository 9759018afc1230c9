#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/Application.h"
#include "platform/LocaleFormat.h"

int main(int argc, char **argv)
{
    Application application(argc, argv);
    LocaleFormat::loadFromEnvironment();

    Form_Main = new TForm_Main;
    DM = new TDM;

    Form_Main->show();
    const int result = application.exec();

    // The data module goes first; its session logs off without a rollback.
    delete DM;
    DM = nullptr;
    delete Form_Main;
    Form_Main = nullptr;
    return result;
}
