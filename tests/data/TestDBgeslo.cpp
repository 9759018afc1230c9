/*
 * Checks the reader of the scrambled settings file, from single hexadecimal digits up to a
 * separate process that reads the file beside its own executable. Each test gets a fresh temporary
 * folder from init, and the settings file is written there byte by byte as the row asks. A
 * function ending in _data fills the rows that its namesake fetches by column name, so names and
 * types must agree on both sides. Expected texts are known beforehand because the values are
 * scrambled here with a known key or spelled out as digits.
 */
#include "VelorkFile.h"
#include "data/DBgeslo.h"
#include "platform/EInOutError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Goes to the scrambler as bytes and to the reader as a key setting; it has to keep four
// characters, since the reader turns down settings of three or five.
const QByteArray Key = "qwer";

// A row that scrambles with another key must hand the same key to the reader, or the text comes
// out garbled.
QByteArray scrambled(const QByteArray &plain, const QByteArray &key = Key)
{
    return VelorkFile::scrambled(plain, key);
}

// These are digit characters, not zero bytes: 40 of them make 20 pairs of 00, exactly the filler
// that is dropped before the text begins.
QByteArray zeros(int count)
{
    return QByteArray(count, '0');
}

// 30 characters: as many as a key line can carry.
const QByteArray Longest = "abcdefghijklmnopqrstuvwxyz0123";

// Stands for a file whose reading fails after some data came through.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(const QByteArray &dataBeforeFailure) : m_data(dataBeforeFailure) { }

protected:
    // Hands out the prepared bytes in pieces of at most maxSize, then reports -1 for a failure.
    // Returning 0 instead would only mean that no data is there at the moment.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_data.isEmpty())
            return -1;
        const qint64 count = std::min<qint64>(maxSize, m_data.size());
        std::memcpy(data, m_data.constData(), count);
        m_data.remove(0, count);
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    bool isSequential() const override { return true; }

private:
    QByteArray m_data;
};

// The three texts a caller hands over, already holding something so that an untouched text shows.
struct Texts
{
    // DBgesloProbe.cpp starts with the same three strings. Change them in both places, because
    // rows that expect untouched texts compare the probe's output with these.
    QString database = QStringLiteral("db-before");
    QString user = QStringLiteral("user-before");
    QString password = QStringLiteral("password-before");

    // Database, user, password: the order of the expected lists and of the lines the probe prints.
    QStringList list() const { return {database, user, password}; }
};

// What stands at the path of VELORK.INI before the reader runs: nothing, a folder of that name, or
// a regular file.
enum class Settings { None, Folder, File };

} // namespace

// Lets the enum travel through the test data columns. The macro has to stand at global scope, so
// it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Settings)

class TestDBgeslo : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readsKeyLinesOfSettingsFile_data();
    void readsKeyLinesOfSettingsFile();
    void leavesTextsAsTheyWereWithoutFileOrKey_data();
    void leavesTextsAsTheyWereWithoutFileOrKey();
    void acceptsKeyOfWindows1250Characters_data();
    void acceptsKeyOfWindows1250Characters();
    void readErrorAfterOpeningRaisesAndLeavesTexts();
    void readErrorAfterSomeLinesIsNotTakenForEndOfFile();

    void HexVSteviloReadsDigitsFromTheRight_data();
    void HexVSteviloReadsDigitsFromTheRight();
    void RazsifrirajUndoesScramblingAfterFiller_data();
    void RazsifrirajUndoesScramblingAfterFiller();

    void BeriDBGesloReadsFileBesideExecutable_data();
    void BeriDBGesloReadsFileBesideExecutable();
    void scramblerScriptWritesFileTheReaderReads_data();
    void scramblerScriptWritesFileTheReaderReads();

private:
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("VELORK.INI")); }
    void writeSettingsFile(const QByteArray &content) const;
    void placeSettings(Settings settings) const;

    // Held by pointer so that init can replace it; destroying the old object deletes its folder
    // with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every data row, not just once per function, so no settings file or
