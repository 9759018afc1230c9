#include "TForm_Main.h"

#include "data/udm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "platform/oracle/TOracleSession.h"
#include "ui_TForm_Main.h"

namespace {

int32_t countOrZero(const QString &text)
{
    int32_t count = 0;
    return LocaleFormat::tryTextToInt(text, count) ? count : 0;
}

// The day a validity field stands for: with tokens to issue it must be a date; without, a text that is
// none is today.
TDateTime validityDay(const QString &text, bool required)
{
    if (required)
        return LocaleFormat::textToDate(text);
    TDateTime day = 0;
    return LocaleFormat::tryTextToDate(text, day) ? day : LocaleFormat::dayNumber(Clock::today());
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
    // Without this card's own token count the card would be emptied and given a wrong count. A reading
    // that the encoder refused has been shown by its own screens; a failed token read has not.
    if (m_cardTokensFailure)
        std::rethrow_exception(m_cardTokensFailure);
    if (!m_cardTokensRead) {
        reportFailedIssue();
        return;
    }

    // Nothing touches the card before the issue is known to be well formed and recordable.
    const bool withTokens = !ui->eDuvodi->text().isEmpty();
    const TDateTime from = validityDay(ui->eDatumOd->text(), withTokens);
    const TDateTime to = validityDay(ui->eDatumDo->text(), withTokens);
    DM->GlavniSession->CheckConnection();

    KIVEncoder1->EmptyCard(Handle(), UiMode());
    KIVEncoder1->BeginIssue();
    if (withTokens) {
        const int32_t onCard = countOrZero(ui->eDuvodi2->text());
        KIVEncoder1->setIssueTokens(wrappingAdd(wrappingAdd(countOrZero(ui->eDuvodi->text()), onCard), 100));
        KIVEncoder1->setIssueValidFrom(from);
        KIVEncoder1->setIssueValidTo(to);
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
    VeljaOd = LocaleFormat::dateToText(from);
    VeljaDo = LocaleFormat::dateToText(to);
    const int32_t Skupaj = ui->cbPristej->isChecked() ? wrappingAdd(SteviloZetonov, ZetonovNaKartici) : SteviloZetonov;
    ImePriimek = leftCodePoints(trimBlanks(ui->eIme->text()), 40);
    ShraniVTabelo(StevilkaKartice, Skupaj, from, to, IdPlovila, IdKupca, ImePriimek);

    const QString tokens = ui->cbPristej->isChecked() ? LocaleFormat::intToText(SteviloZetonov) + QStringLiteral(" + ")
            + LocaleFormat::intToText(ZetonovNaKartici) + QStringLiteral(" = ") + LocaleFormat::intToText(Skupaj)
                                                      : LocaleFormat::intToText(Skupaj);
    const QStringList lines{QStringLiteral("Kartica ažurirana!"), LocaleFormat::intToText(StevilkaKartice), tokens,
        VeljaOd + QStringLiteral("  -  ") + VeljaDo, ImePriimek};
    Dialogs::showMessage(lines.join(QLatin1Char('\r')));
}
