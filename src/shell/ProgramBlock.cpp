#include "ProgramBlock.h"

#include "data/udm.h"
#include "issuing/TForm_Main.h"

#include <QApplication>

int runProgram()
{
    Form_Main = new TForm_Main;
    DM = new TDM;

    Form_Main->show();
    const int result = QApplication::exec();

    // The data module goes first; its session logs off without a rollback.
    delete DM;
    DM = nullptr;
    delete Form_Main;
    Form_Main = nullptr;
    return result;
}