// probe copy is left over from the row before.
void TestDBgeslo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Opened without the Text flag, so CR, LF and Ctrl-Z reach the disk exactly as the row gives them.
// The file is closed on return, before the reader opens it.
void TestDBgeslo::writeSettingsFile(const QByteArray &content) const
{
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// As a file: the database "kivdb", the user "kiv" and the password "Geslo-č".
void TestDBgeslo::placeSettings(Settings settings) const
{
    // The password's last byte, E8, is "č" in Windows-1250, so a reader that decoded it in another
    // code page would be noticed. For None neither branch runs and the folder stays empty.
    if (settings == Settings::File)
        writeSettingsFile("DATABASENAME=" + scrambled("kivdb") + "\r\nUSERNAME=" + scrambled("kiv")
            + "\r\nPASSWORD=" + scrambled("Geslo-\xE8") + "\r\n");
    else if (settings == Settings::Folder)
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("VELORK.INI")));
}

void TestDBgeslo::readsKeyLinesOfSettingsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("texts");

    const QByteArray db = scrambled("kivdb");
    const QByteArray user = scrambled("kiv");
    const QByteArray password = scrambled("skrivno");
    // A null text equals an empty one in the comparison, so this stands for "set to empty", as
    // opposed to the "-before" texts.
    const QString none;

    // A file that can be read replaces all three texts even when it holds no key line; only a
    // missing file or an invalid key leaves them alone.
    QTest::newRow("empty file") << QByteArray() << QStringList{none, none, none};
    QTest::newRow("no key lines") << QByteArray("[Baza]\r\n; DATABASENAME=" + db + "\r\n\r\nSERVER=x\r\n")
                                  << QStringList{none, none, none};
    QTest::newRow("CR LF lines") << QByteArray("DATABASENAME=" + db + "\r\nUSERNAME=" + user + "\r\nPASSWORD="
        + password + "\r\n") << QStringList{"kivdb", "kiv", "skrivno"};
    QTest::newRow("LF lines, last without line end")
        << QByteArray("PASSWORD=" + password + "\nUSERNAME=" + user + "\nDATABASENAME=" + db)
        << QStringList{"kivdb", "kiv", "skrivno"};
    QTest::newRow("a key missing gives the empty text")
        << QByteArray("DATABASENAME=" + db + "\r\nPASSWORD=" + password + "\r\n")
        << QStringList{"kivdb", none, "skrivno"};
    QTest::newRow("keys in lower and mixed case")
        << QByteArray("databasename=" + db + "\nUserName=" + user + "\npassWORD=" + password + "\n")
        << QStringList{"kivdb", "kiv", "skrivno"};
    QTest::newRow("indented key lines match nothing")
        << QByteArray(" DATABASENAME=" + db + "\n\tUSERNAME=" + user + "\nPASSWORD=" + password + "\n")
        << QStringList{none, none, "skrivno"};
    QTest::newRow("line shorter than the key matches nothing")
        << QByteArray("PASSWORD=" + password + "\nPASSWOR\nUSERNAM") << QStringList{none, none, "skrivno"};
    // Just the beginning of the line is compared. The extra X or S then falls on the separator's
    // column and is skipped like an equals sign.
    QTest::newRow("first word longer than the key")
        << QByteArray("USERNAMEX" + user + "\nDATABASENAMES" + db + "\n") << QStringList{"kivdb", "kiv", none};
    QTest::newRow("any separator is skipped")
        << QByteArray("DATABASENAME:" + db + "\nUSERNAME " + user + "\nPASSWORD5" + password + "\n")
        << QStringList{"kivdb", "kiv", "skrivno"};
    QTest::newRow("last line of a key wins")
        << QByteArray("PASSWORD=" + scrambled("prvo") + "\nPASSWORD=" + password + "\n")
        << QStringList{none, none, "skrivno"};
    QTest::newRow("later empty value wins")
        << QByteArray("PASSWORD=" + password + "\nPASSWORD=\n") << QStringList{none, none, none};
    // Each value starts again at the key's first byte. The stored "kiv" has 23 pairs, so a key
    // position carried over would begin the next value at the fourth byte and garble it.
    QTest::newRow("same stored text for all three restarts the key")
        << QByteArray("DATABASENAME=" + user + "\nUSERNAME=" + user + "\nPASSWORD=" + user + "\n")
        << QStringList{"kiv", "kiv", "kiv"};
    QTest::newRow("lower-case digits") << QByteArray("PASSWORD=" + password.toLower())
                                       << QStringList{none, none, "skrivno"};

    // With pairs of 00 the filler is the key itself; the 21st pair is combined with the key's 'q' (0x71).
    QTest::newRow("40 digits give nothing") << QByteArray("PASSWORD=" + zeros(40)) << QStringList{none, none, none};
    // The lone 1 counts as the pair 10, and 0x10 XOR 0x71 is 0x61, "a".
    QTest::newRow("41 digits: last digit is a pair with 0")
        << QByteArray("PASSWORD=" + zeros(40) + "1") << QStringList{none, none, "a"};
    // 0x13 XOR 0x71 is 0x62, "b".
    QTest::newRow("42 digits give one character")
        << QByteArray("PASSWORD=" + zeros(40) + "13") << QStringList{none, none, "b"};
    // The column after the key is skipped whatever it holds, here a 0. The 39 zeros left shift the
    // pairs by one digit: the 20th becomes 01 and is dropped as filler, the 21st is 3 with a
    // missing digit, and 0x30 XOR 0x71 is 0x41, "A".
    QTest::newRow("no separator loses the first digit")
        << QByteArray("PASSWORD" + zeros(40) + "13") << QStringList{none, none, "A"};
    // The blank stands between digits, so trimming does not reach it and it keeps its place: 0x03
    // XOR 0x71 is 0x72, "r".
    QTest::newRow("blank inside a value reads as 0")
        << QByteArray("PASSWORD=" + zeros(40) + " 3") << QStringList{none, none, "r"};
    // G counts as 0 and still takes the high place: 0x07 XOR 0x71 is 0x76, "v".
    QTest::newRow("non-digit reads as 0") << QByteArray("PASSWORD=" + zeros(40) + "G7") << QStringList{none, none, "v"};

    // 33 characters and the filler make 53 pairs, or 106 digits. The first 100 digits hold 50
    // pairs, of which 20 are filler, so 30 characters remain and XYZ is lost.
    QTest::newRow("only 100 value characters are read")
        << QByteArray("PASSWORD=" + scrambled(Longest + "XYZ") + zeros(10000) + "\n")
        << QStringList{none, none, QString(Longest)};
    // The 100 columns are cut out before trimming. Two blanks leave 98 digits, or 49 pairs, and
    // without the filler 29 characters.
    QTest::newRow("leading blanks count against the 100")
        << QByteArray("PASSWORD=  " + scrambled(Longest) + "\n") << QStringList{none, none, QString(Longest.left(29))};
    QTest::newRow("blanks and control characters trimmed at the end")
        << QByteArray("PASSWORD=" + password + " \t\x01\r\n") << QStringList{none, none, "skrivno"};
    // With three bytes in front the line no longer begins with PASSWORD, so it matches nothing;
    // the next line is read normally.
    QTest::newRow("byte-order mark belongs to the first line")
        << QByteArray("\xEF\xBB\xBFPASSWORD=" + password + "\r\nUSERNAME=" + user + "\r\n")
        << QStringList{none, "kiv", none};
    // The 41 after Ctrl-Z would add a fourth character to the user name if it were read. The
    // literal is split because 41 would otherwise belong to the hexadecimal escape.
    QTest::newRow("Ctrl-Z ends its line")
        << QByteArray("USERNAME=" + user + "\x1A" + "41\r\nPASSWORD=" + password + "\r\n")
        << QStringList{none, "kiv", "skrivno"};
    QTest::newRow("Ctrl-Z at a line start ends the file")
        << QByteArray("USERNAME=" + user + "\r\n\x1APASSWORD=" + password + "\r\nDATABASENAME=" + db)
        << QStringList{none, "kiv", none};
    // Cutting after 11 digits puts the CR inside a pair. If it were kept it would count as a digit
    // of 0 and shift everything behind it.
    QTest::newRow("lone CR is dropped and does not end the line")
        << QByteArray("USER\rNAME=" + user + "\nPASSWORD=" + password.left(11) + "\r" + password.mid(11) + "\r\r\n")
        << QStringList{none, "kiv", "skrivno"};
    QTest::newRow("Windows-1250 password") << QByteArray("PASSWORD=" + scrambled("Geslo-\xE8\x9A\x9E\xC8\x80"))
                                           << QStringList{none, none, QString::fromUtf8("Geslo-čšžČ€")};
    // The password line starts at offset 16381, so a chunk border at 16384 falls inside the word
    // PASSWORD. The 70000 bytes after it make a line longer than several such chunks.
    QTest::newRow("long lines and a key line across read chunks") << QByteArray(
        QByteArray(16380, 'x') + "\nPASSWORD=" + password + "\n" + QByteArray(70000, 'y') + "\nUSERNAME=" + user)
                                                                  << QStringList{none, "kiv", "skrivno"};
}

