/*
 * Runs TKIVEncoder against a service on a private D-Bus and checks what the service received and
 * what came back to the caller. The connection tests each build their own bus, because they depend
 * on whether a service runs at the start, while the data-driven tests share one bus, service and
 * encoder for speed of setup and simple rows. A row carries the call as a function object together
 * with the text the service should record. Through the bus's control object a test arms the next
 * answer or failure, makes the call, then compares the recorded calls. Those records are cleared
 * before each test row.
 */
#include "PrivateBus.h"
#include "encoder/EOleException.h"
#include "encoder/EncoderBus.h"
#include "encoder/TKIVEncoder.h"

#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

using EncoderCall = std::function<QVariant(IKIVEncoder &)>;
// Lets a call be stored in a test data column; addColumn and QFETCH need the metatype.
Q_DECLARE_METATYPE(EncoderCall)

namespace {

// Wider than 32 bits, so a handle cut short on the way would show: the service must record
// 78187493530, whereas the low 32 bits alone would give 878082202.
constexpr ParentWindow Window = 0x123456789A;
const QString WindowText = QString::number(Window);

// The message of the EOleException the call raises; empty when it raises none.
QString failureOf(const std::function<void()> &call)
{
    // Just EOleException is turned into text; another exception type leaves this function and
    // fails the test.
    try {
        call();
    } catch (const EOleException &error) {
        // An exception without text gets a placeholder, because an empty result already means that
        // nothing was raised.
        return error.message().isEmpty() ? QStringLiteral("(empty message)") : error.message();
    }
    return QString();
}

// T is deduced from both the member's return type and the value, so the two must agree exactly or
// the row does not compile. The value serves twice: as what the service is told to answer and as
// what the encoder must return. A property read is recorded by its bare name.
template <typename T>
void readRow(const char *property, T (IKIVEncoder::*read)(), const T &value)
{
    QTest::newRow(property) << EncoderCall(
        [read](IKIVEncoder &encoder) { return QVariant::fromValue((encoder.*read)()); })
                            << QVariant::fromValue(value) << QString(property) << QVariant::fromValue(value);
}

// The service records a write as name=value, for example "IssueTokens=108". A setter returns
// nothing, so the comma expression supplies an invalid QVariant, which matches the invalid
// expected result.
void writeRow(const char *property, const std::function<void(IKIVEncoder &)> &write, const QString &sent)
{
    QTest::newRow(property) << EncoderCall([write](IKIVEncoder &encoder) { return write(encoder), QVariant(); })
                            << QVariant() << QStringLiteral("%1=%2").arg(property, sent) << QVariant();
}

// Covers the methods that take a window and a number and return a number. With Window and 1,
// IssueCard must be recorded as "IssueCard(78187493530,1)"; the 9 is an arbitrary answer that must
// come back unchanged.
void cardMethodRow(const char *method, int32_t (IKIVEncoder::*call)(ParentWindow, int32_t))
{
    QTest::newRow(method) << EncoderCall([call](IKIVEncoder &encoder) {
        return QVariant::fromValue((encoder.*call)(Window, 1));
    }) << QVariant::fromValue<int32_t>(9)
                          << QStringLiteral("%1(%2,1)").arg(method, WindowText) << QVariant::fromValue<int32_t>(9);
}

} // namespace

class TestTKIVEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstCallAttachesToTheRunningService();
    void firstCallHasTheBusStartTheServiceWhenNoneRuns();
    void runningInstanceOnlyNeverStartsTheService();
    void failedConnectionRaisesTheBusDescriptionAndTheNextCallRetries();
    void aCallToAVanishedInstanceFailsAndTheNextAttachesAnew();
    void failedCallRaisesTheTrimmedDescription_data();
    void failedCallRaisesTheTrimmedDescription();
    void wordBoolsAreWrittenAsMinusOneOrZero_data();
    void wordBoolsAreWrittenAsMinusOneOrZero();
    void wordBoolsReadAreReturnedAsTheyCame_data();
    void wordBoolsReadAreReturnedAsTheyCame();
    void everyMemberReachesTheServiceWithItsType_data();
    void everyMemberReachesTheServiceWithItsType();

private:
    // Declared before the encoder so that it is destroyed after it: members go in reverse order,
    // and the encoder works on this bus's connection.
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<TKIVEncoder> m_encoder;
};

