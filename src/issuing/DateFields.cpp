#include "TForm_Main.h"

#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "ui_TForm_Main.h"

#include <QLineEdit>
#include <cmath>

namespace {

// "-" and "+" step a field; either is dropped from the field whatever follows.
int takeStep(QChar &Key)
{
    if (Key == QLatin1Char('-') || Key == QLatin1Char('+')) {
        const int step = Key == QLatin1Char('-') ? -1 : 1;
        Key = QChar();
        return step;
    }
    return 0;
}

// The day moved by a number of days as date text; empty outside the years 1 to 9999.
QString movedDay(TDateTime day, qint64 days)
{
    const QDate moved = LocaleFormat::dateOf(day).addDays(days);
    return moved.isValid() && moved.year() >= 1 && moved.year() <= 9999 ? LocaleFormat::dateToText(moved) : QString();
}

void stepDate(QLineEdit *field, QChar &Key)
{
    const int step = takeStep(Key);
    TDateTime day = 0;
    if (step == 0 || !LocaleFormat::tryTextToDate(field->text(), day))
        return;
    const QString moved = movedDay(day, step);
    if (!moved.isEmpty())
        field->setText(moved);
}

// While an edit by the operator runs through the linked fields, they know the field typed in; a
// change the program made (setting a text, a step by "-" or "+") names none.
class TypedField
{
public:
    TypedField(QLineEdit *&typed, QObject *sender) : m_typed(typed), m_outermost(!typed)
    {
        auto *field = qobject_cast<QLineEdit *>(sender);
        if (m_outermost && field && field->isModified())
            m_typed = field;
    }
    ~TypedField()
    {
        if (m_outermost)
            m_typed = nullptr;
    }
    TypedField(const TypedField &) = delete;
    TypedField &operator=(const TypedField &) = delete;

private:
    QLineEdit *&m_typed;
    bool m_outermost;
};

} // namespace

// A field the operator is typing in keeps what was typed while it reads as what would be written:
// rewriting it under the caret would mangle the next keys.
void TForm_Main::setLinkedDate(QLineEdit *field, const QString &text)
{
    TDateTime typed = 0;
    TDateTime wanted = 0;
    if (field == m_typedField && LocaleFormat::tryTextToDate(field->text(), typed)
        && LocaleFormat::tryTextToDate(text, wanted) && typed == wanted)
        return;
    field->setText(text);
}

void TForm_Main::setLinkedCount(int64_t count)
{
    int32_t typed = 0;
    if (ui->eSteviloDni == m_typedField && LocaleFormat::tryTextToInt(ui->eSteviloDni->text(), typed) && typed == count)
        return;
    ui->eSteviloDni->setText(LocaleFormat::intToText(count));
}

// The last day is the first day plus the count, or empty when either does not convert.
void TForm_Main::eDatumOdChange(QObject *Sender)
{
    const TypedField typing(m_typedField, Sender);
    int32_t count = 0;
    TDateTime first = 0;
    QString lastDay;
    if (LocaleFormat::tryTextToInt(ui->eSteviloDni->text(), count)
        && LocaleFormat::tryTextToDate(ui->eDatumOd->text(), first))
        lastDay = movedDay(first, count);
    setLinkedDate(ui->eDatumDo, lastDay);
}

void TForm_Main::eSteviloDniChange(QObject *Sender)
{
    eDatumOdChange(Sender);
}

// The count is the last day minus the first day; nothing changes when either is not a date.
void TForm_Main::eDatumDoChange(QObject *Sender)
{
    const TypedField typing(m_typedField, Sender);
    TDateTime last = 0;
    TDateTime first = 0;
    if (!LocaleFormat::tryTextToDate(ui->eDatumDo->text(), last)
        || !LocaleFormat::tryTextToDate(ui->eDatumOd->text(), first))
        return;
    setLinkedCount(std::llround(last - first));
}

void TForm_Main::eDatumOdKeyPress(QObject *, QChar &Key)
{
    stepDate(ui->eDatumOd, Key);
}

void TForm_Main::eDatumDoKeyPress(QObject *, QChar &Key)
{
    stepDate(ui->eDatumDo, Key);
}

void TForm_Main::eSteviloDniKeyPress(QObject *, QChar &Key)
{
    const int step = takeStep(Key);
    int32_t count = 0;
    if (step != 0 && LocaleFormat::tryTextToInt(ui->eSteviloDni->text(), count))
        ui->eSteviloDni->setText(LocaleFormat::intToText(wrappingAdd(count, step)));
}
