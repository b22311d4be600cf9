#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

#include "platform/db/Database.h"

namespace terravol {

// How the values of a column are handed over.
enum class ValueKind {
    Integer,  // qint64
    Real,     // double
    Text,     // QString
    DateTime, // QDateTime as stored, in UTC so that no time zone can move it; invalid when no date is stored
};

struct ReadColumn
{
    QString name;
    ValueKind kind;
};

using RowVisitor = std::function<DbError(const QVariantList &row)>;

// Reads every row of one table as fast as each engine gives them, on the connection of a Database and inside
// its transaction: on the desktop file one native statement stepped through, on the server COPY ... TO
// STDOUT. Each row goes to visit as it arrives (one value a column, NULL as a null QVariant), so a large table
// is never held whole. Rows come in the order of the column orderBy.
//
// Stops handing rows over at the first failure, of the read or of visit, and answers it. Table and column
// names are the program's own constants.
DbError readRows(Database &db, const QString &table, const QList<ReadColumn> &columns, const QString &orderBy,
                 const RowVisitor &visit);

} // namespace terravol
