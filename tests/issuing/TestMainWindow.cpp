#include "ApplicationTestMain.h"

class TestMainWindow : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
