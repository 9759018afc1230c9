/*
 * Runs the whole program block in the test's own process and checks when the main window and the
 * data module are created, what state they are in at the first activation, and in which order they
 * are freed. An event filter and signal connections gather this while `runProgram` is running,
 * because both objects are gone once it returns. The observer therefore has to exist before the
 * run starts, and its notes are compared only afterwards. A separate test creates the main window
 * alone and shows that this neither needs nor creates the data module.
 */
#include "ApplicationTestMain.h"
#include "FakeEncoder.h"
#include "RecordingDialogs.h"
#include "data/udm.h"
#include "issuing/TForm_Main.h"
#include "platform/Clock.h"
#include "platform/LocaleFormat.h"
#include "platform/oracle/TOracleDataSet.h"
#include "platform/oracle/TOracleLogon.h"
#include "platform/oracle/TOracleSession.h"
#include "shell/ProgramBlock.h"

#include <QChildEvent>

namespace {

// Watches the program's two objects come and go: what exists while each is being created, the state at
// the first activation, and the order in which they are freed.
class ProgramObserver : public QObject
{
public:
    // Must run before the program block does: the filter has to see the first child added to the
    // window, and Qt calls slots in the order in which they were connected.
    ProgramObserver()
    {
        qApp->installEventFilter(this);
        // Connected before the main window exists, so this runs before the window's own activation handler.
        connect(Application::instance(), &Application::activated, this, &ProgramObserver::firstActivation);
    }

    int windowCreationEvents = 0;
    // Kept once set, so a single window event with DM present is enough to fail the test.
    bool dataModuleWhileWindowCreated = false;
    bool windowWhileDataModuleCreated = false;
    QStringList atFirstActivation;
    QStringList freed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each object's controls or components are added to it while it is being created, before the program
        // block stores it in its variable.
        if (event->type() == QEvent::ChildAdded) {
            // A set Form_Main means that creation is over, so children added later are not
            // counted. The cast succeeds only once the TForm_Main constructor itself is running,
            // since during the base constructors the object still has the base's type.
            if (qobject_cast<TForm_Main *>(watched) && !Form_Main) {
                ++windowCreationEvents;
                dataModuleWhileWindowCreated = dataModuleWhileWindowCreated || DM;
            } else if (qobject_cast<TDM *>(watched) && !DM) {
                windowWhileDataModuleCreated = Form_Main;
            }
        }
        // The filter only watches; returning true would keep the event from its receiver.
        return false;
    }

private:
    void firstActivation()
    {
        // Both paths below leave the list filled, so later activations neither overwrite the state
        // nor connect to `destroyed` a second time.
        if (!atFirstActivation.isEmpty())
            return;
        // The code below dereferences both pointers. The entry made here differs from the expected
        // list, so a missing object shows up as a failed comparison instead of a crash.
        if (!DM || !Form_Main) {
            atFirstActivation << QStringLiteral("DM or Form_Main missing");
            return;
        }
        // The objects are freed inside `runProgram`, so their order can only be noted by signal;
        // the lambdas capture just the observer, which outlives the run.
        connect(DM, &QObject::destroyed, this, [this] { freed << QStringLiteral("DM"); });
        connect(Form_Main, &QObject::destroyed, this, [this] { freed << QStringLiteral("Form_Main"); });
        TOracleSession *session = DM->GlavniSession;
        // A component without a session gives "other", the same as one bound to the wrong session.
        const auto boundTo = [](TOracleSession *bound, TOracleSession *expected) {
            return bound && bound == expected ? QStringLiteral("GlavniSession") : QStringLiteral("other");
        };
        // The order of these entries is that of the expected list in the test. The three logon
        // texts share one entry, so a text in any of them changes it.
        atFirstActivation << session->objectName() << DM->Qkupci->objectName() << DM->Ncard->objectName()
                          << DM->OracleLogon1->objectName()
                          << (session->Connected() ? QStringLiteral("connected") : QStringLiteral("not connected"))
                          << session->LogonDatabase + session->LogonUsername + session->LogonPassword
                          << (session->RollbackOnDisconnect ? QStringLiteral("rollback")
                                                            : QStringLiteral("no rollback"))
                          << QString::number(DM->OracleLogon1->Options) << QString::number(DM->OracleLogon1->Retries)
                          << boundTo(DM->OracleLogon1->Session, session) << boundTo(DM->Ncard->Session, session)
                          << boundTo(DM->Qkupci->Session, session) << DM->Ncard->SQL.join(QLatin1Char('\n'))
                          << (DM->Ncard->Active() ? QStringLiteral("open") : QStringLiteral("closed"));
    }
};

} // namespace

// Qt Test runs the slots in the order declared here, so the window test comes before the one that
// runs the whole program.
class TestProgramBlock : public QObject
{
    Q_OBJECT

private slots:
    void windowIsCreatedWithoutDataModule();
    void programCreatesWindowFirstAndFreesDataModuleFirst();
};

void TestProgramBlock::windowIsCreatedWithoutDataModule()
{
    // Precondition: with a data module already there, the check after the window's creation would
    // prove nothing.
    QVERIFY(!DM);
    TForm_Main window(std::make_unique<FakeEncoder>());
    QVERIFY2(!DM, "creating the main window leaves the data module alone");
    QVERIFY2(window.state().PrviZagon, "the start-up waits for the first activation");
}

void TestProgramBlock::programCreatesWindowFirstAndFreesDataModuleFirst()
{
    // Date format, day and parameters have to be in place before `runProgram`. Five parameters are
    // given where the usage names six, so the run ends at the usage message.
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    Clock::setToday(QDate(2025, 3, 10));
    Application::setParameters(QStringList{"5", "12", "34", "10.03.2025", "13.03.2025"});
    RecordingDialogs dialogs;
    ProgramObserver observer;

    const int result = runProgram();

    QVERIFY(observer.windowCreationEvents > 0);
    QVERIFY2(!observer.dataModuleWhileWindowCreated, "DM is empty while the main window is created");
    QVERIFY2(observer.windowWhileDataModuleCreated, "the data module is created after the main window");
    const QString ldAutoDatabase = QString::number(ldAuto | ldDatabase);
    // The observer's slot runs ahead of the window's own handler, so this is the state before the
    // start-up has done anything: not connected and the data set closed.
    QCOMPARE(observer.atFirstActivation,
        QStringList({"GlavniSession", "Qkupci", "Ncard", "OracleLogon1", "not connected", "", "no rollback",
            ldAutoDatabase, "2", "GlavniSession", "GlavniSession", "GlavniSession", "", "closed"}));
    QCOMPARE(dialogs.messages(), QStringList{"KIV_DUVODI  SteviloZetonov  IdPlovila IdKupca  DatumOd DatumDo  User"});
    QCOMPARE(result, 0);
    // Freed in the reverse of the order of creation: the window came first and goes last.
    QCOMPARE(observer.freed, QStringList({"DM", "Form_Main"}));
    QVERIFY2(!DM && !Form_Main, "nothing reaches the freed objects");
}

KIV_APPLICATION_TEST_MAIN(TestProgramBlock)
#include "TestProgramBlock.moc"
