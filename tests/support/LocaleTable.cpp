/*
 * Compiles C library locales into the folder path() names and supplies date texts for tests that
 * run under them. names() picks the table or the full list, compile() runs localedef for those
 * still lacking, and addRows() turns the result into data rows. dateCommand() points a separate
 * date process at the same folder, while typedSpelling() depends on the formats LocaleFormat holds
 * at the time of the call. A locale counts as compiled once its LC_TIME file lies in its folder.
 */
#include "LocaleTable.h"

#include "platform/LocaleFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Locales that use every kind of short date the C library has: names, weekdays, eras, their own
// digits, literal text and unpadded fields.
const QStringList s_table = {"sl_SI.UTF-8", "cs_CZ.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "hu_HU.UTF-8",
    "bg_BG.UTF-8", "ja_JP.UTF-8", "fa_IR", "C.UTF-8", "th_TH.UTF-8", "ar_SA.UTF-8", "lzh_TW", "eu_ES.UTF-8", "mr_IN",
    "ko_KR.UTF-8", "my_MM", "is_IS.UTF-8"};

// Every locale of SUPPORTED with its character set.
const QHash<QString, QString> &supported()
{
    // Read once, on the first call. When the list cannot be opened the map stays empty:
    // charsetOf() then answers UTF-8 for every name and a sweep of all locales has no rows.
    static const QHash<QString, QString> locales = [] {
        QHash<QString, QString> found;
        QFile file(QStringLiteral("/usr/share/i18n/SUPPORTED"));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!file.atEnd()) {
                const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
                // A line "ja_JP.EUC-JP EUC-JP" enters as name and character set; comments and
                // lines without exactly two fields are passed over.
                if (fields.size() == 2 && !fields[0].startsWith(QLatin1Char('#')))
                    found.insert(fields[0], fields[1]);
            }
        }
        return found;
    }();
    return locales;
}

QString charsetOf(const QString &locale)
{
    return supported().value(locale, QStringLiteral("UTF-8"));
}

// The source that localedef reads: the name without its character set, with its modifier.
QString sourceOf(const QString &locale)
{
    // "ca_ES.UTF-8@valencia" gives the modifier "valencia" and the base "ca_ES", so the source is
    // "ca_ES@valencia"; "de_DE.UTF-8" gives plain "de_DE".
    const QString modifier = locale.section(QLatin1Char('@'), 1);
    const QString base = locale.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    return modifier.isEmpty() ? base : base + QLatin1Char('@') + modifier;
}

bool compiled(const QString &locale)
{
    return QFileInfo::exists(QDir(LocaleTable::path()).filePath(locale + QStringLiteral("/LC_TIME")));
}

} // namespace

QStringList LocaleTable::names()
{
    if (qgetenv("KIV_TEST_LOCALES") != "all")
        return s_table;
    QStringList all = supported().keys();
    all.sort();
    return all;
}

QString LocaleTable::path()
{
    return QStringLiteral(KIV_TEST_LOCPATH);
}

QStringList LocaleTable::compile(const QStringList &locales)
{
    QDir().mkpath(path());
    // Each locale is compiled into a folder of its own and moved into place whole, so tests that run
    // side by side never see half a locale.
    QTemporaryDir work(QDir(path()).filePath(QStringLiteral(".compiling-XXXXXX")));
    struct Job
    {
        QString locale;
        // A QProcess can be neither copied nor moved, so the pointer is what lets a job move into
        // the vector.
        std::unique_ptr<QProcess> process;
    };
    std::vector<Job> jobs;
    QStringList failures;
    const auto finish = [&](Job &job) {
        job.process->waitForFinished(-1);
        const QString built = QDir(work.path()).filePath(job.locale);
        // The file's presence decides, not the exit code: with -c, localedef writes the locale
        // despite warnings and then exits nonzero.
        if (!QFileInfo::exists(built + QStringLiteral("/LC_TIME"))) {
            failures << QStringLiteral("localedef could not compile %1: %2")
                            .arg(job.locale, QString::fromLocal8Bit(job.process->readAllStandardError()).trimmed());
            return;
        }
        // The work folder lies inside path(), so this moves a finished folder within one directory
        // tree.
        QDir().rename(built, QDir(path()).filePath(job.locale));
    };
    for (const QString &locale : locales) {
        if (compiled(locale))
            continue;
        Job job{locale, std::make_unique<QProcess>()};
        job.process->setProcessChannelMode(QProcess::SeparateChannels);
        job.process->start(QStringLiteral("localedef"),
            {QStringLiteral("-c"), QStringLiteral("-i"), sourceOf(locale), QStringLiteral("-f"), charsetOf(locale),
                QDir(work.path()).filePath(locale)});
        jobs.push_back(std::move(job));
        // A few at a time: the machine is shared.
        if (jobs.size() >= 4) {
            // The whole batch ends before the next begins: 18 missing locales run as four batches
            // of 4, and the last 2 are finished after the loop.
            for (Job &running : jobs)
                finish(running);
            jobs.clear();
        }
    }
    for (Job &running : jobs)
        finish(running);
    return failures;
}

