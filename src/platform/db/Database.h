#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/db/ConnectString.h"

namespace terravol {

// What a caller may need to tell apart when the database says no.
enum class DbErrorKind {
    None,
    CannotConnect, // the open failed: no file, no server, wrong login or password, not a database
    ForeignKey,    // a row that other rows still reference, or a reference to a row that does not exist
    UniqueIndex,   // a unique index already holds the value
    // A write by key found its row deleted, or no longer as it was read, by another connection: no
    // statement says it, the writer counts the rows it touched.
    ChangedMeanwhile,
    Other, // anything else: missing table, null in a not-null column, number out of range ...
    // The database as a whole fails, whatever the statement: no later statement can do better.
    ReadOnly,       // a file or a server that takes no writes
    DiskFull,       // no room left where the database is kept
    Locked,         // another connection held a lock past the wait
    ConnectionLost, // the server closed the connection or stopped answering
    Damaged,        // the file's pages are not those of a sound database
    NoRights,       // the login may not read or write what the statement touches
};

struct [[nodiscard]] DbError
{
    DbErrorKind kind = DbErrorKind::None;
    QString text; // the database's own description, for the message box

    bool isError() const { return kind != DbErrorKind::None; }
    // A failure of the database as a whole rather than of the rows a statement meant.
    bool concernsWholeDatabase() const { return kind == DbErrorKind::CannotConnect || kind > DbErrorKind::Other; }
};

// Every row of a result, read at once, so the row count is known before the first row is used. A field is
// read by position or by column name (names match whatever their case).
using DbRows = QList<QSqlRecord>;

// One connection to a project database, a desktop file or a server database. Each object owns a
// connection of its own and closes it when it goes. Values are always bound ("?" placeholders, in order):
// user texts and dates never become part of a statement's text.
//
// A statement with values is prepared once per connection and kept, keyed by its text, for every later call
// with the same text: write statement texts as constants and let the values vary, never the text. Every
// result is read whole before the call returns, so a kept statement is free again at once.
//
// Inside a Transaction (below) a statement that fails dooms the transaction: its commit rolls back. That is
// what the server does anyway, and the desktop file is made to agree with it.
//
// Another connection's lock (another copy of the program on the same desktop file or server database) is
// waited for up to 5 seconds before a statement fails as Locked.
//
// A server connection that was lost (the server stopped, or its host stopped answering) is opened again by
// the next statement outside a transaction. A desktop file found damaged takes no more writes from any
// connection of the program: they fail as Damaged, reads go on.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The time-out applies to servers; <= 0 means 15 seconds, and libpq waits at least two. A desktop file
    // is never created by opening it, nor changed but for its journal: every desktop file keeps the rollback
    // journal, so that copies on two computers may share it through a network folder, and one in
    // write-ahead-log mode is switched where no other copy holds it open (else used as it is). A folder, an
    // empty path or a file that is no database fails. A server connection whose host stops answering fails as
    // ConnectionLost within 30 seconds, and a lock held by another connection for 5 seconds as Locked, as on a
    // desktop file.
    bool open(const ConnectString &where, int timeoutSeconds = 0);
    void close();
    bool isOpen() const;
    bool isServer() const { return m_where.kind == ConnectString::Kind::Server; }
    const ConnectString &where() const { return m_where; }

    bool exec(const QString &sql, const QVariantList &params = {});
    // columns, when given, receives the result's column names, also when there is no row.
    std::optional<DbRows> query(const QString &sql, const QVariantList &params = {}, QSqlRecord *columns = nullptr);
    // The same rows as bare values, by position: for reads too large to carry each row's column names.
    std::optional<QList<QVariantList>> queryValues(const QString &sql, const QVariantList &params,
                                                   QSqlRecord *columns = nullptr);
    // The rows one at a time, for reads too large to hold whole: take reads each row's values from the
    // statement by position (value(i)) and keeps what it needs. False after a failure, which may come after
    // some rows were taken. columns, when given, receives the column names before the first row.
    bool forEachRow(const QString &sql, const QVariantList &params, const std::function<void(const QSqlQuery &)> &take,
                    QSqlRecord *columns = nullptr);
    // Runs an INSERT and answers the key that the database gave the new row in keyColumn.
    std::optional<qint64> insertReturningKey(const QString &insertSql, const QVariantList &params,
                                             const QString &keyColumn);

