/*
 * Checks the rule that ties three fields of the issue tab together: last day equals first day plus
 * count. Changing one field makes handlers rewrite another, and the tests follow these chains by
 * comparing the final texts and counting the change events. The first test runs a table of
 * actions, written as short commands, under one fixed date format, from starting texts put in
 * without waking the handlers. The second types whole dates key by key under real locales, where
 * half-typed texts pass through the same handlers and must not spoil what is being typed.
 */
#include "ApplicationTestMain.h"
#include "FakeEncoder.h"
#include "LocaleTable.h"
#include "NamedChild.h"
#include "ScopedLocale.h"
#include "issuing/TForm_Main.h"
#include "platform/LocaleFormat.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <memory>

namespace {

// These object names are used to find the fields and must match the form's. The review tab's two
// date fields belong here because their change events count as handler runs too.
const QStringList BoundFields = {QStringLiteral("eDatumOd"), QStringLiteral("eDatumDo"), QStringLiteral("eSteviloDni"),
    QStringLiteral("eDatumod2"), QStringLiteral("eDatumDo2")};

// Keys typed one by one into a field, its whole text selected first, as an operator replaces a date.
void retype(QLineEdit *field, const QString &text)
{
    // With everything selected, the first key replaces the old text. From then on the handlers see
    // each unfinished text, such as "1" or "13.".
    field->selectAll();
    // The event carries the character as text with an unknown key code, so characters outside
    // Latin-1 can be typed as well.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// One operator's or program's action on a bound field, written "set FIELD TEXT", "type FIELD TEXT"
// (keys typed at the end of the text), "retype FIELD TEXT" (typed over the whole text) or "paste FIELD
// TEXT" (inserted at the end without typing).
void perform(TForm_Main &window, const QString &action)
{
    const QString kind = action.section(QLatin1Char(' '), 0, 0);
    const QString fieldName = action.section(QLatin1Char(' '), 1, 1);
    // Everything after the second blank is the text, so it may contain blanks itself, and "set
    // eDatumOd " with its trailing blank sets an empty text.
    const QString text = action.section(QLatin1Char(' '), 2);
    auto *field = window.findChild<QLineEdit *>(fieldName);
    // A failed check returns from this helper alone; the calling test goes on with its next
    // action, already marked as failed.
    QVERIFY2(field, qPrintable(QStringLiteral("no field named %1").arg(fieldName)));
    if (kind == QLatin1String("set")) {
        field->setText(text);
    } else if (kind == QLatin1String("type")) {
        field->end(false);
        QTest::keyClicks(field, text);
    } else if (kind == QLatin1String("retype")) {
        retype(field, text);
    } else if (kind == QLatin1String("paste")) {
        // insert() changes the text without a key event. A pasted + therefore lands in the text,
        // where a typed + would step the value.
        field->end(false);
        field->insert(text);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown action %1").arg(action)));
    }
}

} // namespace

class TestDateFields : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fieldsAfterAction_data();
    void fieldsAfterAction();
    void typedDaysAndCountEndAsTypedUnderRealLocales_data();
    void typedDaysAndCountEndAsTypedUnderRealLocales();
};

// Qt Test calls this before each table row. The expected texts below are written as dd.MM.yyyy, so
// the format must not depend on the machine's locale.
void TestDateFields::init()
{
    LocaleFormat::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
}

