#include "BenchWindow.h"

#include "FirstActivation.h"
#include "NamedChild.h"
#include "StartUpFolder.h"
#include "TestDatabase.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/oracle/TOracleSession.h"

#include <QLineEdit>

BenchWindow::BenchWindow(TestDatabase &database, std::unique_ptr<IKIVEncoder> encoder)
    : m_window(std::make_unique<TForm_Main>(std::move(encoder)))
{
    DM = new TDM;
    // The start-up fills in the tokens and days from the command line; its logon dialog is cancelled, and the
    // session logs on to the bench's database instead.
    m_startedUp = runFirstActivation(m_dialogs, StartUpFolder::parameters());
    database.setLogon(*DM->GlavniSession);
    DM->GlavniSession->LogOn();

    namedChild<QLineEdit>(*m_window, "eIme")->setText(QStringLiteral("Ana Novak"));
}

// The data module goes first, as at the program's end.
BenchWindow::~BenchWindow()
{
    delete DM;
    DM = nullptr;
}

QString BenchWindow::unexpectedBoxes() const
{
    if (!m_startedUp)
        return QStringLiteral("the start-up did not run as far as its logon dialog");
    for (const RecordingDialogs::Box &box : m_dialogs.boxes()) {
        if (box.kind != RecordingDialogs::Kind::Message || !box.text.startsWith(QStringLiteral("Kartica ažurirana!")))
            return m_dialogs.transcript();
    }
    return {};
}
