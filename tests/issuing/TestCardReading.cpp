#include "ApplicationTestMain.h"

class TestCardReading : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestCardReading)
#include "TestCardReading.moc"