    // The failure of the last call; kind None after a success.
    const DbError &lastError() const { return m_error; }

    // For query models bound to grids; they must go before this object does.
    QSqlDatabase connection() const;

    // For writers that talk to the engine itself on this connection (BulkInsert): a failure they met counts
    // as a failed statement, and errorKind sorts their errors as the statements' are. Answers the failure as
    // noted: one that lost the connection, or met a damaged file, is told as such.
    DbError noteFailure(const DbError &error);
    static DbErrorKind errorKind(const QString &nativeCode, const QString &databaseText, bool server);
    // What a call on a connection that is not open fails with.
    static DbError notOpen();
    // Opens a lost server connection again, unless a transaction was open on it (its work went with the
    // connection; the transaction must end first). False, with lastError, when it stays lost.
    bool reopenIfLost();

private:
    friend class Transaction;

    bool openDesktopFile(QSqlDatabase &db);
    bool leaveWriteAheadLog(QSqlDatabase &db);
    bool openServer(QSqlDatabase &db, int timeoutSeconds);
    bool connectionLost();
    // A file that any connection of the program found damaged takes no more writes from this one.
    void keepDamagedFileUnwritten();
    bool fail(DbErrorKind kind, const QString &text);
    DbError refusal(const QSqlError &error);
    bool failStatement(const QSqlError &error);
    // Runs sql; q is the statement that ran, for reading its rows. False after a failure (lastError).
    bool run(const QString &sql, const QVariantList &params, QSqlQuery *&q);
    QSqlQuery *preparedStatement(const QString &sql);

    bool beginTransaction(bool writing);
    bool commitTransaction();
    void rollbackTransaction();

    QString m_name;
    ConnectString m_where;
    int m_timeoutSeconds = 0;
    bool m_opened = false; // by the last open(), whatever became of the connection since
    bool m_lost = false;
    bool m_writesStopped = false;
    DbError m_error;
    QHash<QString, QSqlQuery> m_statements;
    QSqlQuery m_unprepared;
    // One entry per open transaction level, the outermost first: the first failure inside it, if any.
    std::vector<DbError> m_transactionFailures;
};

// A unit of work on one connection: begun by the constructor, made lasting only by commit(); every other way
// out of its scope (an early return, an exception) rolls it back. A Transaction opened while another is open
// on the same connection nests as a savepoint: rolling it back undoes only its own part, and a failure inside
// it dooms it without dooming the outer one.
//
//     Transaction work(db);
//     if (!stations.add(...) || !work.commit())
//         report(db.lastError());
//
// On a desktop file a writing transaction takes the file's one writer's place as it begins, waiting there for
// another copy's write to end: begun as a reader, it would be refused at once, without the wait, at its first
// write after another copy had written since its first read. So it holds the place while it lasts, and work
// that waits for the user is done before it begins. A reading one (Kind::Reading) sees one state of the
// database throughout. On the server it keeps no one from writing; on a desktop file another copy's commit
// waits for it to end (as a lock, 5 seconds at most), since a commit rewrites the file in place.
class Transaction
{
public:
    enum class Kind { Writing, Reading };

    explicit Transaction(Database &db, Kind kind = Kind::Writing);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False when the transaction could not be begun (lastError says why); statements then run on their own.
    bool isActive() const { return m_active; }
    // Makes the work lasting. False, with everything rolled back, when a statement inside failed or the
    // database refused the commit; lastError then holds that failure.
    bool commit();
    void rollback();

private:
    Database &m_db;
    bool m_active = false;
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