void TestTKIVEncoder::initTestCase()
{
    // This bus cannot start the service on demand, so the shared instance is the one started
    // explicitly below. A failure in this function makes Qt Test skip the test functions.
    m_bus = std::make_unique<PrivateBus>(PrivateBus::WithoutActivation);
    QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->failure()));
    QVERIFY(m_bus->startService({"--card", "1002"}));
    m_encoder = std::make_unique<TKIVEncoder>(m_bus->connection());
}

void TestTKIVEncoder::init()
{
    // The shared service goes on recording across rows, and the tests compare its whole list of
    // calls, so a leftover entry would fail the next row.
    m_bus->control().clearCalls();
}

void TestTKIVEncoder::firstCallAttachesToTheRunningService()
{
    // A bus of its own keeps the first call a real first call; the shared encoder may already be
    // attached.
    PrivateBus bus(PrivateBus::WithoutActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    QVERIFY(bus.startService({"--card", "1002"}));
    TKIVEncoder encoder(bus.connection());

    // A result of 0 means the card was read. The 112 tokens on the next line belong to card 1002,
    // which the service was started with.
    QCOMPARE(encoder.ReadCard(Window, 2), 0);
    QCOMPARE(encoder.CardTokens(), 112);
    // The list is compared whole, so attaching may not add a recorded call. It also shows the two
    // forms: methods with their arguments, property reads by name.
    QCOMPARE(bus.control().calls(), QStringList({"ReadCard(" + WindowText + ",2)", "CardTokens"}));
}

void TestTKIVEncoder::firstCallHasTheBusStartTheServiceWhenNoneRuns()
{
    PrivateBus bus(PrivateBus::WithActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    TKIVEncoder encoder(bus.connection());
    // Checked before any call is made; otherwise the registration seen further down could come
    // from the constructor instead of the first call.
    QVERIFY2(!encoder.AutoConnect() && !bus.serviceRegistered(), "creating the component must not connect");

    // Without --card the result is non-zero, yet no exception is raised: the call did reach a
    // service and was answered.
    QVERIFY2(encoder.ReadCard(Window, 0) != 0, "no card lies in a freshly started encoder");
    QVERIFY2(bus.serviceRegistered(), "the bus starts the service on the first call");
    QCOMPARE(bus.control().calls(), QStringList({"ReadCard(" + WindowText + ",0)"}));
}

void TestTKIVEncoder::runningInstanceOnlyNeverStartsTheService()
{
    PrivateBus bus(PrivateBus::WithActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    TKIVEncoder encoder(bus.connection());
    // Must be set before the first call, since that is the call which connects.
    encoder.setConnectKind(TKIVEncoder::ckRunningInstance);

    const QString failure = failureOf([&] { encoder.ReadCard(Window, 0); });
    // The bus's own text names the service it could not find, which tells this failure apart from
    // one worded elsewhere.
    QVERIFY2(failure.contains(EncoderBus::ServiceName), qPrintable("the bus's description, not: " + failure));
    // This bus is able to activate the service, so its absence shows that the encoder did not ask
    // for a start.
    QVERIFY2(!bus.serviceRegistered(), "ckRunningInstance only attaches");
}

void TestTKIVEncoder::failedConnectionRaisesTheBusDescriptionAndTheNextCallRetries()
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    // Asks the bus directly for the same start and keeps its error, so the expected text need not
    // be written out here. Passing it through fromError gives it the same form as a message raised
    // by the encoder.
    const QDBusError busError = bus.connection().interface()->startService(EncoderBus::ServiceName).error();
    QVERIFY(busError.isValid());
    TKIVEncoder encoder(bus.connection());

    QCOMPARE(failureOf([&] { encoder.CardId(); }), EOleException::fromError(busError).message());
    // Repeated while there is still no service: the first failure must leave the encoder able to
    // fail again in the same way, not in some half-connected state.
    QCOMPARE(failureOf([&] { encoder.CardId(); }), EOleException::fromError(busError).message());

    QVERIFY(bus.startService({"--card", "1001"}));
    // The same encoder object is used, without any reset between. The inner QCOMPARE returns from
    // the lambda alone, while the outer one checks that nothing was raised.
    QCOMPARE(failureOf([&] { QCOMPARE(encoder.ReadCard(Window, 2), 0); }), QString());
    QCOMPARE(encoder.CardId(), 1001);
}

void TestTKIVEncoder::aCallToAVanishedInstanceFailsAndTheNextAttachesAnew()
{
    PrivateBus bus(PrivateBus::WithoutActivation);
    QVERIFY2(bus.isRunning(), qPrintable(bus.failure()));
    QVERIFY(bus.startService({"--card", "1002"}));
    TKIVEncoder encoder(bus.connection());
    QCOMPARE(encoder.ReadCard(Window, 2), 0);

    bus.control().quit();
    // The old instance has to give up the service name before a new one can take it, so the wait
    // stands between quit and the next start.
    QVERIFY(bus.waitUntilServiceGone());
    QVERIFY(bus.startService({"--card", "1003"}));

    // The encoder is still tied to the instance that read card 1002. Switching silently to the new
    // one would answer for a card this caller has not read, so the call has to raise.
    QVERIFY2(!failureOf([&] { encoder.CardId(); }).isEmpty(),
        "a new instance knows nothing of the card read: the call to the vanished one must fail");
    QCOMPARE(failureOf([&] { QCOMPARE(encoder.ReadCard(Window, 2), 0); }), QString());
    // 1003 is the new instance's card; 1002 here would mean an old value had survived.
    QCOMPARE(encoder.CardId(), 1003);
}

void TestTKIVEncoder::failedCallRaisesTheTrimmedDescription_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<EncoderCall>("call");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");

    // One call of each kind, because a method, a property read and a property write can each fail
    // on the bus. The setter needs the comma expression to yield a QVariant.
    const EncoderCall readCard = [](IKIVEncoder &encoder) { return encoder.ReadCard(Window, 2); };
    const EncoderCall cardTokens = [](IKIVEncoder &encoder) { return encoder.CardTokens(); };
    const EncoderCall issueTokens = [](IKIVEncoder &encoder) { return encoder.setIssueTokens(108), QVariant(); };
    QTest::newRow("method, trailing blanks") << "ReadCard" << readCard << "Card not readable   "
                                             << "Card not readable";
    QTest::newRow("property read, trailing control characters") << "CardTokens" << cardTokens << "Card removed\r\n\t"
                                                                << "Card removed";
    QTest::newRow("property write, trailing full stops") << "IssueTokens" << issueTokens << "Too many tokens..."
                                                         << "Too many tokens";
    // Trimming works from the end: the last full stop goes, while those in "1.2" and after
    // "locked" stay.
    QTest::newRow("inner stops kept") << "ReadCard" << readCard << "Card 1.2 locked. Retry."
                                      << "Card 1.2 locked. Retry";
    // With no description there is nothing to trim or show, so the error's name takes its place
    // and the message is not empty.
    QTest::newRow("empty description gives the error's name")
        << "CardTokens" << cardTokens << "" << QString(EncoderBus::ErrorName);
}

void TestTKIVEncoder::failedCallRaisesTheTrimmedDescription()
{
    QFETCH(QString, member);
    QFETCH(EncoderCall, call);
    QFETCH(QString, description);
    QFETCH(QString, message);

    // Arms one failure for the named member, so the member must be the one that the row's call
    // reaches.
    m_bus->control().failNext(member, description);
    QCOMPARE(failureOf([&] { call(*m_encoder); }), message);
    // The same call now succeeds: an error answered by the service must not leave the encoder
    // unusable.
    QCOMPARE(failureOf([&] { call(*m_encoder); }), QString());
}

void TestTKIVEncoder::wordBoolsAreWrittenAsMinusOneOrZero_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<WordBool>("value");
    QTest::addColumn<QString>("sent");

    // Each property gets four values. 1 and 5 are true without being -1, and must still be sent as
    // "-1".
    for (const char *property : {"ExitTokenCharge", "ExitAccount2"}) {
        QTest::addRow("%s true", property) << property << WordTrue << "-1";
        QTest::addRow("%s false", property) << property << WordFalse << "0";
        QTest::addRow("%s 1", property) << property << WordBool(1) << "-1";
        QTest::addRow("%s 5", property) << property << WordBool(5) << "-1";
    }
}

