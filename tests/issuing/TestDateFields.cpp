#include "ApplicationTestMain.h"

class TestDateFields : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestDateFields)
#include "TestDateFields.moc"
