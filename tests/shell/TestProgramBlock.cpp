#include "ApplicationTestMain.h"

class TestProgramBlock : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestProgramBlock)
#include "TestProgramBlock.moc"
