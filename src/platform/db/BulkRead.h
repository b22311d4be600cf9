#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/db/Database.h"

struct sqlite3_stmt;
struct pg_result;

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

class NativeRow;

// One value of a row that readSelect hands over, taken from the engine's own result in the form the caller
// asks for, with none of the driver's conversions in between.
class NativeValue
{
public:
    NativeValue(const NativeRow &row, int column) : m_row(row), m_column(column) {}

    bool isNull() const;
    qint64 toLongLong() const;
    int toInt() const { return int(toLongLong()); }
    double toDouble() const;
    std::optional<double> toOptionalDouble() const;
    QString toString() const;
    // A stored date and time as it is written, in UTC, so that no time zone is looked up or can move it;
    // invalid when no date is stored.
    QDateTime toDateTime() const;

private:
    std::string_view serverText() const;

    const NativeRow &m_row;
    int m_column;
};

// The row at hand of readSelect: its values by position. Valid only while the visitor runs.
class NativeRow
{
public:
    NativeValue value(int column) const { return {*this, column}; }

private:
    friend class NativeValue;
    friend class NativeReader;
    sqlite3_stmt *m_file = nullptr; // on the desktop file: the statement, stepped onto the row
    pg_result *m_server = nullptr;  // on the server: a result of this one row, values as text
};

using NativeRowVisitor = std::function<void(const NativeRow &row)>;

// Runs a SELECT with its values bound ("?" placeholders, in order) straight on the engine beneath the
// Database, inside its transaction, and hands each row to take as it arrives, so a large read is never held
// whole and no value passes through a QVariant. Answers the failure of the read, which the Database notes as
// a failed statement's. The statement text is the program's own constant: a "?" in it is always a placeholder.
DbError readSelect(Database &db, const QString &sql, const QVariantList &values, const NativeRowVisitor &take);

} // namespace terravol
