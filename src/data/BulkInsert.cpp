/*
 * Collects rows as one flat list of values and sends them as multi-row INSERT statements once a
 * statement's worth is queued. The caller must end with finish(), because the destructor writes
 * nothing and a partly filled queue would be lost.
 */
#include "data/BulkInsert.h"

#include <algorithm>

namespace terravol {

namespace {

// Values per statement: well under what either engine binds in one statement (the desktop file takes
// 32,766), and many enough that the round trips stop counting.
constexpr qsizetype kValuesPerStatement = 8000;

} // namespace

// With 5 columns a full statement holds 8000 / 5 = 1600 rows; with 3 it holds 2666, or 7998
// values. The inner max avoids a division by zero, the outer one keeps at least one row for a very
// wide table.
BulkInsert::BulkInsert(Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_table(table), m_columns(columns),
      m_rowsPerStatement(std::max<qsizetype>(1, kValuesPerStatement / std::max<qsizetype>(1, columns.size())))
{
    m_fullStatement = statementFor(m_rowsPerStatement);
    m_queued.reserve(m_rowsPerStatement * m_columns.size());
}

QString BulkInsert::statementFor(qsizetype rows) const
{
    const QString oneRow = QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                           + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(QStringLiteral(", ")))
           + QStringList(rows, oneRow).join(QLatin1Char(','));
}

DbError BulkInsert::add(const QVariantList &row)
{
    Q_ASSERT(row.size() == m_columns.size());
    m_queued.append(row);
    if (m_queued.size() < m_rowsPerStatement * m_columns.size())
        return {};
    return finish();
}

DbError BulkInsert::finish()
{
    if (m_queued.isEmpty())
        return {};
    const qsizetype rows = m_queued.size() / m_columns.size();
    m_db.exec(rows == m_rowsPerStatement ? m_fullStatement : statementFor(rows), m_queued);
    // The queue is emptied after a failure too, so those rows are not sent again by a later call.
    m_queued.clear();
    return m_db.lastError();
}

} // namespace terravol
