/*
 * Gives the fixed day while one is set, else the system's date.
 */
#include "Clock.h"

std::optional<QDate> Clock::s_fixed;

QDate Clock::today()
{
    return s_fixed ? *s_fixed : QDate::currentDate();
}

void Clock::setToday(std::optional<QDate> day)
{
    s_fixed = day;
}
