#pragma once

#include <QObject>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QPair>
#include <cstdint>
#include <memory>

class TOracleSession;

// A statement on the session: SQL as lines, bound values by name (":NAME" in the text), open a
// query and read its current row by column name, or run a write.
class TOracleDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TOracleDataSet(QObject *owner = nullptr);
    ~TOracleDataSet() override;

    TOracleSession *Session = nullptr;
    QStringList SQL;

    // Binds a value to the placeholder ":name"; a QDate is bound as a date value.
    void SetVariable(const QString &name, const QVariant &value);
    void ClearVariables();

    // Runs the query and stays on its first row; raises EOracleError ("Not logged on" without a connection).
    void Open();
    void Close();
    bool Active() const;
    bool Eof() const;
    // Runs a statement that returns no rows; raises EOracleError.
    void ExecSQL();

    // The column of the current row as text: "" for null or no row; a date in the short date format,
    // with a blank and the long time when its time of day is not midnight.
    QString FieldAsString(const QString &column) const;
    // Raises EOracleError when the column is missing or not an integer.
    int32_t FieldAsInteger(const QString &column) const;

private:
    QSqlQuery prepared();

    QVector<QPair<QString, QVariant>> m_variables;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_onRow = false;
};
