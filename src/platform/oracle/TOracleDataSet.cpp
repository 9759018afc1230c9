#include "TOracleDataSet.h"

#include "../LocaleFormat.h"
#include "EOracleError.h"
#include "TOracleSession.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <cmath>
#include <limits>

namespace {

bool isSqlite(const TOracleSession *session)
{
    return session && session->database().driverName() == QLatin1String("QSQLITE");
}

// SQLite has no date type: dates are stored as ISO text (see execute), and a text of exactly
// that shape is read back as the date or moment it stands for.
QVariant sqliteValue(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression moment(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?$"));
    if (date.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            return day;
    } else if (moment.match(text).hasMatch()) {
        QString iso = text;
        iso[10] = QLatin1Char('T');
        const QDateTime value = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (value.isValid())
            return value;
    }
    return text;
}

} // namespace

TOracleDataSet::TOracleDataSet(QObject *owner) : QObject(owner)
{
}

TOracleDataSet::~TOracleDataSet() = default;

void TOracleDataSet::SetVariable(const QString &name, const QVariant &value)
{
    const QString placeholder = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &variable : m_variables) {
        if (variable.first.compare(placeholder, Qt::CaseInsensitive) == 0) {
            variable.second = value;
            return;
        }
    }
    m_variables.append({placeholder, value});
}

void TOracleDataSet::ClearVariables()
{
    m_variables.clear();
}

void TOracleDataSet::requireConnection() const
{
    if (!Session)
        throw EOracleError::notLoggedOn();
    Session->RequireConnection();
}

void TOracleDataSet::execute(QSqlQuery &query) const
{
    query.setForwardOnly(true);
    const QString text = SQL.join(QLatin1Char('\n'));
    // PostgreSQL prepares only queries and plain writes, so a statement without values runs as it is.
    if (m_variables.isEmpty()) {
        if (!query.exec(text))
            throw EOracleError::fromSqlError(query.lastError());
        return;
    }
    if (!query.prepare(text))
        throw EOracleError::fromSqlError(query.lastError());
    const bool sqlite = isSqlite(Session);
    for (const auto &[placeholder, value] : m_variables) {
        // Spelled out rather than left to the driver's conversion, since sqliteValue reads exactly this form back.
        if (sqlite && value.typeId() == QMetaType::QDate)
            query.bindValue(placeholder, value.toDate().toString(Qt::ISODate));
        else
            query.bindValue(placeholder, value);
    }
    if (!query.exec())
        throw EOracleError::fromSqlError(query.lastError());
}

void TOracleDataSet::Open()
{
    Close();
    requireConnection();
    const auto query = [this] {
        QSqlQuery query(Session->database());
        execute(query);
        m_onRow = query.next();
        m_row = query.record();
    };
    // A query changes nothing, so it runs again on a connection opened anew.
    try {
        query();
    } catch (const EOracleError &) {
        if (!Session->ReconnectIfLost())
            throw;
        query();
    }
    m_active = true;
}

void TOracleDataSet::Close()
{
    m_row.clear();
    m_active = false;
    m_onRow = false;
}

bool TOracleDataSet::Active() const
{
    return m_active;
}

void TOracleDataSet::ExecSQL()
{
    Close();
    requireConnection();
    bool mayHaveRun = false;
    try {
        write(mayHaveRun);
        return;
    } catch (const EOracleError &) {
        if (mayHaveRun || !Session->ReconnectIfLost())
            throw;
    }
    write(mayHaveRun);
}

void TOracleDataSet::write(bool &mayHaveRun) const
{
    // The query outlives the rollback: PostgreSQL frees its prepared statement only outside a failed transaction.
    QSqlQuery query(Session->database());
    const bool inTransaction = Session->StartTransaction();
    try {
        execute(query);
    } catch (const EOracleError &) {
        Session->Rollback();
        // A server drops a transaction that its lost connection never committed; without one the
        // statement may have taken effect.
        mayHaveRun = !inTransaction;
        throw;
    }
    mayHaveRun = true;
    Session->Commit();
}

QVariant TOracleDataSet::field(const QString &column) const
{
    if (!m_active)
        return {};
    // Case-insensitive: PostgreSQL folds unquoted names to lower case, Oracle to upper case.
    const int index = m_row.indexOf(column);
    if (index < 0)
        throw EOracleError(QStringLiteral("Field %1 does not exist").arg(column));
    if (!m_onRow || m_row.isNull(index))
        return {};
    return m_row.value(index);
}

QString TOracleDataSet::FieldAsString(const QString &column) const
{
    QVariant value = field(column);
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QString && isSqlite(Session))
        value = sqliteValue(value.toString());
    switch (value.typeId()) {
    case QMetaType::QDate:
        return LocaleFormat::dateToText(value.toDate());
    case QMetaType::QDateTime:
        return LocaleFormat::dateTimeToText(value.toDateTime());
    default:
        return value.toString();
    }
}

int32_t TOracleDataSet::FieldAsInteger(const QString &column) const
{
    const QVariant value = field(column);
    if (!value.isValid())
        return 0;
    bool ok = false;
    qlonglong number = 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double real = value.toDouble();
        ok = std::isfinite(real) && std::floor(real) == real && std::fabs(real) < 1e18;
        number = ok ? static_cast<qlonglong>(real) : 0;
    } else if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toLongLong(&ok);
    } else {
        number = value.toLongLong(&ok);
    }
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        throw EOracleError(QStringLiteral("Field %1 does not hold an integer: %2").arg(column, value.toString()));
    return static_cast<int32_t>(number);
}