void TestDateFields::fieldsAfterAction_data()
{
    // The issue tab's first day, last day and count, before and after.
    QTest::addColumn<QStringList>("start");
    // The review tab's two date fields at the start: empty unless given.
    QTest::addColumn<QStringList>("review");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("expected");
    // Change events of the five bound fields, one handler run each; -1 where the number does not matter.
    QTest::addColumn<int>("handlerRuns");

    // "review" comes last so that most cases can leave it out, but it is streamed second, where
    // its column stands.
    const auto row = [](const char *name, const QStringList &start, const QStringList &actions,
                         const QStringList &expected, int handlerRuns, const QStringList &review = {}) {
        QTest::newRow(name) << start << review << actions << expected << handlerRuns;
    };
    const QString d10 = QStringLiteral("10.03.2025");
    const QString d13 = QStringLiteral("13.03.2025");
    // 10.03. plus 3 days is 13.03., the state in which the handlers have nothing to correct.
    const QStringList inStep = {d10, d13, "3"};

    // Two runs: the first day's own change and the change of the last day that its handler writes.
    row("first day set: last day follows, count kept", {"", "", "3"}, {"set eDatumOd 10.03.2025"}, inStep, 2);
    // The text has a capital letter O in place of the zero, so it is no date. The last day is
    // blanked, but the count stays for when the date is mended.
    row("first day not a date blanks the last day", inStep, {"set eDatumOd 1O.03.2025"}, {"1O.03.2025", "", "3"}, 2);
    row("empty first day blanks the last day", inStep, {"set eDatumOd "}, {"", "", "3"}, 2);
    row("empty count blanks the last day", inStep, {"set eSteviloDni "}, {d10, "", ""}, 2);
    row("non-numeric count blanks the last day", inStep, {"set eSteviloDni 3a"}, {d10, "", "3a"}, 2);
    // A last day that cannot be read changes neither of the other fields, so its own event is the
    // only one.
    row("last day not a date stays and leaves the count", inStep, {"set eDatumDo 32.03.2025"}, {d10, "32.03.2025", "3"},
        1);
    row("first day not a date: a last day changes no count", {"x", "", "3"}, {"set eDatumDo 13.03.2025"},
        {"x", d13, "3"}, 1);
    row("last day three days before the first gives -3", inStep, {"set eDatumDo 07.03.2025"}, {d10, "07.03.2025", "-3"},
        2);
    row("count -3 gives the last day three days before the first", inStep, {"set eSteviloDni -3"},
        {d10, "07.03.2025", "-3"}, 2);
    // Setting 07 moves the last day to 17.03., whose handler works out 7 and replaces the text 07:
    // three events. In the next case the 7 is typed after the 0, and the text 07 is left alone,
    // which makes two.
    row("count set with a leading zero is rewritten when the last day changes", {d10, d10, "0"}, {"set eSteviloDni 07"},
        {d10, "17.03.2025", "7"}, 3);
    row("count typed with a leading zero stays as typed", {d10, d10, "0"}, {"type eSteviloDni 7"},
        {d10, "17.03.2025", "07"}, 2);
    row("a last day typed key by key ends as typed", {d10, "20.03.2025", "10"}, {"retype eDatumDo 13.03.2025"}, inStep,
        -1);
    row("a first day typed key by key ends as typed", {d13, "16.03.2025", "3"}, {"retype eDatumOd 10.03.2025"}, inStep,
        -1);
    row("a count typed key by key ends as typed", inStep, {"retype eSteviloDni 12"}, {d10, "22.03.2025", "12"}, -1);
    // Typing 14.3.2025 raises the count to 4, yet the typed form stays. The same text set by
    // program is rewritten as 14.03.2025 two cases below, in a third run. If the count does not
    // change, even a set text stays as given.
    row("a last day typed in another form with a new count stays as typed", inStep, {"retype eDatumDo 14.3.2025"},
        {d10, "14.3.2025", "4"}, -1);
    row("last day in another form of the same day stays as typed", inStep, {"set eDatumDo 13.3.2025"},
        {d10, "13.3.2025", "3"}, 1);
    row("last day in another form with a new count is rewritten as date text", inStep, {"set eDatumDo 14.3.2025"},
        {d10, "14.03.2025", "4"}, 3);

    row("+ in the first day moves both days", inStep, {"type eDatumOd +"}, {"11.03.2025", "14.03.2025", "3"}, 2);
    row("- in the first day moves both days back", inStep, {"type eDatumOd -"}, {"09.03.2025", "12.03.2025", "3"}, 2);
    row("+ in the last day raises the count", inStep, {"type eDatumDo +"}, {d10, "14.03.2025", "4"}, 2);
    row("- in the last day lowers the count", inStep, {"type eDatumDo -"}, {d10, "12.03.2025", "2"}, 2);
    row("+ in the count moves the last day", inStep, {"type eSteviloDni +"}, {d10, "14.03.2025", "4"}, 2);
    row("- in the count at 0 gives -1", {d10, d10, "0"}, {"type eSteviloDni -"}, {d10, "09.03.2025", "-1"}, 2);
    // 2147483647 plus 1 wraps to -2147483648. The last day is empty before and after, so only the
    // count's event is seen.
    row("+ past the largest count wraps", {d10, "", "2147483647"}, {"type eSteviloDni +"}, {d10, "", "-2147483648"}, 1);
    row("+ in a first day that is not a date changes nothing and is not typed", {"x", "", "3"}, {"type eDatumOd +"},
        {"x", "", "3"}, 0);
    row("- in a last day that is not a date changes nothing and is not typed", {d10, "32.03.2025", "3"},
        {"type eDatumDo -"}, {d10, "32.03.2025", "3"}, 0);
    row("- in a count that is not a number changes nothing and is not typed", {d10, "", ""}, {"type eSteviloDni -"},
        {d10, "", ""}, 0);
    // In the review tab, + and - act on the issue tab's matching field, while the field that got
    // the key keeps its text.
    row("- in the review tab's first day steps the issue tab's first day", inStep, {"type eDatumod2 -"},
        {"09.03.2025", "12.03.2025", "3"}, 2);
    row("+ in the review tab's last day steps the issue tab's last day", inStep, {"type eDatumDo2 +"},
        {d10, "14.03.2025", "4"}, 2);
    row("- in the review tab's last day steps the issue tab's last day back", inStep, {"type eDatumDo2 -"},
        {d10, "12.03.2025", "2"}, 2);
    row("other typed characters reach the field", inStep, {"type eSteviloDni 1"}, {d10, "10.04.2025", "31"}, 2);
    row("pasted + is kept", inStep, {"paste eSteviloDni +1"}, {d10, "", "3+1"}, 2);
    row("set text with - is kept", inStep, {"set eDatumOd 10-03-2025"}, {"10-03-2025", "", "3"}, 2);

    const QStringList reading = {"set eDatumod2 01.05.2025", "set eDatumDo2 05.05.2025"};
    row("reading a row with the issue fields in step changes nothing", inStep, reading, inStep, 2);
    // A change in a review field also makes the last day be worked out anew from first day and
    // count: "xyz" gives way to 13.03., one event more than the two review fields' own.
    row("reading a row replaces a last day that is not a date", {d10, "xyz", "3"}, reading, inStep, 3);
    row("reading a row with an empty count blanks the last day", {d10, d13, ""}, reading, {d10, "", ""}, 3);
    // Setting the text a field already has emits no textChanged. No handler runs, so "xyz" is left
    // standing.
    row("reading the same row again runs nothing", {d10, "xyz", "3"}, reading, {d10, "xyz", "3"}, 0,
        {"01.05.2025", "05.05.2025"});

    // The settings of a start-up in order. For 10.03. and 14.03.: the count 6 first gives 07.03.,
    // the last day set to 01.03. brings the count to 0, the first day 10.03. takes the last day
    // along to 10.03., and the last day 14.03. finally gives 4.
    const auto startUp = [](const QString &first, const QString &last) {
        const QString today = QStringLiteral("01.03.2025");
        return QStringList{"set eDatumOd " + today, "set eSteviloDni 6", "set eDatumOd " + today,
            "set eDatumDo " + today, "set eDatumOd " + first, "set eDatumDo " + last};
    };
    row("start-up: last day four days after the first", {"", "", ""}, startUp(d10, "14.03.2025"),
        {d10, "14.03.2025", "4"}, -1);
    row("start-up: last day in another form is written as date text", {"", "", ""}, startUp(d10, "14.3.2025"),
        {d10, "14.03.2025", "4"}, -1);
    // After the first day is set, the last day is already 10.03. with count 0. The text 10.3.2025
    // means the same day, so the count stays and nothing rewrites the text.
    row("start-up: the same day in two forms stays as given", {"", "", ""}, startUp(d10, "10.3.2025"),
        {d10, "10.3.2025", "0"}, -1);
    row("start-up: last day before the first", {"", "", ""}, startUp(d13, d10), {d13, d10, "-3"}, -1);
}

