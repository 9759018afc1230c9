/*
 * Checks the text an EOleException carries. The table drives messageFor() directly through its
 * fallbacks, and the last test confirms that fromError() applies the same rules to a QDBusError.
 * No bus is needed.
 */
#include "encoder/EOleException.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QTest>

class TestEOleException : public QObject
{
    Q_OBJECT

private slots:
    void messageIsTheTrimmedDescriptionElseTheNameElseTheCode_data();
    void messageIsTheTrimmedDescriptionElseTheNameElseTheCode();
    void fromErrorUsesTheErrorsMessageAndName();
};

void TestEOleException::messageIsTheTrimmedDescriptionElseTheNameElseTheCode_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("message");

    const QString name = "org.kivduvodi.IKIVEncoder.Error";
    QTest::newRow("plain description") << "Card not readable" << name << 1u << "Card not readable";
    QTest::newRow("trailing blanks") << "Card not readable   " << name << 1u << "Card not readable";
    QTest::newRow("trailing control characters") << "Card removed\r\n\t\x01" << name << 1u << "Card removed";
    QTest::newRow("trailing full stops") << "Too many tokens..." << name << 1u << "Too many tokens";
    // The kinds alternate from the end inwards, so trimming each kind once would leave some
    // behind.
    QTest::newRow("stops, blanks and controls mixed") << "Encoder busy. \r\n." << name << 1u << "Encoder busy";
    // Only the end is trimmed: the stops in "1.2" and after "locked" stay, as do the blanks in
    // front.
    QTest::newRow("inner stops, blanks and leading blanks kept")
        << "  Card 1.2 locked. Retry" << name << 1u << "  Card 1.2 locked. Retry";
    QTest::newRow("empty description gives the name") << "" << name << 1u << name;
    // Emptiness is judged after trimming, so this counts as no description.
    QTest::newRow("description of only stops and blanks gives the name") << " . \r\n" << name << 1u << name;
    // Code 1 is padded with zeros to eight digits.
    QTest::newRow("empty name gives the code") << ""
                                               << "" << 1u << "OLE error 00000001";
    // The top bit is set, so the code has to be printed as unsigned, in lower case.
    QTest::newRow("code as eight hex digits") << "."
                                              << "" << 0x8001010Au << "OLE error 8001010a";
}

void TestEOleException::messageIsTheTrimmedDescriptionElseTheNameElseTheCode()
{
    QFETCH(QString, description);
    QFETCH(QString, name);
    QFETCH(uint, code);
    QFETCH(QString, message);

    QCOMPARE(EOleException::messageFor(description, name, code), message);
}

void TestEOleException::fromErrorUsesTheErrorsMessageAndName()
{
    // Never sent; it is here because an error reply is built from a call.
    const QDBusMessage call = QDBusMessage::createMethodCall("org.example", "/", "org.example", "Read");
    const QDBusError described(call.createErrorReply("org.example.Error.Failed", "Card jammed.\n"));
    const QDBusError nameless(call.createErrorReply("org.example.Error.Failed", QString()));

    QCOMPARE(EOleException::fromError(described).message(), QString("Card jammed"));
    // With no text in the reply, the error's name becomes the message.
    QCOMPARE(EOleException::fromError(nameless).message(), QString("org.example.Error.Failed"));
}

QTEST_GUILESS_MAIN(TestEOleException)
#include "TestEOleException.moc"
