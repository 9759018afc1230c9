/*
 * Checks that WindowStyle draws group boxes exactly as plain Fusion does, by comparing images of
 * the same small window under each style. The application's style is shared by all the tests, so
 * the comparison has to reinstall WindowStyle when it is done.
 */
#include "ApplicationTestMain.h"
#include "platform/WindowStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QStyleFactory>
#include <QVBoxLayout>

class TestWindowStyle : public QObject
{
    Q_OBJECT

private slots:
    void isTheApplicationsStyleUnderFusion();
    void groupBoxesLookAsUnderFusion_data();
    void groupBoxesLookAsUnderFusion();
};

namespace {

// A window with one group box, drawn under the application's current style.
QImage drawn(const QString &title, bool checkable)
{
    // The window is never shown; grab lays it out and renders it off screen. Its fixed size keeps
    // the two images comparable.
    QWidget window;
    window.setFixedSize(220, 120);
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QGroupBox(title);
    box->setCheckable(checkable);
    auto *inner = new QVBoxLayout(box);
    inner->addWidget(new QLabel(QStringLiteral("Datum od")));
    inner->addWidget(new QCheckBox(QStringLiteral("Pristej k stanju")));
    layout->addWidget(box);
    return window.grab().toImage();
}

} // namespace

void TestWindowStyle::isTheApplicationsStyleUnderFusion()
{
    if (QT_VERSION >= QT_VERSION_CHECK(6, 5, 0))
        QSKIP("Fusion of this Qt reads its group-box frame once by itself");
    QVERIFY(qobject_cast<WindowStyle *>(QApplication::style()));
}

void TestWindowStyle::groupBoxesLookAsUnderFusion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("titled") << "Veljavnost" << false;
    QTest::newRow("untitled") << "" << false;
    QTest::newRow("checkable") << "Gost" << true;
}

void TestWindowStyle::groupBoxesLookAsUnderFusion()
{
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    // QApplication takes ownership of the style and deletes the one it replaces, so each call
    // needs a new object.
    QApplication::setStyle(new WindowStyle(QStringLiteral("fusion")));
    const QImage ours = drawn(title, checkable);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    const QImage fusion = drawn(title, checkable);
    // Done before the comparison, because a failing QCOMPARE returns at once and would leave plain
    // Fusion installed.
    WindowStyle::installOnApplication();
    QCOMPARE(ours, fusion);
}

KIV_APPLICATION_TEST_MAIN(TestWindowStyle)
#include "TestWindowStyle.moc"