void TestTKIVEncoder::wordBoolsAreWrittenAsMinusOneOrZero()
{
    QFETCH(QString, property);
    QFETCH(WordBool, value);
    QFETCH(QString, sent);

    // The name picks the setter, and whatever is not ExitTokenCharge goes to setExitAccount2;
    // another property in the data needs its own branch here.
    if (property == "ExitTokenCharge")
        m_encoder->setExitTokenCharge(value);
    else
        m_encoder->setExitAccount2(value);
    QCOMPARE(m_bus->control().calls(), QStringList(property + "=" + sent));
}

void TestTKIVEncoder::wordBoolsReadAreReturnedAsTheyCame_data()
{
    // Reading differs from writing: a 5 written is sent as -1, but a 5 reported by the service is
    // returned as 5. Callers therefore have to test for non-zero instead of comparing with
    // WordTrue.
    QTest::addColumn<WordBool>("reported");

    QTest::newRow("-1") << WordTrue;
    QTest::newRow("0") << WordFalse;
    QTest::newRow("1") << WordBool(1);
    QTest::newRow("5") << WordBool(5);
}

void TestTKIVEncoder::wordBoolsReadAreReturnedAsTheyCame()
{
    QFETCH(WordBool, reported);

    // The answer is armed for the next call of that member, so each returnNext stands directly
    // before its read.
    m_bus->control().returnNext("HasHotel", QVariant::fromValue(reported));
    QCOMPARE(m_encoder->HasHotel(), reported);
    m_bus->control().returnNext("CanExit", QVariant::fromValue(reported));
    QCOMPARE(m_encoder->CanExit(), reported);
}