void TestDateFields::fieldsAfterAction()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, review);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, expected);
    QFETCH(int, handlerRuns);

    TForm_Main window(std::make_unique<FakeEncoder>());
    TForm_Main &form = window;
    const QList<QLineEdit *> issueFields = {namedChild<QLineEdit>(form, "eDatumOd"),
        namedChild<QLineEdit>(form, "eDatumDo"), namedChild<QLineEdit>(form, "eSteviloDni")};
    {
        // While the signals are blocked, no handler sees the starting texts, so a table row may
        // begin out of step, as with "xyz" and a count of 3. The blocks end with this scope,
        // before the first action.
        const QSignalBlocker blockFrom(namedChild<QLineEdit>(form, "eDatumOd"));
        const QSignalBlocker blockTo(namedChild<QLineEdit>(form, "eDatumDo"));
        const QSignalBlocker blockCount(namedChild<QLineEdit>(form, "eSteviloDni"));
        const QSignalBlocker blockReviewFrom(namedChild<QLineEdit>(form, "eDatumod2"));
        const QSignalBlocker blockReviewTo(namedChild<QLineEdit>(form, "eDatumDo2"));
        for (int i = 0; i < issueFields.size(); ++i)
            issueFields[i]->setText(start.value(i));
        namedChild<QLineEdit>(form, "eDatumod2")->setText(review.value(0));
        namedChild<QLineEdit>(form, "eDatumDo2")->setText(review.value(1));
    }
    // The spies are made after the starting texts are in, so they count events of the actions
    // alone.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QString &name : BoundFields)
        spies.push_back(std::make_unique<QSignalSpy>(window.findChild<QLineEdit *>(name), &QLineEdit::textChanged));

    // Follows only what "set" actions write to the review fields. Any other change there, by a key
    // or a handler, shows as a difference at the end.
    QStringList reviewAfter = {review.value(0), review.value(1)};
    for (const QString &action : actions) {
        perform(window, action);
        if (action.startsWith(QLatin1String("set eDatumod2 ")))
            reviewAfter[0] = action.section(QLatin1Char(' '), 2);
        else if (action.startsWith(QLatin1String("set eDatumDo2 ")))
            reviewAfter[1] = action.section(QLatin1Char(' '), 2);
    }

    QCOMPARE(QStringList({namedChild<QLineEdit>(form, "eDatumOd")->text(),
                 namedChild<QLineEdit>(form, "eDatumDo")->text(), namedChild<QLineEdit>(form, "eSteviloDni")->text()}),
        expected);
    QVERIFY2(namedChild<QLineEdit>(form, "eDatumod2")->text() == reviewAfter[0]
            && namedChild<QLineEdit>(form, "eDatumDo2")->text() == reviewAfter[1],
        "the date handlers never write the review tab's fields, and keys never reach them");
    if (handlerRuns >= 0) {
        int runs = 0;
        for (const auto &spy : spies)
            runs += int(spy->count());
        QCOMPARE(runs, handlerRuns);
    }
}

