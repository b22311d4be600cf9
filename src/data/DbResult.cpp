#include "data/DbResult.h"

namespace terravol {

DbResult<DbRows> selectRows(Database &db, const QString &sql, const QVariantList &params)
{
    std::optional<DbRows> rows = db.query(sql, params);
    if (!rows)
        return db.lastError();
    return std::move(*rows);
}

DbResult<qint64> insertRow(Database &db, const QString &insertSql, const QVariantList &params,
                           const QString &keyColumn)
{
    const std::optional<qint64> key = db.insertReturningKey(insertSql, params, keyColumn);
    if (!key)
        return db.lastError();
    return *key;
}

DbError execute(Database &db, const QString &sql, const QVariantList &params)
{
    db.exec(sql, params);
    return db.lastError();
}

DbError inTransaction(Database &db, const std::function<DbError()> &work)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return db.lastError();
    if (const DbError error = work(); error.isError())
        return error;
    return transaction.commit() ? DbError{} : db.lastError();
}

std::optional<double> optionalNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

QVariant nullable(std::optional<double> value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

} // namespace terravol
