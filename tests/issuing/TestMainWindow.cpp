/*
 * Checks the issuing window as the operator first meets it: texts, colours, enabled and hidden
 * controls, tab order, size and place on the screen, and one key that changes the days. Appearance
 * is held in a table of control, aspect and expected value, which aspectOf() reads from a window
 * built anew for each row. Only the centring test shows its window and so goes through the
 * start-up; the others examine one that stays hidden.
 */
#include "ApplicationTestMain.h"
#include "FakeEncoder.h"
#include "FirstActivation.h"
#include "IssuingFixture.h"
#include "NamedChild.h"
#include "issuing/TForm_Main.h"
#include "platform/LocaleFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <memory>

namespace {

// The fake encoder takes the place of the window's own component, so these tests need no bus.
std::unique_ptr<TForm_Main> newWindow()
{
    return std::make_unique<TForm_Main>(std::make_unique<FakeEncoder>());
}

// An aspect of a control by the name the table gives it: a Qt property, or one of a few that are read
// through the control's own functions.
QVariant aspectOf(TForm_Main &window, const QString &objectName, const QString &aspect)
{
    // findChild() looks only below the window, so the window itself needs its own case. A missing
    // control gives a text with its name, which then appears in the failed comparison.
    QObject *object = objectName == QLatin1String("TForm_Main") ? &window : window.findChild<QObject *>(objectName);
    if (!object)
        return QStringLiteral("<no control named %1>").arg(objectName);
    const QTabWidget *tabs = namedChild<QTabWidget>(window, "PageControl1");
    if (aspect == QLatin1String("visibleOnTab")) {
        // Only the selected tab's page is shown, so visibility counts up to the control's own page.
        auto *widget = qobject_cast<QWidget *>(object);
        // Climbs from the control to the tab page that holds it; indexOf() returns -1 for a widget
        // that is not a page. A control outside the tabs ends at null and counts as not visible.
        // isVisibleTo() then tells whether it would be seen if its page were shown, which works in
        // a hidden window.
        QWidget *page = widget;
        while (page && tabs->indexOf(page) < 0)
            page = page->parentWidget();
        return page && widget->isVisibleTo(page);
    }
    if (aspect == QLatin1String("tabText"))
        return tabs->tabText(tabs->indexOf(qobject_cast<QWidget *>(object)));
    if (aspect == QLatin1String("currentTab"))
        return tabs->currentWidget()->objectName();
    // grab() draws the window into an image without showing it. The pixel lies two in from the top
    // left corner, in the window's margin.
    if (aspect == QLatin1String("marginColour"))
        return window.grab().toImage().pixelColor(2, 2).name();
    if (aspect == QLatin1String("textColour")) {
        auto *widget = qobject_cast<QWidget *>(object);
        // Style and palette are otherwise settled only when a widget is first shown, and these
        // windows stay hidden.
        widget->ensurePolished();
        return widget->palette().color(widget->foregroundRole()).name();
    }
    if (aspect == QLatin1String("items")) {
        const auto *combo = qobject_cast<QComboBox *>(object);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // An unknown property name gives an invalid QVariant, so a mistyped aspect fails its row
    // instead of passing.
    return object->property(aspect.toLatin1().constData());
}

// The controls of a tab that take focus by Tab, in the order Tab visits them from the first one.
QStringList tabOrderFrom(QWidget *first, QWidget *tab)
{
    QStringList order;
    QWidget *widget = first;
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // its start. The test stands at the end of the loop because the first widget would otherwise
    // stop it at once.
    do {
        // Leaves out the widgets of other tabs and those that Tab does not stop at, such as
        // labels.
        if (tab->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return order;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void controlsAtCreation_data();
    void controlsAtCreation();
    void windowHasFixedSizeWithoutMaximiseButton();
    void windowIsCentredWhenFirstShown();
    void tabOrderFollowsEachTabsTable_data();
    void tabOrderFollowsEachTabsTable();
    void plusInReadOnlyReviewFirstDayMovesIssueTabDays();
};

void TestMainWindow::init()
{
    // Runs before each test and data row. The days typed here are then read the same way whatever
    // the machine's locale is.
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
}

void TestMainWindow::controlsAtCreation_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<QVariant>("expected");

    // The row name is made of control and aspect, so a failure names both, and a pair should
    // appear only once in the table.
    const auto row = [](const char *control, const char *aspect, const QVariant &expected) {
        QTest::addRow("%s %s", control, aspect)
            << QString::fromLatin1(control) << QString::fromLatin1(aspect) << expected;
    };

    row("TForm_Main", "windowTitle", QStringLiteral("Izdajanje žetonov"));
    row("PageControl1", "currentTab", QStringLiteral("TabSheet1"));
    row("TabSheet1", "tabText", QStringLiteral("Izdaja"));
    // QColor::name() writes colours as "#rrggbb" in lower case, so the expected colours must be
    // written that way too.
    row("TForm_Main", "marginColour", QStringLiteral("#000080"));
    row("GroupBox1", "textColour", QStringLiteral("#ffffff"));
    row("GroupBox2", "textColour", QStringLiteral("#000000"));
    row("Label12", "textColour", QStringLiteral("#000000"));
    row("Label2", "textColour", QStringLiteral("#00ffff"));
    row("Label31", "textColour", QStringLiteral("#000000"));
    row("Label11", "textColour", QStringLiteral("#ffffff"));
    row("Label14", "textColour", QStringLiteral("#ffffff"));
    row("TabSheet2", "tabText", QStringLiteral("Pregled"));
    row("TabSheet3", "tabText", QStringLiteral("Nastavitve"));

    for (const char *edit : {"eDatumOd", "eDatumDo", "eSteviloDni", "eIme"})
        row(edit, "text", QString());
    row("eDuvodi", "text", QStringLiteral("1"));
    row("cbPristej", "checked", true);
    row("cbPristej", "text", QStringLiteral("Pristej k stanju"));
    row("btnIzdaja", "text", QStringLiteral("Izdaja žetonov/veljavnost"));
    row("btnIzdaja", "enabled", true);
    row("btnLogin", "text", QStringLiteral("Login"));
    row("btnLogin", "enabled", true);
    row("Label3", "text", QStringLiteral("?"));
    row("Label2", "text", QStringLiteral("Med operacijami iztakni in ponovno vstavi kartico!"));
    row("GroupBox1", "title", QStringLiteral("Veljavnost"));
    row("GroupBox2", "title", QStringLiteral("Gost"));
    row("GroupBox4", "title", QStringLiteral("Duvodi"));
    row("Label12", "text", QStringLiteral("Datum od"));
    row("Label4", "text", QStringLiteral("Datum do"));
    row("Label5", "text", QStringLiteral("Dni:"));
    row("Label1", "text", QStringLiteral("Ime:"));
    row("Label8", "text", QStringLiteral("Stevilo:"));

    row("Label31", "text", QStringLiteral("STANJE NA KARTICI"));
    const QList<std::pair<const char *, const char *>> visibleRows
        = {{"Label23", "ID"}, {"Label25", "Veljavna:"}, {"Label26", "Uporaba:"}, {"Label13", "Zetonov:"}};
    for (const auto &[caption, text] : visibleRows) {
        row(caption, "text", QString::fromUtf8(text));
        row(caption, "visibleOnTab", true);
    }
    // These captions, like the value labels and check boxes listed further down as not visible,
    // exist in the window but are hidden. Their texts are checked all the same.
    const QList<std::pair<const char *, const char *>> hiddenRows
        = {{"Label14", "Hotel:"}, {"Label15", "Token:"}, {"Label16", "Name:"}, {"Label17", "Deposit:"}};
    for (const auto &[caption, text] : hiddenRows) {
        row(caption, "text", QString::fromUtf8(text));
        row(caption, "visibleOnTab", false);
    }
    for (const char *value : {"Label24", "Label27", "Label28", "Label18", "Label29", "Label11"}) {
        row(value, "text", QStringLiteral("?"));
        row(value, "visibleOnTab", true);
    }
    for (const char *value : {"Label19", "Label20", "Label30", "Label21", "Label22", "Label32"}) {
        row(value, "text", QStringLiteral("?"));
        row(value, "visibleOnTab", false);
    }
    // Writing std::pair once fixes the element type of the list; the second pair in braces is
    // converted to it.
    for (const auto &[box, text] : {std::pair{"CheckBox2", "Exit Token Charge"}, {"CheckBox3", "Exit Account 2"}}) {
        row(box, "text", QString::fromLatin1(text));
        row(box, "visibleOnTab", false);
        row(box, "enabled", false);
        row(box, "checked", false);
    }
    row("btnBeri", "text", QStringLiteral("Beri"));
    row("btnBeri", "enabled", true);
    row("btnPrazni", "text", QStringLiteral("Izprazni"));
    // Stays disabled until an issue has succeeded, which TestIssue checks.
    row("btnPrazni", "enabled", false);
    row("Button7", "text", QStringLiteral("Reversal"));
    row("Button7", "enabled", false);
    row("Button8", "text", QStringLiteral("Exit"));
    row("Button8", "enabled", false);
    row("GroupBox6", "title", QStringLiteral("Veljavnost"));
    row("GroupBox3", "title", QStringLiteral("Gost"));
    row("GroupBox5", "title", QStringLiteral("Duvodi"));
    row("Label33", "text", QStringLiteral("Datum od"));
    row("Label34", "text", QStringLiteral("Datum do"));
    row("Label9", "text", QStringLiteral("Ime:"));
    row("Label10", "text", QStringLiteral("Stevilo:"));
    for (const char *edit : {"eIme2", "eDuvodi2", "eDatumod2", "eDatumDo2"})
        row(edit, "text", QString());
    row("eIme2", "readOnly", false);
    for (const char *edit : {"eDuvodi2", "eDatumod2", "eDatumDo2"})
        row(edit, "readOnly", true);

    row("Button1", "text", QStringLiteral("SystemSetup"));
    row("Button1", "enabled", true);
    row("Button3", "text", QStringLiteral("RefreshTables"));
    row("Button3", "enabled", true);
    row("Label7", "text", QStringLiteral("Mode:"));
    // The position in this list is the level passed to the encoder, 0 to 2, so the order matters
    // as much as the texts. The two blanks in the last entry are part of it.
    row("ComboBox1", "items",
        QStringList{QStringLiteral("No User Interface"), QStringLiteral("Basic User Interface"),
            QStringLiteral("Extended  User Interface")});
    row("ComboBox1", "currentIndex", 2);
    row("ComboBox1", "editable", false);
}

void TestMainWindow::controlsAtCreation()
{
    QFETCH(QString, control);
    QFETCH(QString, aspect);
    QFETCH(QVariant, expected);

    const std::unique_ptr<TForm_Main> window = newWindow();
    QCOMPARE(aspectOf(*window, control, aspect), expected);
}

void TestMainWindow::windowHasFixedSizeWithoutMaximiseButton()
{
    const std::unique_ptr<TForm_Main> window = newWindow();
    // Equal minimum and maximum sizes are what fixes the size.
    QVERIFY2(window->minimumSize() == window->maximumSize(), "the operator cannot resize the window");
    QVERIFY2(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), "the window has no maximise button");
    QVERIFY2(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), "the window has a minimise button");
}

void TestMainWindow::windowIsCentredWhenFirstShown()
{
    IssuingFixture fixture;
    // The first showing activates the application; the start-up is not what this test looks at, so it has
    // run before.
    QVERIFY(runFirstActivation(
        fixture.dialogs, {"5", "12", "34", QStringLiteral("10.03.2025"), QStringLiteral("13.03.2025"), "user"}));
    TForm_Main *window = fixture.window.get();
    window->show();
    // The position is read only after the window system has shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window's frame may shift it by no more than the frame's own size.
    const QPoint offset = window->geometry().center() - window->screen()->availableGeometry().center();
    // geometry() leaves the frame out. A title bar of 30 pixels, centred together with the window,
    // moves the inner area down by about 15, which is within the 30 allowed. Without a frame no
    // shift is accepted.
    const QSize frame = window->frameGeometry().size() - window->size();
    QVERIFY2(qAbs(offset.x()) <= frame.width() && qAbs(offset.y()) <= frame.height(),
        "the window is placed at the centre of the desktop");
}

void TestMainWindow::tabOrderFollowsEachTabsTable_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("Izdaja") << "TabSheet1"
                            << QStringList{"eDatumOd", "eDatumDo", "eSteviloDni", "eIme", "eDuvodi", "btnIzdaja",
                                   "btnLogin", "cbPristej"};
    // The chain does not depend on a control's state, so the disabled buttons and the hidden check
    // boxes have their places here as well.
    QTest::newRow("Pregled") << "TabSheet2"
                             << QStringList{"btnBeri", "Button7", "Button8", "CheckBox2", "CheckBox3", "eIme2",
                                    "eDuvodi2", "eDatumod2", "eDatumDo2", "btnPrazni"};
    QTest::newRow("Nastavitve") << "TabSheet3" << QStringList{"Button1", "Button3", "ComboBox1"};
}

