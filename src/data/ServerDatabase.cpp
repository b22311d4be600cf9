#include "data/ServerDatabase.h"

#include "data/ProjectSchema.h"

namespace terravol::ServerDatabase {

namespace {

// A name the server cannot take as a bound value: quoted as an identifier, a quote inside doubled, so that
// whatever it holds it stays one name.
QString quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

DbError laySchema(const ConnectString &where)
{
    Database db;
    if (!db.open(where))
        return db.lastError();
    Transaction work(db);
    if (!work.isActive())
        return db.lastError();
    if (const DbError failure = ProjectSchema::create(db); failure.isError())
        return failure;
    if (!work.commit())
        return db.lastError();
    return {};
}

} // namespace

DbResult<bool> exists(Database &maintenance, const QString &name)
{
    const DbResult<DbRows> rows =
        selectRows(maintenance, QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name});
    if (!rows)
        return rows.error();
    return rows->first().value(0).toLongLong() > 0;
}

DbError createProjectDatabase(Database &maintenance, const ConnectString &where)
{
    // The server makes databases only outside a transaction.
    if (!maintenance.exec(QStringLiteral("CREATE DATABASE ") + quotedIdentifier(where.database)))
        return maintenance.lastError();
    const DbError failure = laySchema(where);
    if (!failure.isError())
        return {};
    if (!maintenance.exec(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedIdentifier(where.database))))
        return {failure.kind, QStringLiteral("%1\n%2").arg(failure.text, maintenance.lastError().text)};
    return failure;
}

} // namespace terravol::ServerDatabase
