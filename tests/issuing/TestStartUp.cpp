#include "ApplicationTestMain.h"

class TestStartUp : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestStartUp)
#include "TestStartUp.moc"
