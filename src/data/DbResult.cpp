/*
 * Turns the connection's answers into DbResult or DbError and failures into the phrases shown to
 * the user. The error is read from the connection straight after the failing call, before another
 * call could replace it. Writes that must stand or fall together are passed to inTransaction as
 * one function.
 */
#include "data/DbResult.h"

namespace terravol {

// Finding no rows is a success with an empty list; only a missing result is a failure.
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

// Uses query and not exec because the rows given by RETURNING show whether the write met its row.
// For instance, an UPDATE whose WHERE names a key deleted meanwhile succeeds in SQL but returns no
// row, and becomes ChangedMeanwhile here.
DbError writeReadRow(Database &db, const QString &sql, const QVariantList &params, const QString &row)
{
    const std::optional<DbRows> written = db.query(sql, params);
    if (!written)
        return db.lastError();
    return written->isEmpty() ? DbError{DbErrorKind::ChangedMeanwhile, row} : DbError{};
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

namespace {

// The server refuses a login in words of its own: libpq keeps no code for a failed connection.
bool loginRefused(const DbError &error)
{
    return error.text.contains(QLatin1String("password authentication failed"))
           || error.text.contains(QLatin1String("no password supplied"));
}

} // namespace

QString failurePhrase(const DbError &error)
{
    switch (error.kind) {
    case DbErrorKind::CannotConnect:
        return loginRefused(error) ? QStringLiteral("用户名或密码不正确") : QStringLiteral("无法连接数据库");
    case DbErrorKind::ReadOnly: return QStringLiteral("数据库为只读，无法写入");
    case DbErrorKind::DiskFull: return QStringLiteral("数据库所在磁盘已满");
    case DbErrorKind::Locked: return QStringLiteral("数据库被其他用户占用，等待超时");
    case DbErrorKind::ConnectionLost: return QStringLiteral("与数据库服务器的连接已断开");
    case DbErrorKind::Damaged: return QStringLiteral("数据库文件已损坏");
    case DbErrorKind::NoRights: return QStringLiteral("当前登录用户没有读写该数据的权限");
    case DbErrorKind::ChangedMeanwhile: return QStringLiteral("数据已被其他用户修改或删除");
    // These kinds share the general phrase below. Listing them in place of a default lets a
    // compiler warn when a new kind is left out.
    case DbErrorKind::None:
    case DbErrorKind::ForeignKey:
    case DbErrorKind::UniqueIndex:
    case DbErrorKind::Other: break;
    }
    return QStringLiteral("数据库错误");
}

// For ChangedMeanwhile the text is the row's name given to writeReadRow, so the user reads which
// row was changed.
QString failureText(const DbError &error)
{
    const QString phrase = failurePhrase(error);
    return error.text.isEmpty() ? phrase : phrase + QStringLiteral(": ") + error.text;
}

std::optional<double> optionalNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// Tests presence, not value, so 0.0 is bound as a number and only an absent value becomes a NULL
// of type double.
QVariant nullable(std::optional<double> value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

} // namespace terravol
