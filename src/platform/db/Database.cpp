#include "platform/db/Database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>

namespace terravol {

namespace {

QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("terravol-db-%1").arg(++counter);
}

DbErrorKind kindOf(const QSqlError &error, bool server)
{
    return Database::errorKind(error.nativeErrorCode(), error.databaseText(), server);
}

// Kept statements are the program's own constant texts, so the cache stays small; the bound only guards
// against a caller that builds texts from varying parts.
constexpr qsizetype kMostKeptStatements = 256;

QString savepointName(size_t level)
{
    return QStringLiteral("terravol_level_%1").arg(level);
}

// The shortest connect time-out that libpq accepts.
constexpr int kShortestServerTimeout = 2;
// Where no time-out is asked for: libpq alone waits until the network gives up, minutes on end with the
// window frozen, when a server does not answer.
constexpr int kDefaultServerTimeout = 15;

} // namespace

// PostgreSQL reports SQLSTATE codes; SQLite reports one code for every constraint and names the kind in
// its message.
DbErrorKind Database::errorKind(const QString &nativeCode, const QString &databaseText, bool server)
{
    if (server) {
        if (nativeCode == QLatin1String("23503"))
            return DbErrorKind::ForeignKey;
        if (nativeCode == QLatin1String("23505"))
            return DbErrorKind::UniqueIndex;
        return DbErrorKind::Other;
    }
    if (databaseText.startsWith(QLatin1String("FOREIGN KEY constraint failed")))
        return DbErrorKind::ForeignKey;
    if (databaseText.startsWith(QLatin1String("UNIQUE constraint failed")))
        return DbErrorKind::UniqueIndex;
    return DbErrorKind::Other;
}

Database::Database() : m_name(uniqueConnectionName()) {}

Database::~Database()
{
    close();
}

void Database::close()
{
    m_statements.clear();
    m_unprepared = QSqlQuery();
    m_transactionFailures.clear();
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Database::fail(DbErrorKind kind, const QString &text)
{
    m_error = {kind, text};
    return false;
}

bool Database::open(const ConnectString &where, int timeoutSeconds)
{
    close();
    m_where = where;
    m_error = {};
    switch (where.kind) {
    case ConnectString::Kind::DesktopFile: {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        return openDesktopFile(db);
    }
    case ConnectString::Kind::Server: {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        return openServer(db, timeoutSeconds);
    }
    case ConnectString::Kind::None: break;
    }
    return fail(DbErrorKind::CannotConnect, QStringLiteral("No database chosen"));
}

bool Database::openDesktopFile(QSqlDatabase &db)
{
    const QFileInfo file(m_where.filePath);
    if (m_where.filePath.isEmpty() || file.isDir())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("Not a database file: %1").arg(m_where.filePath));

    // mode=rw: a missing file is a failed open, never a new empty database.
    QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open())
        return fail(DbErrorKind::CannotConnect, db.lastError().text());

    // Only settings of this connection, and a read that shows whether the file is a database at all: a file
    // that turns out not to be a project database is left exactly as it was. The journal mode is kept in the
    // file itself, so it is set where a project file is made.
    for (const char *statement :
         {"PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL", "SELECT COUNT(*) FROM sqlite_master"}) {
        if (!exec(QString::fromLatin1(statement))) {
            db.close();
            return fail(DbErrorKind::CannotConnect, m_error.text);
        }
    }
    return true;
}

bool Database::openServer(QSqlDatabase &db, int timeoutSeconds)
{
    // Server names, "(Local)" among them, are typed in any letter case.
    if (m_where.server.compare(kLocalServerName, Qt::CaseInsensitive) != 0)
        db.setHostName(m_where.server);
    db.setUserName(m_where.login);
    db.setPassword(m_where.password);
    db.setDatabaseName(m_where.database);
    const int timeout = timeoutSeconds > 0 ? std::max(timeoutSeconds, kShortestServerTimeout) : kDefaultServerTimeout;
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(timeout));
    if (!db.open())
        return fail(DbErrorKind::CannotConnect, db.lastError().text());
    // Qt hands a date and time to the server as a UTC instant, which the server turns into its session's
    // wall time: with the session in this machine's zone, a time of day (a line's midnight) is stored as
    // it was typed, whatever zone the server runs in. A zone the server does not know leaves its own.
    // Zone names are letters, digits and "/_+-": one that is not is left out rather than quoted into the text.
    static const QRegularExpression zoneName(QStringLiteral("^[A-Za-z0-9/_+-]+$"));
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (zoneName.match(zone).hasMatch())
        exec(QStringLiteral("SET TIME ZONE '%1'").arg(zone));
    m_error = {};
    return true;
}

bool Database::failStatement(const QSqlError &error)
{
    noteFailure({kindOf(error, isServer()), error.text()});
    return false;
}

void Database::noteFailure(const DbError &error)
{
    m_error = error;
    if (!m_transactionFailures.empty() && !m_transactionFailures.back().isError())
        m_transactionFailures.back() = error;
}

QSqlQuery *Database::preparedStatement(const QString &sql)
{
    auto kept = m_statements.find(sql);
    if (kept != m_statements.end())
        return &kept.value();
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        failStatement(q.lastError());
        return nullptr;
    }
    if (m_statements.size() >= kMostKeptStatements)
        m_statements.clear();
    return &m_statements.insert(sql, q).value();
}

