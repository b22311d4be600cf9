#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/db/Database.h"

namespace terravol {

// Writes many rows into one table: INSERT statements of many rows each, every value bound, the full-size
// statement prepared once. For copies and generated projects, inside a Transaction; rows that carry their
// own keys are followed by ProjectSchema::followStoredKeys.
//
//     BulkInsert points(db, "DBHDM_POINT", {"DBHDM_POINT_ID", "ORDER_ID", "LINE_ID", ...});
//     for (...) if (DbError e = points.add({id, order, line, ...}); e.isError()) return e;
//     return points.finish();
class BulkInsert
{
public:
    BulkInsert(Database &db, const QString &table, const QStringList &columns);

    // Queues a row, one value per column, and writes the queue when it is full.
    DbError add(const QVariantList &row);
    // Writes what is queued.
    DbError finish();

private:
    QString statementFor(qsizetype rows) const;

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    qsizetype m_rowsPerStatement;
    QString m_fullStatement;
    QVariantList m_queued;
};

} // namespace terravol
