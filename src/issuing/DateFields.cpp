#include "TForm_Main.h"

#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "ui_TForm_Main.h"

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

} // namespace

// The last day is the first day plus the count, or empty when either does not convert.
void TForm_Main::eDatumOdChange(QObject *)
{
    int32_t count = 0;
    TDateTime first = 0;
    QString lastDay;
    if (LocaleFormat::tryTextToInt(ui->eSteviloDni->text(), count)
        && LocaleFormat::tryTextToDate(ui->eDatumOd->text(), first))
        lastDay = movedDay(first, count);
    ui->eDatumDo->setText(lastDay);
}

void TForm_Main::eSteviloDniChange(QObject *Sender)
{
    eDatumOdChange(Sender);
}

// The count is the last day minus the first day; nothing changes when either is not a date.
void TForm_Main::eDatumDoChange(QObject *)
{
    TDateTime last = 0;
    TDateTime first = 0;
    if (!LocaleFormat::tryTextToDate(ui->eDatumDo->text(), last)
        || !LocaleFormat::tryTextToDate(ui->eDatumOd->text(), first))
        return;
    ui->eSteviloDni->setText(LocaleFormat::intToText(std::llround(last - first)));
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