// The texts go in already filled, so a row that expects an empty text also proves that the reader
// overwrote it.
void TestDBgeslo::readsKeyLinesOfSettingsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, texts);

    writeSettingsFile(content);
    Texts read;
    readCredentials(settingsFile(), QString::fromLatin1(Key), read.database, read.user, read.password);
    QCOMPARE(read.list(), texts);
}

void TestDBgeslo::leavesTextsAsTheyWereWithoutFileOrKey_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("keySetting");

    QTest::newRow("no file") << Settings::None << QString::fromLatin1(Key);
    QTest::newRow("folder named VELORK.INI") << Settings::Folder << QString::fromLatin1(Key);
    QTest::newRow("key not set") << Settings::File << QString();
    QTest::newRow("key of 3 characters") << Settings::File << QStringLiteral("qwe");
    QTest::newRow("key of 5 characters") << Settings::File << QStringLiteral("qwert");
    // Four characters long, but the last one has no Windows-1250 code, so the length alone does
    // not make a key valid.
    QTest::newRow("key character that Windows-1250 lacks") << Settings::File << QString::fromUtf8("qwe丁");
}

void TestDBgeslo::leavesTextsAsTheyWereWithoutFileOrKey()
{
    QFETCH(Settings, settings);
    QFETCH(QString, keySetting);

    placeSettings(settings);
    Texts read;
    readCredentials(settingsFile(), keySetting, read.database, read.user, read.password);
    QVERIFY2(read.list() == Texts().list(),
        "without a readable settings file or a 4-character key the three texts stay as they were");
}

