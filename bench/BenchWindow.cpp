#include "BenchWindow.h"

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

    const auto setField = [this](const char *name, const QString &text) {
        m_window->findChild<QLineEdit *>(QLatin1String(name))->setText(text);
    };
    setField("eDuvodi", QStringLiteral("5"));
    setField("eDatumOd", LocaleFormat::dateToText(Clock::today()));
    setField("eDatumDo", LocaleFormat::dateToText(Clock::today().addDays(3)));
    setField("eIme", QStringLiteral("Ana Novak"));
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
