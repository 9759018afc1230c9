#pragma once

#include <QObject>
#include <QPair>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>

class TOracleSession;

// A statement on the session: SQL as lines, bound values by name (":NAME" in the text), open a
// query and read its first row by column name, or run a write. An open dataset keeps only that row,
// so it holds no cursor or lock on the database.
class TOracleDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TOracleDataSet(QObject *owner = nullptr);
    ~TOracleDataSet() override;

    TOracleSession *Session = nullptr;
    QStringList SQL;

    // Binds a value to the placeholder ":name" (name given with or without the colon); a QDate is
    // bound as a date value.
    void SetVariable(const QString &name, const QVariant &value);
    void ClearVariables();

    // Runs the query and stays on its first row; raises EOracleError ("Not logged on" when the session is not
    // logged on). A query that finds the connection lost runs once more after the session re-connected.
    void Open();
    void Close();
    bool Active() const;
    // Runs a statement that returns no rows and commits it at once; a failed one is rolled back.
    // Raises EOracleError. It runs once more after a re-connect only when it certainly did not take
    // effect: its transaction could not begin, or the connection was lost before the commit.
    void ExecSQL();

    // The column of the current row as text: "" for null or no row; a date in the short date format,
    // with a blank and the long time when its time of day is not midnight.
    QString FieldAsString(const QString &column) const;
    // 0 for null or no row; raises EOracleError when the column is missing or not an integer.
    int32_t FieldAsInteger(const QString &column) const;

private:
    void requireConnection() const;
    // Runs the statement with its bound values on the query; raises EOracleError.
    void execute(QSqlQuery &query) const;
    // Runs the statement in a transaction of its own where the driver has them; mayHaveRun tells, when it
    // raises, whether the statement can have taken effect.
    void write(bool &mayHaveRun) const;
    QVariant field(const QString &column) const;

    QVector<QPair<QString, QVariant>> m_variables;
    QSqlRecord m_row;
    bool m_active = false;
    bool m_onRow = false;
};