void TestMainWindow::tabOrderFollowsEachTabsTable()
{
    QFETCH(QString, tab);
    QFETCH(QStringList, order);

    const std::unique_ptr<TForm_Main> window = newWindow();
    // The walk starts at the first control the row names, so the comparison covers the order from
    // there round the ring.
    auto *first = window->findChild<QWidget *>(order.first());
    QVERIFY(first);
    QCOMPARE(tabOrderFrom(first, window->findChild<QWidget *>(tab)), order);
}

void TestMainWindow::plusInReadOnlyReviewFirstDayMovesIssueTabDays()
{
    const std::unique_ptr<TForm_Main> window = newWindow();
    // The number of days goes in first, so that typing the first day computes the last: 10 March
    // plus 2 is 12 March.
    namedChild<QLineEdit>(*window, "eSteviloDni")->setText(QStringLiteral("2"));
    namedChild<QLineEdit>(*window, "eDatumOd")->setText(QStringLiteral("10.03.2025"));
    QCOMPARE(namedChild<QLineEdit>(*window, "eDatumDo")->text(), QStringLiteral("12.03.2025"));

    // The field is read-only and on another tab, yet the key moves the days of the issue tab: 10
    // to 11 March and 12 to 13 March, still 2 days apart.
    QTest::keyClick(namedChild<QLineEdit>(*window, "eDatumod2"), '+');

    QCOMPARE(namedChild<QLineEdit>(*window, "eDatumOd")->text(), QStringLiteral("11.03.2025"));
    QCOMPARE(namedChild<QLineEdit>(*window, "eDatumDo")->text(), QStringLiteral("13.03.2025"));
    QCOMPARE(namedChild<QLineEdit>(*window, "eSteviloDni")->text(), QStringLiteral("2"));
    QVERIFY2(
        namedChild<QLineEdit>(*window, "eDatumod2")->text().isEmpty(), "the review tab's field itself does not change");
}

KIV_APPLICATION_TEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
