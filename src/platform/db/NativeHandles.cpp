/*
 * Reaches through the Qt driver to the engine's own handle, and turns what the engines answer to
 * direct calls into a DbError sorted by Database::errorKind.
 */
#include "platform/db/NativeHandles.h"

#include <QSqlDriver>
#include <algorithm>

namespace terravol::native {

namespace {

// What the Qt drivers hold: the engines' own connection handles, under the name of the handle's type or of
// the structure it stands for.
template<class Handle> Handle *nativeHandle(Database &db, std::initializer_list<const char *> typeNames)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.connection().driver()->handle();
    // The cast below is unchecked, so the variant's type name must first match one listed; any
    // other gives null.
    if (!handle.isValid() || std::none_of(typeNames.begin(), typeNames.end(), [&](const char *name) {
            return qstrcmp(handle.typeName(), name) == 0;
        }))
        return nullptr;
    // constData() points at the stored pointer, not at the connection, hence the extra
    // dereference.
    return *static_cast<Handle *const *>(handle.constData());
}

} // namespace

sqlite3 *fileHandle(Database &db)
{
    return db.isServer() ? nullptr : nativeHandle<sqlite3>(db, {"sqlite3*"});
}

PGconn *serverHandle(Database &db)
{
    return db.isServer() ? nativeHandle<PGconn>(db, {"PGconn*", "pg_conn*"}) : nullptr;
}

DbError fileRefusal(sqlite3 *handle)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
    return {Database::errorKind(QString::number(sqlite3_extended_errcode(handle)), text, false), text};
}

DbError serverResult(PGresult *answer, ExecStatusType expected)
{
    DbError error;
    // libpq reports a null answer as PGRES_FATAL_ERROR, so it takes this branch too.
    if (PQresultStatus(answer) != expected) {
        const QString text = QString::fromUtf8(PQresultErrorMessage(answer)).trimmed();
        error = {Database::errorKind(QString::fromUtf8(PQresultErrorField(answer, PG_DIAG_SQLSTATE)), text, true),
                 text};
    }
    // Text and SQLSTATE live inside answer, so clearing comes after both are copied.
    PQclear(answer);
    return error;
}

void drainServerResults(PGconn *handle)
{
    // Null marks the command's end; errors among these answers are dropped.
    while (PGresult *rest = PQgetResult(handle))
        PQclear(rest);
}

} // namespace terravol::native