void TestDBgeslo::acceptsKeyOfWindows1250Characters_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("keySetting");

    QTest::newRow("letters") << QByteArray("\xE8\x9A\x9E\xF0") << QString::fromUtf8("čšžđ");
    // Windows-1250 assigns no character to these four codes; the reader takes U+0081 as byte 81
    // and so on, so such a key still works.
    QTest::newRow("undefined codes as their own value")
        << QByteArray("\x81\x83\x88\x90") << QString::fromUtf16(u"\u0081\u0083\u0088\u0090");
}

void TestDBgeslo::acceptsKeyOfWindows1250Characters()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, keySetting);
    writeSettingsFile("PASSWORD=" + scrambled("skrivno", key));
    QString database;
    QString user;
    QString password;
    readCredentials(settingsFile(), keySetting, database, user, password);
    QVERIFY2(password == QLatin1String("skrivno"), "key characters are combined by their Windows-1250 codes");
}

void TestDBgeslo::readErrorAfterOpeningRaisesAndLeavesTexts()
{
    // Opens as a file, but reading its first bytes fails.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    // Offset 0 of this file stands for an address where nothing is mapped, so Linux allows the
    // open and fails the first read.
    Texts read;
    try {
        readCredentials(unreadable, QString::fromLatin1(Key), read.database, read.user, read.password);
        // Reached only when nothing was thrown.
        QFAIL("a read error after opening raises EInOutError");
    } catch (const EInOutError &error) {
        // The path handed over does not contain VELORK.INI, so the name has to come from the
        // message text itself.
        QVERIFY2(error.message().contains(QLatin1String("VELORK.INI")), qPrintable(error.message()));
    }
    QVERIFY2(read.list() == Texts().list(), "a read error leaves the three texts as they were");
}

