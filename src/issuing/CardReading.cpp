/*
 * Shows on the review tab what the encoder finds on the card. The labels and the exit controls are
 * first put back to their blank state, then ReadCard runs, and the card's properties are copied
 * over if it returned 0. On the way BeriPodatkeKartice adds the stored row and leaves the outcome
 * of the token read in m_cardTokensRead and m_cardTokensFailure, which btnIzdajaClick checks
 * before it touches the card. What the encoder says the card allows then decides which return,
 * reversal and exit details appear.
 */
#include "TForm_Main.h"

#include "platform/Application.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "ui_TForm_Main.h"

#include <QLabel>
#include <QScopeGuard>

namespace {

QString yesNo(WordBool flag)
{
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Adds to what the label already holds, so Label30 can show a refund, a charge and a reversal one
// after another. This works because the label is cleared at the start of each reading.
void append(QLabel *label, const QString &line)
{
    label->setText(label->text() + line);
}

} // namespace

// Reads the card in the encoder onto the review tab. Each property is asked at the step that uses it, and
// the properties of one line in the order they appear in it, since C++ fixes no order among a call's arguments.
void TForm_Main::btnBeriClick(QObject *)
{
    const QString dash = QStringLiteral("-");
    for (QLabel *label : {ui->Label24, ui->Label27, ui->Label28, ui->Label18})
        label->setText(dash);
    ui->Label29->clear();
    ui->Label19->setText(dash);
    ui->Label20->setText(dash);
    ui->Label30->clear();
    ui->Label21->setText(dash);
    ui->Label22->setText(dash);
    ui->Label32->clear();
    ui->Label11->setText(dash);
    ui->Button7->setEnabled(false);
    ui->Button8->setEnabled(false);
    ui->CheckBox2->setChecked(false);
    ui->CheckBox2->setEnabled(false);
    ui->CheckBox3->setChecked(false);
    ui->CheckBox3->setEnabled(false);
    // Both are reset before ReadCard, so a card the encoder refuses leaves false and null here.
    // btnIzdajaClick then stops with its failure report and does not go by the tokens of the card
    // before.
    m_cardTokensRead = false;
    m_cardTokensFailure = nullptr;

    // processMessages below can deliver clicks, and the click connections drop card operations
    // while this is set. The guard clears it on the early returns and on an exception too;
    // otherwise those buttons would stay dead.
    m_reading = true;
    const auto readingEnds = qScopeGuard([this] { m_reading = false; });
    if (KIVEncoder1->ReadCard(Handle(), UiMode()) != 0)
        return;
    IKIVEncoder &encoder = *KIVEncoder1;
    ui->Label24->setText(LocaleFormat::intToText(encoder.CardId()));
    Application::processMessages();
    StevilkaKartice = encoder.CardId();
    // A failed row query or token read is caught in there, so it does not by itself end this
    // reading.
    BeriPodatkeKartice(StevilkaKartice);
    Application::processMessages();

    ui->Label27->setText(yesNo(encoder.IsValid()));
    ui->Label28->setText(yesNo(encoder.InUse()));
    // The encoder's count carries an offset of 100, which btnIzdajaClick adds when issuing: 105 is
    // shown as 5, while 0 leaves the dash.
    if (encoder.CardTokens() != 0)
        ui->Label18->setText(LocaleFormat::intToText(wrappingAdd(encoder.CardTokens(), -100)));
    if (encoder.HasHotel())
        ui->Label19->setText(QStringLiteral("Yes"));
    if (encoder.HasTokenAccount()) {
        const QString balance = LocaleFormat::intToText(encoder.TokenBalance());
        const QString limit = LocaleFormat::intToText(encoder.TokenLimit());
        const QString dontReturn = LocaleFormat::intToText(encoder.TokenDontReturn());
        ui->Label20->setText(QStringLiteral("Balance: %1, Limit: %2, Dont Return: %3").arg(balance, limit, dontReturn));
    }
    if (!encoder.CardName().isEmpty())
        ui->Label21->setText(QLatin1Char('"') + encoder.CardName() + QLatin1Char('"'));
    if (encoder.HasDeposit())
        ui->Label22->setText(LocaleFormat::generalNumber(encoder.DepositValue()));

    if (encoder.CanEmpty()) {
        ui->btnPrazni->setEnabled(true);
        if (encoder.HasTokenAccount()) {
            if (encoder.ReturnRefundCount() > 0) {
                const QString count = LocaleFormat::intToText(encoder.ReturnRefundCount());
                append(ui->Label30,
                    QStringLiteral("(Return-Refund: %1, Value: %2) ")
                        .arg(count, LocaleFormat::fixedNumber(encoder.ReturnRefundValue())));
            }
            if (encoder.ReturnChargeCount() > 0) {
                const QString count = LocaleFormat::intToText(encoder.ReturnChargeCount());
                append(ui->Label30,
                    QStringLiteral("(Return-charge: %1, Value: %2) ")
                        .arg(count, LocaleFormat::fixedNumber(encoder.ReturnChargeValue())));
            }
        }
        if (encoder.HasDeposit() && encoder.HasDepositReturn())
            append(ui->Label32,
                QStringLiteral("(Return: %1) ").arg(LocaleFormat::fixedNumber(encoder.DepositReturnValue())));
    }

    if (encoder.CanReverse()) {
        ui->Button7->setEnabled(true);
        // The trailing space keeps the pieces apart when a label already holds a return text.
        const QString reversal = QStringLiteral("(Reversal: %1) ");
        if (encoder.CardTokens() != 0)
            append(ui->Label29, reversal.arg(LocaleFormat::fixedNumber(encoder.TokensReversalValue())));
        if (encoder.HasTokenAccount())
            append(ui->Label30, reversal.arg(LocaleFormat::fixedNumber(encoder.AccountReversalValue())));
        if (encoder.HasDeposit())
            append(ui->Label32, reversal.arg(LocaleFormat::fixedNumber(encoder.DepositReversalValue())));
    }

    // Leaving here keeps Button8 and both check boxes disabled, as they were set at the start.
    if (!encoder.CanExit())
        return;
    ui->Button8->setEnabled(true);
    if (encoder.HasExitCharge()) {
        ui->CheckBox2->setEnabled(true);
        const QString count = LocaleFormat::intToText(encoder.ExitChargeCount());
        ui->Label11->setText(QStringLiteral("(Exit-charge: %1, Value: %2) ")
                                 .arg(count, LocaleFormat::fixedNumber(encoder.ExitChargeValue())));
    }
    ui->CheckBox3->setEnabled(encoder.CanExitAccount2() != 0);
}
