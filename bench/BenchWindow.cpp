#include "BenchWindow.h"

#include "NamedChild.h"
#include "TestDatabase.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/Clock.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleSession.h"

#include <QLineEdit>

BenchWindow::BenchWindow(TestDatabase &database, std::unique_ptr<IKIVEncoder> encoder)
    : m_window(std::make_unique<TForm_Main>(std::move(encoder)))
{
    DM = new TDM;
    database.setLogon(*DM->GlavniSession);
    DM->GlavniSession->LogOn();

    TForm_Main &form = *m_window;
    namedChild<QLineEdit>(form, "eDuvodi")->setText(QStringLiteral("5"));
    namedChild<QLineEdit>(form, "eDatumOd")->setText(LocaleFormat::dateToText(Clock::today()));
    namedChild<QLineEdit>(form, "eDatumDo")->setText(LocaleFormat::dateToText(Clock::today().addDays(3)));
    namedChild<QLineEdit>(form, "eIme")->setText(QStringLiteral("Ana Novak"));
}

// The data module goes first, as at the program's end.
BenchWindow::~BenchWindow()
{
    delete DM;
    DM = nullptr;
}

QString BenchWindow::unexpectedBoxes() const
{
    for (const RecordingDialogs::Box &box : m_dialogs.boxes()) {
        if (box.kind != RecordingDialogs::Kind::Message || !box.text.startsWith(QStringLiteral("Kartica ažurirana!")))
            return m_dialogs.transcript();
    }
    return {};
}