void TestDBgeslo::readErrorAfterSomeLinesIsNotTakenForEndOfFile()
{
    // The data breaks off after a complete user line and in the middle of the password line.
    // Taking the failure for the end of the file would yield a user name with an empty password
    // and no exception.
    FailingDevice device("USERNAME=" + scrambled("kiv") + "\r\nPASSWORD=");
    // Unbuffered, so that reads go to readData without a buffer of QIODevice in between.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QVERIFY_THROWS_EXCEPTION(EInOutError, readStoredLogon(device));
}

void TestDBgeslo::HexVSteviloReadsDigitsFromTheRight_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("upper case") << QByteArray("4F") << 79;
    QTest::newRow("lower case") << QByteArray("4f") << 79;
    QTest::newRow("non-digit first") << QByteArray("G7") << 7;
    // G adds 0 in the ones place and 7 moves up to the sixteens: 7 * 16 = 112.
    QTest::newRow("non-digit last still takes its place") << QByteArray("7G") << 112;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("eight F wrap to -1") << QByteArray("FFFFFFFF") << -1;
    QTest::newRow("highest place gives the sign") << QByteArray("80000000") << std::numeric_limits<int>::min();
    // The ninth digit from the right would count 16 to the 8th, which is 2 to the 32nd and wraps
    // to 0 in 32 bits. The leading 1 therefore adds nothing.
    QTest::newRow("only the last eight count") << QByteArray("123456789") << 0x23456789;
    QTest::newRow("digits far left count nothing") << QByteArray("FFFFFFFFF00000000") << 0;
}

void TestDBgeslo::HexVSteviloReadsDigitsFromTheRight()
{
    QFETCH(QByteArray, text);
    QFETCH(int, number);
    QCOMPARE(HexVStevilo(text), number);
}

void TestDBgeslo::RazsifrirajUndoesScramblingAfterFiller_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("plain");

    QTest::newRow("empty value") << QByteArray() << Key << "";
    QTest::newRow("filler only") << scrambled("") << Key << "";
    QTest::newRow("one character") << scrambled("x") << Key << "x";
    QTest::newRow("30 characters") << scrambled(Longest) << Key << QString(Longest);
    // Called directly, the function is not bound by the 100 columns of a settings line. Its own
    // limit is 100 plain characters, so 120 are cut to 100.
    QTest::newRow("at most 100 characters")
        << scrambled(Longest.repeated(4)) << Key << QString(Longest.repeated(4).left(100));
    QTest::newRow("Windows-1250 key and text")
        << scrambled("\x8A\xE8", "\xE8\x9A\x9E\xF0") << QByteArray("\xE8\x9A\x9E\xF0") << QString::fromUtf8("Šč");
    QTest::newRow("undefined Windows-1250 codes kept")
        << scrambled("\x81\x83\x88\x90\x98") << Key << QString::fromUtf16(u"\u0081\u0083\u0088\u0090\u0098");
    QTest::newRow("empty key leaves the pairs") << QByteArray(zeros(40) + "4B4956") << QByteArray() << "KIV";
}

void TestDBgeslo::RazsifrirajUndoesScramblingAfterFiller()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, key);
    QFETCH(QString, plain);
    QCOMPARE(Razsifriraj(value, key), plain);
}

// A null keySetting means that the environment variable is not set at all. The warning is due only
// when a regular file exists that cannot be used for want of a valid key; with no file, or a
// folder in its place, the reader stays silent.
void TestDBgeslo::BeriDBGesloReadsFileBesideExecutable_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("keySetting");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("warns");

    const QStringList before = Texts().list();
    QTest::newRow("file and key") << Settings::File << QString::fromLatin1(Key)
                                  << QStringList{"kivdb", "kiv", QString::fromUtf8("Geslo-č")} << false;
    QTest::newRow("no file, no key: silent") << Settings::None << QString() << before << false;
    QTest::newRow("folder named VELORK.INI, no key: silent") << Settings::Folder << QString() << before << false;
    QTest::newRow("file, no key") << Settings::File << QString() << before << true;
    QTest::newRow("file, key of 5 characters") << Settings::File << QStringLiteral("qwerz") << before << true;
}

