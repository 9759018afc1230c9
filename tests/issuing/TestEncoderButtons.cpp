#include "ApplicationTestMain.h"

class TestEncoderButtons : public QObject
{
    Q_OBJECT
};

KIV_APPLICATION_TEST_MAIN(TestEncoderButtons)
#include "TestEncoderButtons.moc"
