#include "ApplicationTestMain.h"

class TestCardRow : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestCardRow)
#include "TestCardRow.moc"
