#include "ApplicationTestMain.h"

class TestIssue : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestIssue)
#include "TestIssue.moc"
