#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Real locales of the C library, compiled with localedef into a folder of the build tree (a private
// LOCPATH), for tests of everything that reads or writes dates under the operator's locale.
class LocaleTable
{
public:
    // The table's locales as LC_ALL names them; with KIV_TEST_LOCALES=all, every locale the C library's
    // sources list (/usr/share/i18n/SUPPORTED).
    static QStringList names();
    // Adds the column "locale" and one row per locale of the table, each compiled and ready.
    static void addRows();
    // The LOCPATH folder that holds the compiled locales.
    static QString path();
    // Compiles the locales that are not compiled yet; the failures, each with localedef's reason.
    static QStringList compile(const QStringList &locales);
    // Compiles the locales; true when all of them compiled, else a test failure names those that did not.
    static bool compiledAll(const QStringList &locales);
    // What `date +%x` writes for each day under the locale.
    static QStringList dateCommand(const QString &locale, const QList<QDate> &days);
    // A date text as an operator types it into the date fields, where "-" and "+" step the day instead:
    // the text itself without them, else the first that reads as the same day under the current locale
    // of the text with "-" replaced by ".", "/" or a blank, and the text without its words that hold "-";
    // empty when none does.
    static QString typedSpelling(const QString &text);
};
