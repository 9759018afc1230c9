#pragma once

#include <QSqlDatabase>
#include <QStringList>

// NCARD's rows as a connection reads them, each "NCARD|VELJA_OD|VELJA_DO|STEVILO_ZETONOV|ID_PLOVILA|
// ID_LASTNIKA|IME_PRIIMEK", dates in ISO form, null as empty, sorted. Throws std::runtime_error with the
// database's text when the query fails.
QStringList ncardRows(const QSqlDatabase &connection);
