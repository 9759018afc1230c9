/*
 * Sets up one database session and points both datasets and the logon component at it, so
 * everything they do runs over the same connection.
 */
#include "udm.h"

#include "platform/oracle/TOracleDataSet.h"
#include "platform/oracle/TOracleLogon.h"
#include "platform/oracle/TOracleSession.h"

TDM *DM = nullptr;

TDM::TDM(QObject *owner)
    : QObject(owner),
      GlavniSession(new TOracleSession(this)),
      Qkupci(new TOracleDataSet(this)),
      Ncard(new TOracleDataSet(this)),
      OracleLogon1(new TOracleLogon(this))
{
    GlavniSession->setObjectName(QStringLiteral("GlavniSession"));
    GlavniSession->RollbackOnDisconnect = false;

    Qkupci->setObjectName(QStringLiteral("Qkupci"));
    Qkupci->Session = GlavniSession;

    Ncard->setObjectName(QStringLiteral("Ncard"));
    Ncard->Session = GlavniSession;

    OracleLogon1->setObjectName(QStringLiteral("OracleLogon1"));
    OracleLogon1->Session = GlavniSession;
    OracleLogon1->Options = ldAuto | ldDatabase;
    OracleLogon1->Retries = 2;
}

// The datasets go before the session they run on; the session logs off as it is freed.
TDM::~TDM()
{
    // Each component was created with this object as owner. Deleting a QObject child takes it out
    // of its parent's list, so the QObject destructor does not free it a second time.
    delete OracleLogon1;
    delete Ncard;
    delete Qkupci;
    delete GlavniSession;
}
