/*
 * Hands each click to the encoder as one operation and lets its errors pass on to the caller.
 */
#include "TForm_Main.h"

#include "ui_TForm_Main.h"

void TForm_Main::btnLoginClick(QObject *)
{
    ui->btnLogin->setEnabled(false);
    // Runs after a failed login as well, so the operator can try again without restarting.
    const auto enableButtons = [this] {
        ui->btnLogin->setEnabled(true);
        ui->btnIzdaja->setEnabled(true);
        ui->btnPrazni->setEnabled(true);
    };
    try {
        KIVEncoder1->Login(Handle());
    } catch (...) {
        enableButtons();
        throw;
    }
    enableButtons();
}

void TForm_Main::Button1Click(QObject *)
{
    KIVEncoder1->SystemSetup(Handle());
}

void TForm_Main::Button3Click(QObject *)
{
    KIVEncoder1->RefreshTables();
}

void TForm_Main::btnPrazniClick(QObject *)
{
    KIVEncoder1->EmptyCard(Handle(), UiMode());
}

void TForm_Main::Button7Click(QObject *)
{
    KIVEncoder1->ReverseCard(Handle(), UiMode());
}

void TForm_Main::Button8Click(QObject *)
{
    // ExitCard takes no such arguments, so both choices must be set on the encoder before it is
    // called.
    KIVEncoder1->setExitTokenCharge(ui->CheckBox2->isChecked() ? WordTrue : WordFalse);
    KIVEncoder1->setExitAccount2(ui->CheckBox3->isChecked() ? WordTrue : WordFalse);
    KIVEncoder1->ExitCard(Handle(), UiMode());
}
