/*
 * Reads seven NCARD columns into one text per row, so tests can compare table contents as plain
 * string lists.
 */
#include "NcardTable.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

QStringList ncardRows(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral(
            "SELECT NCARD, VELJA_OD, VELJA_DO, STEVILO_ZETONOV, ID_PLOVILA, ID_LASTNIKA, IME_PRIIMEK FROM NCARD")))
        throw std::runtime_error("Reading NCARD: " + query.lastError().text().toStdString());
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int column = 0; column < query.record().count(); ++column) {
            const QVariant value = query.value(column);
            // A null date ends up empty as well, since an invalid QDate formats as an empty text.
            values << (value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    // The query sets no order, so sorting makes two readings of the same rows compare equal.
    rows.sort();
    return rows;
}
