#pragma once

#include "encoder/IKIVEncoder.h"
#include "platform/LocaleFormat.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>

class QLineEdit;

namespace Ui {
class TForm_Main;
}

// What the handlers share from one event to the next, under the names they use.
struct TForm_MainState
{
    QString BazaIme;
    QString BazaUporabnik;
    QString BazaGeslo;
    QString DatumOd;
    QString DatumDo;
    int32_t IdKupca = 0;
    int32_t IdPlovila = 0;
    int32_t StevilkaKartice = 0;
    int32_t SteviloZetonov = 0;
    int32_t ZetonovNaKartici = 0;
    QString VeljaOd;
    QString VeljaDo;
    QString ImePriimek;
    bool PrviZagon = true;
};

// The main window: issuing tokens and validity, reviewing a card, the encoder's settings.
class TForm_Main : public QWidget, private TForm_MainState
{
    Q_OBJECT

public:
    // Without an encoder the window makes its own, on the session bus.
    explicit TForm_Main(std::unique_ptr<IKIVEncoder> encoder = nullptr, QWidget *parent = nullptr);
    ~TForm_Main() override;

    void FormCreate(QObject *Sender);
    void AppActivate(QObject *Sender);
    void eDatumOdChange(QObject *Sender);
    void eDatumDoChange(QObject *Sender);
    void eSteviloDniChange(QObject *Sender);
    void eDatumOdKeyPress(QObject *Sender, QChar &Key);
    void eDatumDoKeyPress(QObject *Sender, QChar &Key);
    void eSteviloDniKeyPress(QObject *Sender, QChar &Key);
    void btnLoginClick(QObject *Sender);
    void Button1Click(QObject *Sender);
    void Button3Click(QObject *Sender);
    void btnIzdajaClick(QObject *Sender);
    void btnBeriClick(QObject *Sender);
    void btnPrazniClick(QObject *Sender);
    void Button7Click(QObject *Sender);
    void Button8Click(QObject *Sender);
    // The validity days as date texts in the short date format; each is converted once, and a text that is
    // not a date raises before any statement runs.
    void ShraniVTabelo(int32_t NCard, int32_t Stevilo, const QString &VeljaOd, const QString &VeljaDo,
        int32_t IdPlovila, int32_t IdKupca, const QString &ImePriimek);
    // The same with the days themselves, as the issue gave them to the encoder.
    void ShraniVTabelo(int32_t NCard, int32_t Stevilo, TDateTime VeljaOd, TDateTime VeljaDo, int32_t IdPlovila,
        int32_t IdKupca, const QString &ImePriimek);
    void BeriPodatkeKartice(int32_t NCard);

    // The main window's native handle, for the encoder's parent window.
    ParentWindow Handle();
    // The interface level: the index of the "Mode:" list, read at each call.
    int32_t UiMode() const;

    // The shared state as the handlers left it, for reading.
    const TForm_MainState &state() const { return *this; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectHandlers();
    void reportFailedIssue();
    void setLinkedDate(QLineEdit *field, const QString &text);
    void setLinkedCount(int64_t count);

    std::unique_ptr<Ui::TForm_Main> ui;
    std::unique_ptr<IKIVEncoder> m_encoder;
    IKIVEncoder *KIVEncoder1;
    bool m_shown = false;
    // A card reading is running; it lets pending messages through, and card operations wait for it.
    bool m_reading = false;
    // The last reading read the card and its token count.
    bool m_cardTokensRead = false;
    // Why the last reading could not read the card's token count.
    std::exception_ptr m_cardTokensFailure;
    // The field whose edit by the operator the linked fields are following, while they do.
    QLineEdit *m_typedField = nullptr;
};

extern TForm_Main *Form_Main;
