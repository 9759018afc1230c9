#pragma once

#include "IKIVEncoder.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>

class QDBusMessage;

// The card encoder reached over D-Bus. It connects on the first call: to the service that owns the bus
// name, else to one the bus starts; a failed connection raises in that call and the next call tries
// again. Once connected it keeps talking to that instance until a call finds it gone.
class TKIVEncoder : public QObject, public IKIVEncoder
{
    Q_OBJECT

public:
    enum TConnectKind {
        ckRunningOrNew, // attach to the running service, else have the bus start one
        ckRunningInstance, // attach to the running service only
    };

    explicit TKIVEncoder(QObject *parent = nullptr);
    explicit TKIVEncoder(
        const QDBusConnection &connection, const QString &serviceName = QString(), QObject *parent = nullptr);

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

    void connectToService();
    QDBusMessage call(const QString &interface, const QString &member, const QVariantList &arguments, Wait wait);
    void invoke(const char *method, const QVariantList &arguments = {}, Wait wait = ShortWait);
    int32_t invokeForResult(const char *method, const QVariantList &arguments = {}, Wait wait = ShortWait);
    int32_t cardMethod(const char *method, ParentWindow parentWindow, int32_t uiMode);
    template <typename T>
    T get(const char *property);
    void set(const char *property, const QVariant &value);

    QDBusConnection m_connection;
    QString m_serviceName;
    TConnectKind m_connectKind = ckRunningOrNew;
    QString m_owner;
};