bool Database::run(const QString &sql, const QVariantList &params, QSqlQuery *&q)
{
    m_error = {};
    if (!isOpen())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("The database is not open"));
    // Statements without values include those a server cannot prepare (CREATE, ALTER ...); they run as
    // they are.
    if (params.isEmpty()) {
        m_unprepared = QSqlQuery(connection());
        m_unprepared.setForwardOnly(true);
        q = &m_unprepared;
        return q->exec(sql) || failStatement(q->lastError());
    }
    q = preparedStatement(sql);
    if (!q)
        return false;
    for (qsizetype i = 0; i < params.size(); ++i)
        q->bindValue(int(i), params.at(i));
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        q->finish();
        return failStatement(error);
    }
    return true;
}

bool Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery *q = nullptr;
    const bool ok = run(sql, params, q);
    if (q)
        q->finish();
    return ok;
}

std::optional<DbRows> Database::query(const QString &sql, const QVariantList &params, QSqlRecord *columns)
{
    DbRows rows;
    if (!forEachRow(sql, params, [&](const QSqlQuery &row) { rows.append(row.record()); }, columns))
        return std::nullopt;
    return rows;
}

std::optional<QList<QVariantList>> Database::queryValues(const QString &sql, const QVariantList &params,
                                                         QSqlRecord *columns)
{
    QSqlRecord layout;
    QList<QVariantList> rows;
    const bool read = forEachRow(
        sql, params,
        [&](const QSqlQuery &row) {
            QVariantList values;
            values.reserve(layout.count());
            for (int i = 0; i < layout.count(); ++i)
                values.append(row.value(i));
            rows.append(std::move(values));
        },
        &layout);
    if (columns)
        *columns = layout;
    if (!read)
        return std::nullopt;
    return rows;
}

bool Database::forEachRow(const QString &sql, const QVariantList &params,
                          const std::function<void(const QSqlQuery &)> &take, QSqlRecord *columns)
{
    QSqlQuery *q = nullptr;
    if (!run(sql, params, q))
        return false;
    if (columns)
        *columns = q->record();
    while (q->next())
        take(*q);
    const QSqlError error = q->lastError();
    // A statement left open keeps the desktop file's read snapshot and blocks the next commit.
    q->finish();
    return !error.isValid() || failStatement(error);
}

std::optional<qint64> Database::insertReturningKey(const QString &insertSql, const QVariantList &params,
                                                   const QString &keyColumn)
{
    // The server's driver does not report identity values as the last insert id.
    if (isServer()) {
        const std::optional<DbRows> rows = query(insertSql + QStringLiteral(" RETURNING ") + keyColumn, params);
        if (!rows)
            return std::nullopt;
        if (rows->isEmpty()) {
            fail(DbErrorKind::Other, QStringLiteral("The insertion gave no key"));
            return std::nullopt;
        }
        return rows->first().value(0).toLongLong();
    }
    QSqlQuery *q = nullptr;
    const bool ok = run(insertSql, params, q);
    const qint64 key = ok ? q->lastInsertId().toLongLong() : 0;
    if (q)
        q->finish();
    if (!ok)
        return std::nullopt;
    return key;
}

bool Database::beginTransaction()
{
    m_error = {};
    if (!isOpen())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("The database is not open"));
    const bool begun = m_transactionFailures.empty()
                           ? connection().transaction()
                           : exec(QStringLiteral("SAVEPOINT ") + savepointName(m_transactionFailures.size()));
    if (!begun) {
        if (!m_error.isError())
            fail(DbErrorKind::Other, connection().lastError().text());
        return false;
    }
    m_transactionFailures.emplace_back();
    return true;
}

bool Database::commitTransaction()
{
    if (m_transactionFailures.empty())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("The connection closed before the commit"));
    const DbError failure = m_transactionFailures.back();
    if (failure.isError()) {
        rollbackTransaction();
        m_error = failure;
        return false;
    }
    m_error = {};
    const size_t level = m_transactionFailures.size() - 1;
    const bool committed =
        level == 0 ? connection().commit() : exec(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(level));
    if (!committed) {
        const DbError refusal =
            m_error.isError() ? m_error : DbError{DbErrorKind::Other, connection().lastError().text()};
        rollbackTransaction();
        m_error = refusal;
        return false;
    }
    m_transactionFailures.pop_back();
    return true;
}

// Keeps lastError: a caller reads why the work failed after the rollback that followed.
void Database::rollbackTransaction()
{
    if (m_transactionFailures.empty())
        return; // the connection closed, and its transaction with it
    const DbError kept = m_error;
    const size_t level = m_transactionFailures.size() - 1;
    if (level == 0) {
        connection().rollback();
    } else {
        const QString savepoint = savepointName(level);
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    }
    m_transactionFailures.pop_back();
    m_error = kept;
}

Transaction::Transaction(Database &db) : m_db(db), m_active(db.beginTransaction()) {}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commitTransaction();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollbackTransaction();
}

namespace {

std::optional<QStringList> firstColumn(Database &db, const QString &sql)
{
    const std::optional<DbRows> rows = db.query(sql);
    if (!rows)
        return std::nullopt;
    QStringList names;
    for (const QSqlRecord &row : *rows)
        names.append(row.value(0).toString());
    return names;
}

} // namespace

std::optional<QStringList> serverDatabaseNames(Database &server)
{
    // Besides the server's maintenance database, names that are never taken for project databases.
    return firstColumn(
        server, QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND datname NOT IN "
                               "('postgres', 'master', 'model', 'msdb', 'Northwind', 'pubs', 'tempdb') ORDER BY oid"));
}

std::optional<QStringList> serverLoginNames(Database &server)
{
    return firstColumn(server, QStringLiteral("SELECT rolname FROM pg_roles WHERE rolcanlogin ORDER BY oid"));
}

} // namespace terravol
