#pragma once

#include "EOleException.h"
#include "IKIVEncoder.h"

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantList>
#include <memory>
#include <optional>

class EncoderProxy;
class QDBusMessage;

// The card encoder reached over D-Bus. It connects on the first call, never at creation: to the
// service that owns the bus name, else to one the bus starts; a failed connection raises in that call
// and the next call tries again. Once connected it keeps talking to that instance until a call finds it
// gone.
//
// The members are written out here because IKIVEncoder is the program's own declaration of the interface.
// Methods go through the proxy generated from the interface's XML; property reads and writes are made
// here, checked against the proxy's property declarations, because the generated getters return an empty
// value for a failed read where the program must raise, and setters drop the error.
//
// While a call waits for its reply the window repaints, and input to it is held until the reply is in,
// so no handler runs meanwhile. Card methods, Login and SystemSetup wait without a time limit (an
// operator may be answering the encoder's own dialog); the other calls within the bus's default limit.
class TKIVEncoder : public QObject, public IKIVEncoder
{
    Q_OBJECT

public:
    enum TConnectKind {
        ckRunningOrNew, // attach to the running service, else have the bus start one
        ckRunningInstance, // attach to the running service only
    };

    // On the operator's session bus.
    explicit TKIVEncoder(QObject *parent = nullptr);
    // On the given bus; tests hand it a private one.
    explicit TKIVEncoder(
        const QDBusConnection &connection, const QString &serviceName = QString(), QObject *parent = nullptr);
    ~TKIVEncoder() override;
    // Always false: the connection is made on first use, never at creation.
    bool AutoConnect() const { return false; }
    TConnectKind ConnectKind() const { return m_connectKind; }
    void setConnectKind(TConnectKind kind) { m_connectKind = kind; }

    int32_t SystemSetup(ParentWindow parentWindow) override;
    void Login(ParentWindow parentWindow) override;
    void RefreshTables() override;
    void setIssueTokens(int32_t value) override;
    void setIssueValidFrom(double value) override;
    void setIssueValidTo(double value) override;
    void BeginIssue() override;
    double IssueValue() override;
    int32_t PrepareIssue() override;
    int32_t IssueCard(ParentWindow parentWindow, int32_t uiMode) override;
    void setIssueOption(int32_t value) override;
    int32_t ReadCard(ParentWindow parentWindow, int32_t uiMode) override;
    int32_t CardTokens() override;
    int32_t CardId() override;
    WordBool HasHotel() override;
    WordBool HasDeposit() override;
    QString CardName() override;
    WordBool HasTokenAccount() override;
    WordBool IsValid() override;
    WordBool InUse() override;
    int32_t TokenBalance() override;
    int32_t TokenLimit() override;
    double DepositValue() override;
    WordBool CanEmpty() override;
    WordBool CanReverse() override;
    double TokensReversalValue() override;
    double AccountReversalValue() override;
    double DepositReversalValue() override;
    int32_t TokenDontReturn() override;
    int32_t ReturnRefundCount() override;
    int32_t ReturnChargeCount() override;
    double ReturnRefundValue() override;
    double ReturnChargeValue() override;
    WordBool HasDepositReturn() override;
    double DepositReturnValue() override;
    int32_t EmptyCard(ParentWindow parentWindow, int32_t uiMode) override;
    int32_t ReverseCard(ParentWindow parentWindow, int32_t uiMode) override;
    WordBool CanExit() override;
    int32_t ExitCard(ParentWindow parentWindow, int32_t uiMode) override;
    WordBool HasExitCharge() override;
    void setExitTokenCharge(WordBool value) override;
    WordBool CanExitAccount2() override;
    void setExitAccount2(WordBool value) override;
    int32_t ExitChargeCount() override;
    double ExitChargeValue() override;
    void setIssueName(const QString &value) override;

private:
    enum Wait { ShortWait, OperatorWait };

    // Waits for the reply; see the class comment.
    static QDBusMessage waitFor(const QDBusPendingCall &call);
    QDBusMessage busCall(const char *member, const QVariantList &arguments);
    // The proxy of the instance this component talks to, after connecting on first use.
    EncoderProxy &service(Wait wait);
    // The error a failed reply raises; forgets the instance or the bus when the failure shows it gone.
    EOleException failure(const QDBusMessage &reply);
    QDBusMessage reply(const QDBusPendingCall &call);
    void invoke(const QDBusPendingReply<> &call);
    int32_t result(const QDBusPendingReply<int32_t> &call);
    QDBusMessage propertyCall(const char *member, const QVariantList &arguments);
    template <typename T>
    T get(const char *property);
    template <typename T>
    void set(const char *property, const T &value);

    std::optional<QDBusConnection> m_connection;
    bool m_givenConnection = false;
    QString m_serviceName;
    TConnectKind m_connectKind = ckRunningOrNew;
    std::unique_ptr<EncoderProxy> m_service;
};
