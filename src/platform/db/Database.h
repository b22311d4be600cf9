#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <optional>

#include "platform/db/ConnectString.h"

class QSqlQuery;

namespace terravol {

// What a caller may need to tell apart when the database says no.
enum class DbErrorKind {
    None,
    CannotConnect, // the open failed: no file, no server, wrong login or password, not a database
    ForeignKey,    // a row that other rows still reference, or a reference to a row that does not exist
    UniqueIndex,   // a unique index already holds the value
    Other,         // anything else: missing table, null in a not-null column, number out of range ...
};

struct DbError
{
    DbErrorKind kind = DbErrorKind::None;
    QString text; // the database's own description, for the message box

    bool isError() const { return kind != DbErrorKind::None; }
};

// Every row of a result, read at once, so the row count is known before the first row is used. A field is
// read by position or by column name (names match whatever their case).
using DbRows = QList<QSqlRecord>;

// One connection to a project database, a desktop file or a server database. Each object owns a
// connection of its own and closes it when it goes. Values are always bound ("?" placeholders, in order):
// user texts and dates never become part of a statement's text.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The time-out applies to servers; <= 0 means 15 seconds, and libpq waits at least two. A desktop file
    // is never created, nor changed, by opening it; a folder, an empty path or a file that is no database
    // fails.
    bool open(const ConnectString &where, int timeoutSeconds = 0);
    void close();
    bool isOpen() const;
    bool isServer() const { return m_where.kind == ConnectString::Kind::Server; }

    bool exec(const QString &sql, const QVariantList &params = {});
    std::optional<DbRows> query(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and answers the key that the database gave the new row in keyColumn.
    std::optional<qint64> insertReturningKey(const QString &insertSql, const QVariantList &params,
                                             const QString &keyColumn);

    // The failure of the last call; kind None after a success.
    const DbError &lastError() const { return m_error; }

    // For query models bound to grids; they must go before this object does.
    QSqlDatabase connection() const;

private:
    bool openDesktopFile(QSqlDatabase &db);
    bool openServer(QSqlDatabase &db, int timeoutSeconds);
    bool fail(DbErrorKind kind, const QString &text);
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &params);

    QString m_name;
    ConnectString m_where;
    DbError m_error;
};

// The server name that means "the server on this machine": libpq's default host.
inline const QString kLocalServerName = QStringLiteral("(Local)");
// The server's own maintenance database, for listing and creating databases.
inline const QString kServerMaintenanceDatabase = QStringLiteral("postgres");

// Server catalogue, read on a connection to any database of the server (normally the maintenance one).
// Project databases: neither templates nor the server's own databases. Logins: roles that may log in.
std::optional<QStringList> serverDatabaseNames(Database &server);
std::optional<QStringList> serverLoginNames(Database &server);

} // namespace terravol