void TestDBgeslo::BeriDBGesloReadsFileBesideExecutable()
{
    QFETCH(Settings, settings);
    QFETCH(QString, keySetting);
    QFETCH(QStringList, texts);
    QFETCH(bool, warns);

    // A copy of the probe in the temporary folder looks for VELORK.INI there.
    const QString probe = m_dir->filePath(QStringLiteral("DBgesloProbe"));
    // The copy keeps the permissions of the original, so it can be started from the temporary
    // folder.
    QVERIFY(QFile::copy(QStringLiteral(DBGESLO_PROBE), probe));
    placeSettings(settings);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A key set in the environment of whoever runs the tests would otherwise reach the probe and
    // spoil the rows without a key.
    environment.remove(QStringLiteral("KIV_VELORK_KEY"));
    if (!keySetting.isNull())
        environment.insert(QStringLiteral("KIV_VELORK_KEY"), keySetting);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(probe, {});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);

    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The probe ends each text with a line end, the last one included, hence the one added after
    // the join.
    QCOMPARE(out, texts.join(u'\n') + u'\n');
    if (warns) {
        QVERIFY2(err.count(u'\n') == 1 && err.endsWith(u'\n') && err.contains(QLatin1String("KIV_VELORK_KEY")),
            qPrintable("without a valid key one line naming KIV_VELORK_KEY goes to standard error: " + err));
        for (const QString &secret : {keySetting, QStringLiteral("kivdb"), QStringLiteral("Geslo")}) {
            // Every text contains the empty text, so a row without a key would fail here if it
            // were not left out.
            if (!secret.isEmpty())
                QVERIFY2(!err.contains(secret), "the warning shows neither the key setting nor a value");
        }
    } else {
        QVERIFY2(err.isEmpty(), qPrintable("nothing goes to standard error here: " + err));
    }
}

void TestDBgeslo::scramblerScriptWritesFileTheReaderReads_data()
{
    QTest::addColumn<bool>("passwordOnInput");
    QTest::newRow("password argument") << false;
    QTest::newRow("password on standard input") << true;
}

// Ties the script that writes the settings file to the C++ reader: what the one scrambles, the
// other must read back unchanged, with the password given in either way.
void TestDBgeslo::scramblerScriptWritesFileTheReaderReads()
{
#ifndef PYTHON3_EXECUTABLE
    QSKIP("no Python 3 was found when the build was configured");
#else
    QFETCH(bool, passwordOnInput);

    // The three letters outside ASCII show whether script and reader agree on Windows-1250.
    const QString password = QString::fromUtf8("Geslo-čšž");
    // The order matters to the script: output file, key, database, user, and the password last,
    // where it can be left out.
    QStringList arguments = {QStringLiteral(MAKE_VELORK_SCRIPT), QStringLiteral("-o"), settingsFile(),
        QString::fromLatin1(Key), QStringLiteral("kivdb"), QStringLiteral("kiv")};
    if (!passwordOnInput)
        arguments << password;
    QProcess process;
    process.start(QStringLiteral(PYTHON3_EXECUTABLE), arguments);
    QVERIFY(process.waitForStarted());
    if (passwordOnInput)
        process.write((password + u'\n').toUtf8());
    // Ends the script's standard input in both rows, so it cannot sit waiting for more and hold up
    // the test.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    QString database;
    QString user;
    QString readPassword;
    readCredentials(settingsFile(), QString::fromLatin1(Key), database, user, readPassword);
    QCOMPARE(database, QStringLiteral("kivdb"));
    QCOMPARE(user, QStringLiteral("kiv"));
    QCOMPARE(readPassword, password);
#endif
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestDBgeslo)

#include "TestDBgeslo.moc"
