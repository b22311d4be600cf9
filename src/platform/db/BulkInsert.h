#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "platform/db/Database.h"

namespace terravol {

// Writes many rows into one table as fast as each engine takes them, on the connection of a Database and
// inside its transaction: on the desktop file one native statement prepared once, every value bound; on the
// server COPY in batches. No value ever becomes part of a statement's text. For copies and generated
// projects, inside a Transaction (a refused row dooms it, as a refused statement does); rows that carry their
// own keys are followed by ProjectSchema::followStoredKeys.
//
//     BulkInsert lines(db, "DBHDM_LINE", {"LINE_ID", "STATION_ID", ...});
//     BulkInsert points(db, "DBHDM_POINT", {"DBHDM_POINT_ID", "ORDER_ID", "LINE_ID", ...}, &lines);
//     for (...) if (DbError e = points.add({id, order, line, ...}); e.isError()) return e;
//     return points.finish();
//
// Values are numbers, texts, dates (QDate, QDateTime, stored as the driver stores a bound one) or NULL.
class BulkInsert
{
public:
    // Rows that refer to rows of another BulkInsert name it as their parent: its rows are written before
    // each batch of theirs, so a reference never comes before its row.
    BulkInsert(Database &db, const QString &table, const QStringList &columns, BulkInsert *parent = nullptr);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // Queues a row, one value per column, or writes it at once; answers a refusal.
    DbError add(const QVariantList &row);
    // Writes what is queued.
    DbError finish();

    class Writer;

private:
    Writer &writer();

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    BulkInsert *m_parent;
    std::unique_ptr<Writer> m_writer; // made at the first row, for the engine the connection reaches then
};

} // namespace terravol