bool LocaleTable::compiledAll(const QStringList &locales)
{
    const QStringList failures = compile(locales);
    if (failures.isEmpty())
        return true;
    // qFail records the failure but does not leave the test function, so the caller has to return
    // when this gives false.
    QTest::qFail(qPrintable(failures.join(QLatin1Char('\n'))), __FILE__, __LINE__);
    return false;
}

void LocaleTable::addRows()
{
    QTest::addColumn<QString>("locale");
    const QStringList locales = names();
    const QStringList failures = compile(locales);
    // The table must compile whole; a sweep of every locale goes on without those that do not.
    if (!failures.isEmpty() && locales == s_table)
        QFAIL(qPrintable(failures.join(QLatin1Char('\n'))));
    for (const QString &failure : failures)
        qWarning("%s", qPrintable(failure));
    // A locale that failed has no LC_TIME file and so gets no row.
    for (const QString &locale : locales)
        if (compiled(locale))
            QTest::newRow(qPrintable(locale)) << locale;
}

QStringList LocaleTable::dateCommand(const QString &locale, const QList<QDate> &days)
{
    QProcess date;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), path());
    environment.insert(QStringLiteral("LC_ALL"), locale);
    date.setProcessEnvironment(environment);
    date.start(QStringLiteral("date"), {QStringLiteral("-f"), QStringLiteral("-"), QStringLiteral("+%x")});
    for (const QDate &day : days)
        date.write(day.toString(Qt::ISODate).toLatin1() + '\n');
    // With "-f -", date reads days until its input ends; without this close the unlimited wait
    // below would not return.
    date.closeWriteChannel();
    date.waitForFinished(-1);
    // The bytes are in the locale's own character set; one that Qt has no converter for is read as
    // Latin-1.
    QStringDecoder decoder(charsetOf(locale).toLatin1().constData());
    const QString output
        = decoder.isValid() ? decoder(date.readAllStandardOutput()) : QString::fromLatin1(date.readAllStandardOutput());
    // Each text ends with a line break, so two days split into three parts, the last one empty;
    // dropping it leaves one text per day.
    QStringList texts = output.split(QLatin1Char('\n'));
    if (texts.size() == days.size() + 1 && texts.back().isEmpty())
        texts.removeLast();
    return texts;
}

QString LocaleTable::typedSpelling(const QString &text)
{
    if (text.contains(QLatin1Char('+')))
        return {};
    if (!text.contains(QLatin1Char('-')))
        return text;
    // The day the text itself reads as is the measure for every candidate, so a text that does not
    // read has no typed spelling.
    TDateTime day = 0;
    if (!LocaleFormat::tryTextToDate(text, day))
        return {};
    // From "05-03-2024" come "05.03.2024", "05/03/2024" and "05 03 2024", tried in that order.
    QStringList candidates;
    for (const QChar separator : QStringLiteral("./ "))
        candidates << QString(text).replace(QLatin1Char('-'), separator);
    // A name written with "-", such as a weekday that may be left out.
    QStringList words = text.split(QLatin1Char(' '));
    words.removeIf([](const QString &word) { return word.contains(QLatin1Char('-')); });
    candidates << words.join(QLatin1Char(' '));
    for (const QString &typed : candidates) {
        // A candidate can read as a date and still mean another day, so the days are compared too.
        TDateTime typedDay = 0;
        if (LocaleFormat::tryTextToDate(typed, typedDay) && typedDay == day)
            return typed;
    }
    return {};
}
