#pragma once

#include <QObject>

class TOracleDataSet;
class TOracleLogon;
class TOracleSession;

// The data module: the one database session and the components through which the main window
// reaches the database.
class TDM : public QObject
{
    Q_OBJECT

public:
    explicit TDM(QObject *owner = nullptr);
    ~TDM() override;

    TOracleSession *GlavniSession;
    TOracleDataSet *Qkupci;
    TOracleDataSet *Ncard;
    TOracleLogon *OracleLogon1;
};

extern TDM *DM;
