#pragma once

#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

#include "platform/db/BulkRead.h"
#include "platform/db/Database.h"

namespace terravol {

// What a call of the data layer answers: its value, or the database's failure with its kind. The failure
// travels with the answer, so a later call on the same connection cannot overwrite it.
//
//     const DbResult<QList<ProjectRow>> projects = catalog.projectsOf(contractId);
//     if (!projects)
//         return report(projects.error());
//     for (const ProjectRow &project : *projects) ...
//
// Calls that answer no value answer a DbError (kind None after a success).
template<class T> class [[nodiscard]] DbResult
{
public:
    DbResult(T value) : m_value(std::move(value)) {}
    // error.kind must not be None.
    DbResult(DbError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    const DbError &error() const { return m_error; }

private:
    std::optional<T> m_value;
    DbError m_error;
};

// A result passed over on purpose, where the program's behaviour is to go on silently: a step whose failure
// the user meets at once in another form (a list read again after a told failure, a row left as stored), or
// that leaves nothing wrong behind.
inline void passOver(const DbError &) {}
template<class T> void passOver(const DbResult<T> &) {}

// The data layer's calls onto a connection, answering in its convention.
DbResult<DbRows> selectRows(Database &db, const QString &sql, const QVariantList &params = {});
DbResult<qint64> insertRow(Database &db, const QString &insertSql, const QVariantList &params,
                           const QString &keyColumn);
DbError execute(Database &db, const QString &sql, const QVariantList &params = {});
// Runs a write of a row that a read found, by its key and by what the writer relies on of it, written to answer
// the key (RETURNING): one that touches no row met a row that another connection deleted or changed since the
// read, and fails as ChangedMeanwhile, `row` naming that row for the user.
DbError writeReadRow(Database &db, const QString &sql, const QVariantList &params, const QString &row);
// Runs work (a function answering a DbError) as one transaction: it lasts when work and the commit succeed;
// otherwise nothing of it stays and the failure is answered.
DbError inTransaction(Database &db, const std::function<DbError()> &work);

// Each row of a read turned into a typed row by convert, a function of one QSqlRecord.
template<class Rows, class Convert>
auto rowsOf(const DbResult<Rows> &rows, Convert convert)
    -> DbResult<QList<decltype(convert(std::declval<const typename Rows::value_type &>()))>>
{
    if (!rows)
        return rows.error();
    QList<decltype(convert(std::declval<const typename Rows::value_type &>()))> converted;
    converted.reserve(rows->size());
    for (const auto &row : *rows)
        converted.append(convert(row));
    return converted;
}

// The rows of a large read, straight from the engine (readSelect), each turned into a typed row by convert, a
// function of one NativeRow.
template<class Convert>
auto selectConverted(Database &db, const QString &sql, const QVariantList &params, Convert convert)
    -> DbResult<QList<decltype(convert(std::declval<const NativeRow &>()))>>
{
    QList<decltype(convert(std::declval<const NativeRow &>()))> converted;
    if (const DbError failure =
            readSelect(db, sql, params, [&](const NativeRow &row) { converted.append(convert(row)); });
        failure.isError())
        return failure;
    return converted;
}

// The first row of a list, none when it is empty.
template<class Row> DbResult<std::optional<Row>> firstOf(const DbResult<QList<Row>> &rows)
{
    if (!rows)
        return rows.error();
    return rows->isEmpty() ? std::nullopt : std::optional<Row>(rows->first());
}

// Whether a read found any row.
inline DbResult<bool> anyRow(const DbResult<DbRows> &rows)
{
    if (!rows)
        return rows.error();
    return !rows->isEmpty();
}

// What the user is told of a failure: a phrase that says what happened (no connection, or the server refused
// the login; the database read-only, its disk full, a lock held by another user, the connection lost, the file
// damaged; a row that another user changed or deleted; else a database error), with the database's own text
// (or the row's) after it where it has one.
QString failurePhrase(const DbError &error);
QString failureText(const DbError &error);

// Columns that may hold NULL.
std::optional<double> optionalNumber(const QVariant &value);
inline std::optional<double> optionalNumber(const NativeValue &value)
{
    return value.toOptionalDouble();
}
QVariant nullable(std::optional<double> value);

} // namespace terravol
