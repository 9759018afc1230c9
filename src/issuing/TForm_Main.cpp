/*
 * Builds the issuing window and routes its events. The constructor connects text changes, clicks
 * and the application's activation to their handlers, and the event filter shows typed characters
 * to the key handlers before the field gets them; these calls all run inside guarded(). The form
 * owns the encoder through m_encoder, and the handlers reach it as KIVEncoder1.
 */
#include "TForm_Main.h"

#include "encoder/TKIVEncoder.h"
#include "platform/Application.h"
#include "platform/HandlerGuard.h"
#include "ui_TForm_Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TForm_Main *Form_Main = nullptr;

// Without an encoder passed in, the form makes a TKIVEncoder. That one connects on its first call,
// so the window opens even when no encoder service is running.
TForm_Main::TForm_Main(std::unique_ptr<IKIVEncoder> encoder, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm_Main>()),
      m_encoder(encoder ? std::move(encoder) : std::make_unique<TKIVEncoder>())
{
    KIVEncoder1 = m_encoder.get();
    ui->setupUi(this);
    // The size comes from setupUi, and the widgets that connectHandlers uses exist only after it,
    // so both must follow it.
    setFixedSize(size());
    connectHandlers();
    FormCreate(this);
}

// Defined here because a unique_ptr can delete only a complete type, and ui_TForm_Main.h is
// included in this file.
TForm_Main::~TForm_Main() = default;

void TForm_Main::FormCreate(QObject *)
{
    if (Application *app = Application::instance())
        connect(app, &Application::activated, this, [this] { guarded([this] { AppActivate(this); }); });
}

ParentWindow TForm_Main::Handle()
{
    // winId() creates the native window if there is none yet, so a handle can be had before the
    // first show.
    return static_cast<ParentWindow>(winId());
}

int32_t TForm_Main::UiMode() const
{
    // The position in the list is the mode itself, so reordering the entries changes what the
    // encoder is told. reportFailedIssue also relies on it: it stays silent for index 2.
    return ui->ComboBox1->currentIndex();
}

void TForm_Main::connectHandlers()
{
    // textChanged also fires for texts set by the program, which start-up relies on. The field is
    // passed as the sender so that the date handlers can tell whether the operator typed in it.
    const auto onChange = [this](QLineEdit *edit, void (TForm_Main::*handler)(QObject *)) {
        connect(
            edit, &QLineEdit::textChanged, this, [this, edit, handler] { guarded([=] { (this->*handler)(edit); }); });
    };
    onChange(ui->eDatumOd, &TForm_Main::eDatumOdChange);
    onChange(ui->eDatumod2, &TForm_Main::eDatumOdChange);
    onChange(ui->eDatumDo, &TForm_Main::eDatumDoChange);
    onChange(ui->eDatumDo2, &TForm_Main::eDatumDoChange);
    onChange(ui->eSteviloDni, &TForm_Main::eSteviloDniChange);

    for (QLineEdit *edit : {ui->eDatumOd, ui->eDatumod2, ui->eDatumDo, ui->eDatumDo2, ui->eSteviloDni})
        edit->installEventFilter(this);

    // A click on a card operation while a card reading lets messages through is dropped.
    const auto onClick = [this](QPushButton *button, void (TForm_Main::*handler)(QObject *), bool cardOperation) {
        connect(button, &QPushButton::clicked, this, [=] {
            if (!(cardOperation && m_reading))
                guarded([=] { (this->*handler)(button); });
        });
    };
    onClick(ui->btnLogin, &TForm_Main::btnLoginClick, false);
    onClick(ui->Button1, &TForm_Main::Button1Click, false);
    onClick(ui->Button3, &TForm_Main::Button3Click, false);
    onClick(ui->btnIzdaja, &TForm_Main::btnIzdajaClick, true);
    onClick(ui->btnBeri, &TForm_Main::btnBeriClick, true);
    onClick(ui->btnPrazni, &TForm_Main::btnPrazniClick, true);
    onClick(ui->Button7, &TForm_Main::Button7Click, true);
    onClick(ui->Button8, &TForm_Main::Button8Click, true);
}

// Each typed character reaches the key handler before the field, read-only fields included;
// a handler that sets the key to the null character drops it.
bool TForm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const QString typed = static_cast<QKeyEvent *>(event)->text();
    // Keys without text, such as the arrows, go straight on to the field.
    if (typed.size() != 1)
        return false;

    void (TForm_Main::*handler)(QObject *, QChar &) = nullptr;
    if (watched == ui->eDatumOd || watched == ui->eDatumod2)
        handler = &TForm_Main::eDatumOdKeyPress;
    else if (watched == ui->eDatumDo || watched == ui->eDatumDo2)
        handler = &TForm_Main::eDatumDoKeyPress;
    else if (watched == ui->eSteviloDni)
        handler = &TForm_Main::eSteviloDniKeyPress;
    if (!handler)
        return false;

    // The handler changes this copy: "+" in eDatumOd moves the date one day on and nulls the key,
    // so true is returned and no "+" is inserted.
    QChar key = typed.front();
    guarded([&] { (this->*handler)(watched, key); });
    return key.isNull();
}

void TForm_Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Centred on the first show only, so a window the operator has moved stays there when shown
    // again. With a free area of 1920 by 1040 at the origin, a 600 by 400 window goes to 660, 320.
    m_shown = true;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