void TestTKIVEncoder::everyMemberReachesTheServiceWithItsType_data()
{
    // An invalid "returned" means no answer is armed, and an invalid "result" means the member
    // returns nothing. "received" is the service's record, from which the test also takes the
    // member's name.
    QTest::addColumn<EncoderCall>("call");
    QTest::addColumn<QVariant>("returned");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QVariant>("result");

    QTest::newRow("SystemSetup") << EncoderCall([](IKIVEncoder &encoder) {
        return QVariant::fromValue(encoder.SystemSetup(Window));
    }) << QVariant::fromValue<int32_t>(3)
                                 << "SystemSetup(" + WindowText + ")" << QVariant::fromValue<int32_t>(3);
    QTest::newRow("Login") << EncoderCall([](IKIVEncoder &encoder) { return encoder.Login(Window), QVariant(); })
                           << QVariant() << "Login(" + WindowText + ")" << QVariant();
    QTest::newRow("RefreshTables") << EncoderCall(
        [](IKIVEncoder &encoder) { return encoder.RefreshTables(), QVariant(); })
                                   << QVariant() << "RefreshTables()" << QVariant();
    writeRow(
        "IssueTokens", [](IKIVEncoder &encoder) { encoder.setIssueTokens(108); }, "108");
    writeRow(
        "IssueValidFrom", [](IKIVEncoder &encoder) { encoder.setIssueValidFrom(45292.5); }, "45292.5");
    // A whole number is recorded without a decimal part, unlike the 45292.5 above it.
    writeRow(
        "IssueValidTo", [](IKIVEncoder &encoder) { encoder.setIssueValidTo(45298); }, "45298");
    QTest::newRow("BeginIssue") << EncoderCall([](IKIVEncoder &encoder) { return encoder.BeginIssue(), QVariant(); })
                                << QVariant() << "BeginIssue()" << QVariant();
    readRow("IssueValue", &IKIVEncoder::IssueValue, 12.75);
    QTest::newRow("PrepareIssue") << EncoderCall([](IKIVEncoder &encoder) {
        return QVariant::fromValue(encoder.PrepareIssue());
    }) << QVariant::fromValue<int32_t>(6)
                                  << "PrepareIssue()" << QVariant::fromValue<int32_t>(6);
    cardMethodRow("IssueCard", &IKIVEncoder::IssueCard);
    writeRow(
        "IssueOption", [](IKIVEncoder &encoder) { encoder.setIssueOption(0); }, "0");
    cardMethodRow("ReadCard", &IKIVEncoder::ReadCard);
    readRow("CardTokens", &IKIVEncoder::CardTokens, 112);
    // The largest int32_t, which must pass without being narrowed.
    readRow("CardId", &IKIVEncoder::CardId, 2147483647);
    readRow("HasHotel", &IKIVEncoder::HasHotel, WordTrue);
    readRow("HasDeposit", &IKIVEncoder::HasDeposit, WordTrue);
    // Wrapped in QString because a plain literal would not deduce the same T as the property's
    // type.
    readRow("CardName", &IKIVEncoder::CardName, QString("Ana Novak"));
    readRow("HasTokenAccount", &IKIVEncoder::HasTokenAccount, WordTrue);
    readRow("IsValid", &IKIVEncoder::IsValid, WordTrue);
    readRow("InUse", &IKIVEncoder::InUse, WordTrue);
    // Negative, so that the sign is covered as well.
    readRow("TokenBalance", &IKIVEncoder::TokenBalance, -20);
    readRow("TokenLimit", &IKIVEncoder::TokenLimit, 50);
    readRow("DepositValue", &IKIVEncoder::DepositValue, 10.5);
    readRow("CanEmpty", &IKIVEncoder::CanEmpty, WordTrue);
    readRow("CanReverse", &IKIVEncoder::CanReverse, WordTrue);
    readRow("TokensReversalValue", &IKIVEncoder::TokensReversalValue, 1.25);
    readRow("AccountReversalValue", &IKIVEncoder::AccountReversalValue, 2.25);
    readRow("DepositReversalValue", &IKIVEncoder::DepositReversalValue, 3.25);
    readRow("TokenDontReturn", &IKIVEncoder::TokenDontReturn, 2);
    readRow("ReturnRefundCount", &IKIVEncoder::ReturnRefundCount, 3);
    readRow("ReturnChargeCount", &IKIVEncoder::ReturnChargeCount, 4);
    readRow("ReturnRefundValue", &IKIVEncoder::ReturnRefundValue, 4.5);
    readRow("ReturnChargeValue", &IKIVEncoder::ReturnChargeValue, 5.5);
    readRow("HasDepositReturn", &IKIVEncoder::HasDepositReturn, WordTrue);
    readRow("DepositReturnValue", &IKIVEncoder::DepositReturnValue, 6.5);
    cardMethodRow("EmptyCard", &IKIVEncoder::EmptyCard);
    cardMethodRow("ReverseCard", &IKIVEncoder::ReverseCard);
    readRow("CanExit", &IKIVEncoder::CanExit, WordTrue);
    cardMethodRow("ExitCard", &IKIVEncoder::ExitCard);
    readRow("HasExitCharge", &IKIVEncoder::HasExitCharge, WordTrue);
    writeRow(
        "ExitTokenCharge", [](IKIVEncoder &encoder) { encoder.setExitTokenCharge(WordTrue); }, "-1");
    readRow("CanExitAccount2", &IKIVEncoder::CanExitAccount2, WordTrue);
    writeRow(
        "ExitAccount2", [](IKIVEncoder &encoder) { encoder.setExitAccount2(WordFalse); }, "0");
    readRow("ExitChargeCount", &IKIVEncoder::ExitChargeCount, 7);
    readRow("ExitChargeValue", &IKIVEncoder::ExitChargeValue, 7.75);
    writeRow(
        "IssueName", [](IKIVEncoder &encoder) { encoder.setIssueName("Ana Novak"); }, "Ana Novak");
}

void TestTKIVEncoder::everyMemberReachesTheServiceWithItsType()
{
    QFETCH(EncoderCall, call);
    QFETCH(QVariant, returned);
    QFETCH(QString, received);
    QFETCH(QVariant, result);

    // Cuts the record at the first "(" or "=": "IssueTokens=108" gives IssueTokens, "BeginIssue()"
    // gives BeginIssue, and "CardTokens" has neither and stays whole.
    const QString member = received.section(QRegularExpression("[(=]"), 0, 0);
    if (returned.isValid())
        m_bus->control().returnNext(member, returned);
    QVariant value;
    // The call runs inside failureOf so that a raised error appears as its message; value stays
    // invalid in that case.
    QCOMPARE(failureOf([&] { value = call(*m_encoder); }), QString());
    QCOMPARE(m_bus->control().calls(), QStringList(received));
    // Types are compared first because QVariant equality converts between numeric types: a 16-bit
    // -1 and a 32-bit -1 would count as equal.
    QCOMPARE(value.metaType(), result.metaType());
    QCOMPARE(value, result);
}

// Needs an event loop but no windows, so the test runs without a display.
QTEST_GUILESS_MAIN(TestTKIVEncoder)
#include "TestTKIVEncoder.moc"
