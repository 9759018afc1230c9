/*
 * Brings the program into its working state in a fixed order: preset dates, parameter check,
 * values from the command line, database credentials, logon. With fewer than six parameters it
 * shows the expected ones and terminates before any logon. Messages are processed between the
 * steps.
 */
#include "TForm_Main.h"

#include "data/DBgeslo.h"
#include "data/udm.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleLogon.h"
#include "platform/oracle/TOracleSession.h"
#include "ui_TForm_Main.h"

// The first activation fills the issue tab from the command line and logs the session on; every
// later activation, also one nested in this start-up, does nothing.
void TForm_Main::AppActivate(QObject *)
{
    if (!PrviZagon)
        return;
    // Cleared before the first processMessages, which may deliver another activation.
    PrviZagon = false;

    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    Application::processMessages();
    ui->eDatumOd->setText(LocaleFormat::dateToText(Clock::today()));
    // The change handler now works out the last day: 1 March plus 6 gives 7 March, until the
    // parameters replace it.
    ui->eSteviloDni->setText(QStringLiteral("6"));

    const QStringList parameters = Application::parameters();
    if (parameters.size() < 6) {
        Dialogs::showMessage(QStringLiteral("KIV_DUVODI  SteviloZetonov  IdPlovila IdKupca  DatumOd DatumDo  User"));
        Application::terminate();
        return;
    }

    SteviloZetonov = LocaleFormat::textToInt(parameters.at(0));
    ui->eDuvodi->setText(LocaleFormat::intToText(SteviloZetonov));
    IdPlovila = LocaleFormat::textToInt(parameters.at(1));
    IdKupca = LocaleFormat::textToInt(parameters.at(2));

    DatumOd = LocaleFormat::dateToText(Clock::today());
    DatumDo = DatumOd;
    ui->eDatumOd->setText(DatumOd);
    ui->eDatumDo->setText(DatumDo);
    DatumOd = parameters.at(3);
    DatumDo = parameters.at(4);
    // The first day goes in before the last, because changing it recalculates eDatumDo. Setting
    // eDatumDo then corrects the count: 1 to 11 March gives 10.
    ui->eDatumOd->setText(DatumOd);
    ui->eDatumDo->setText(DatumDo);
    Application::processMessages();

    BeriDBGeslo(BazaIme, BazaUporabnik, BazaGeslo);
    Application::processMessages();

    DM->GlavniSession->LogonDatabase = BazaIme;
    DM->GlavniSession->LogonUsername = BazaUporabnik;
    DM->GlavniSession->LogonPassword = BazaGeslo;
    DM->OracleLogon1->Execute();
    Application::processMessages();
}
