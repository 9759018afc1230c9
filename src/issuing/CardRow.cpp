/*
 * Writes the NCARD row of an issued card and reads it back for the review tab. All statements
 * share the one dataset DM->Ncard, which statement() closes and empties, so a result must be taken
 * out before the next statement is built. Saving counts the card's rows first and then updates or
 * inserts; reading takes the dates and the name from the row but the token count from the encoder.
 */
#include "TForm_Main.h"

#include "data/udm.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "platform/oracle/TOracleDataSet.h"
#include "ui_TForm_Main.h"

#include <algorithm>

namespace {

// Every statement on NCARD starts from a closed dataset holding only that statement.
TOracleDataSet *statement(const QString &text)
{
    TOracleDataSet *dataSet = DM->Ncard;
    dataSet->Close();
    dataSet->SQL.clear();
    dataSet->ClearVariables();
    dataSet->SQL.append(text);
    return dataSet;
}

} // namespace

void TForm_Main::ShraniVTabelo(int32_t NCard, int32_t Stevilo, const QString &VeljaOd, const QString &VeljaDo,
    int32_t IdPlovila, int32_t IdKupca, const QString &ImePriimek)
{
    // Converted in a statement of its own so that the first day is converted before the last; as
    // two arguments of one call their order would be open.
    const TDateTime from = LocaleFormat::textToDate(VeljaOd);
    ShraniVTabelo(NCard, Stevilo, from, LocaleFormat::textToDate(VeljaDo), IdPlovila, IdKupca, ImePriimek);
}

// The validity days are stored as date values, not as texts the database would read with a session
// format of its own.
void TForm_Main::ShraniVTabelo(int32_t NCard, int32_t Stevilo, TDateTime VeljaOd, TDateTime VeljaDo, int32_t IdPlovila,
    int32_t IdKupca, const QString &ImePriimek)
{
    int32_t rows = 0;
    try {
        TOracleDataSet *count = statement(QStringLiteral("SELECT COUNT(NCARD) ST FROM NCARD ")
            + QStringLiteral(" WHERE NCARD=") + LocaleFormat::intToText(NCard));
        count->Open();
        rows = count->FieldAsInteger(QStringLiteral("ST"));
    } catch (const std::exception &) {
        // A failed count is treated as no row, so the insert is tried; if that fails too, its
        // error reaches the caller.
        rows = 0;
    }

    // An update keeps the stored count unless tokens were entered, and the stored name unless one was given.
    const bool update = rows > 0;
    // The test looks at the tokens entered, SteviloZetonov, and not at the total in Stevilo. With
    // 0 entered and 7 on the card the total can be 7, yet an update leaves the stored count alone.
    const bool writeCount = !update || SteviloZetonov > 0;
    const bool writeName = !update || !trimBlanks(ImePriimek).isEmpty();
    QString text;
    if (update) {
        text = QStringLiteral("UPDATE NCARD SET VELJA_OD=:VELJA_OD");
        if (writeCount)
            text += QStringLiteral(", STEVILO_ZETONOV=:STEVILO_ZETONOV");
        text += QStringLiteral(", VELJA_DO=:VELJA_DO, ID_PLOVILA=:ID_PLOVILA, ID_LASTNIKA=:ID_LASTNIKA");
        if (writeName)
            text += QStringLiteral(", IME_PRIIMEK=:IME_PRIIMEK");
        text += QStringLiteral(" WHERE NCARD=:NCARD");
    } else {
        text = QStringLiteral("INSERT INTO NCARD (NCARD, VELJA_OD, VELJA_DO, STEVILO_ZETONOV, ID_PLOVILA, ID_LASTNIKA, "
                              "IME_PRIIMEK) VALUES (:NCARD, :VELJA_OD, :VELJA_DO, :STEVILO_ZETONOV, :ID_PLOVILA, "
                              ":ID_LASTNIKA, :IME_PRIIMEK)");
    }

    TOracleDataSet *write = statement(text);
    try {
        write->SetVariable(QStringLiteral("NCARD"), NCard);
        write->SetVariable(QStringLiteral("VELJA_OD"), LocaleFormat::dateOf(VeljaOd));
        write->SetVariable(QStringLiteral("VELJA_DO"), LocaleFormat::dateOf(VeljaDo));
        // The flags that put the optional placeholders into the text also decide which variables
        // are set, so the two must be changed together.
        if (writeCount)
            write->SetVariable(QStringLiteral("STEVILO_ZETONOV"), Stevilo);
        write->SetVariable(QStringLiteral("ID_PLOVILA"), IdPlovila);
        write->SetVariable(QStringLiteral("ID_LASTNIKA"), IdKupca);
        if (writeName)
            write->SetVariable(QStringLiteral("IME_PRIIMEK"), ImePriimek);
        write->ExecSQL();
        write->Close();
    } catch (const std::exception &) {
        // The operator sees the statement that failed, and the rethrow keeps the caller from going
        // on to report the card as updated.
        Dialogs::showMessage(write->SQL.join(QLatin1Char('\r')));
        throw;
    }
}

void TForm_Main::BeriPodatkeKartice(int32_t NCard)
{
    ZetonovNaKartici = 0;
    try {
        TOracleDataSet *row
            = statement(QStringLiteral("SELECT STEVILO_ZETONOV, VELJA_OD, VELJA_DO, IME_PRIIMEK  FROM NCARD ")
                + QStringLiteral(" WHERE NCARD=") + LocaleFormat::intToText(NCard));
        row->Open();
        ui->eDatumod2->setText(row->FieldAsString(QStringLiteral("VELJA_OD")));
        ui->eDatumDo2->setText(row->FieldAsString(QStringLiteral("VELJA_DO")));
        ui->eIme2->setText(row->FieldAsString(QStringLiteral("IME_PRIIMEK")));
    } catch (const std::exception &) {
    }
    try {
        // The subtraction is done in 64 bits so that a very low count cannot overflow. 107 gives
        // 7, and 100 or less, including the 0 of a card without tokens, gives 0.
        ZetonovNaKartici = static_cast<int32_t>(std::max<int64_t>(0, int64_t{KIVEncoder1->CardTokens()} - 100));
        m_cardTokensRead = true;
    } catch (const std::exception &) {
        ZetonovNaKartici = 0;
        // Kept for later so that the reading can go on; btnIzdajaClick rethrows it before the card
        // is emptied.
        m_cardTokensFailure = std::current_exception();
    }
    // btnIzdajaClick reads this text back as the count on the card. A failed read also shows 0,
    // and m_cardTokensRead tells the two apart.
    ui->eDuvodi2->setText(LocaleFormat::intToText(ZetonovNaKartici));
}
