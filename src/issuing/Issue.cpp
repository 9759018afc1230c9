#include "TForm_Main.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "ui_TForm_Main.h"

namespace {

int32_t countOrZero(const QString &text)
{
    int32_t count = 0;
    return LocaleFormat::tryTextToInt(text, count) ? count : 0;
}

QString normalisedDate(const QString &text)
{
    TDateTime day = 0;
    return LocaleFormat::tryTextToDate(text, day) ? LocaleFormat::dateToText(day)
                                                  : LocaleFormat::dateToText(Clock::today());
}

} // namespace

void TForm_Main::reportFailedIssue()
{
    if (UiMode() != 2)
        Dialogs::showMessage(QStringLiteral("Napaka pri izdaji!"));
}

void TForm_Main::btnIzdajaClick(QObject *Sender)
{
    btnBeriClick(Sender);
    // Without this card's own token count the card would be emptied and given a wrong count.
    if (!m_cardTokensRead) {
        reportFailedIssue();
        return;
    }

    KIVEncoder1->EmptyCard(Handle(), UiMode());
    KIVEncoder1->BeginIssue();
    if (!ui->eDuvodi->text().isEmpty()) {
        const int32_t onCard = countOrZero(ui->eDuvodi2->text());
        KIVEncoder1->setIssueTokens(wrappingAdd(wrappingAdd(countOrZero(ui->eDuvodi->text()), onCard), 100));
        KIVEncoder1->setIssueValidFrom(LocaleFormat::textToDate(ui->eDatumOd->text()));
        KIVEncoder1->setIssueValidTo(LocaleFormat::textToDate(ui->eDatumDo->text()));
        KIVEncoder1->setIssueOption(0);
    }
    KIVEncoder1->setIssueName(ui->eIme->text());
    KIVEncoder1->PrepareIssue();
    ui->Label3->setText(LocaleFormat::generalNumber(KIVEncoder1->IssueValue()));

    if (KIVEncoder1->IssueCard(Handle(), UiMode()) != 0) {
        reportFailedIssue();
        return;
    }

    ui->btnPrazni->setEnabled(true);
    StevilkaKartice = KIVEncoder1->CardId();
    SteviloZetonov = countOrZero(ui->eDuvodi->text());
    VeljaOd = normalisedDate(ui->eDatumOd->text());
    VeljaDo = normalisedDate(ui->eDatumDo->text());
    const int32_t Skupaj = ui->cbPristej->isChecked() ? wrappingAdd(SteviloZetonov, ZetonovNaKartici) : SteviloZetonov;
    ImePriimek = leftCodePoints(trimBlanks(ui->eIme->text()), 40);
    ShraniVTabelo(StevilkaKartice, Skupaj, VeljaOd, VeljaDo, IdPlovila, IdKupca, ImePriimek);

    const QString tokens = ui->cbPristej->isChecked() ? LocaleFormat::intToText(SteviloZetonov) + QStringLiteral(" + ")
            + LocaleFormat::intToText(ZetonovNaKartici) + QStringLiteral(" = ") + LocaleFormat::intToText(Skupaj)
                                                      : LocaleFormat::intToText(Skupaj);
    const QStringList lines{QStringLiteral("Kartica ažurirana!"), LocaleFormat::intToText(StevilkaKartice), tokens,
        VeljaOd + QStringLiteral("  -  ") + VeljaDo, ImePriimek};
    Dialogs::showMessage(lines.join(QLatin1Char('\r')));
}