void TestDateFields::typedDaysAndCountEndAsTypedUnderRealLocales_data()
{
    LocaleTable::addRows();
}

void TestDateFields::typedDaysAndCountEndAsTypedUnderRealLocales()
{
    QFETCH(QString, locale);
    // 26 days to the end of December and 9 in January make the 35 expected below. The span crosses
    // a year, and both days have one digit, so locales with and without leading zeros differ.
    const QDate firstDay(2025, 12, 5);
    const QDate lastDay(2026, 1, 9);
    const QStringList fromDate = LocaleTable::dateCommand(locale, {firstDay, lastDay});
    // Declared before the window, so the locale is in force while the window is built and until
    // after it is destroyed.
    const ScopedLocale scoped(locale);
    TForm_Main window(std::make_unique<FakeEncoder>());
    auto *from = namedChild<QLineEdit>(window, "eDatumOd");
    auto *to = namedChild<QLineEdit>(window, "eDatumDo");
    auto *count = namedChild<QLineEdit>(window, "eSteviloDni");
    from->setText(LocaleFormat::dateToText(QDate(2025, 3, 10)));
    count->setText(QStringLiteral("6"));

    // The program's own texts, and what a caller's `date +%x` writes.
    const QList<QStringList> spellings
        = {{LocaleFormat::dateToText(firstDay), LocaleFormat::dateToText(lastDay)}, fromDate};
    for (const QStringList &written : spellings) {
        // An empty spelling marks a text that cannot be typed, which the next check reports as a
        // failure.
        const QStringList days = {LocaleTable::typedSpelling(written.at(0)), LocaleTable::typedSpelling(written.at(1))};
        QVERIFY2(!days.contains(QString()), qPrintable(written.join(QStringLiteral(", ")) + " cannot be typed"));
        // The first day goes first: typing it moves the last day by the current count, and the
        // last day typed afterwards settles the count at 35.
        retype(from, days.at(0));
        retype(to, days.at(1));
        QCOMPARE(QStringList({from->text(), to->text(), count->text()}), QStringList({days.at(0), days.at(1), "35"}));

        // The new count writes the last day in the program's own form, 45 days after 5 December
        // being 19 January. The first day keeps the spelling it was typed in.
        retype(count, QStringLiteral("45"));
        QCOMPARE(QStringList({from->text(), to->text(), count->text()}),
            QStringList({days.at(0), LocaleFormat::dateToText(firstDay.addDays(45)), "45"}));
    }
}

KIV_APPLICATION_TEST_MAIN(TestDateFields)
#include "TestDateFields.moc"
