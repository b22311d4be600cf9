#include "platform/db/Database.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <atomic>

#include "platform/db/NativeHandles.h"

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

// How long another connection's lock is waited for, in milliseconds, on a desktop file as on a server.
constexpr int kLockWaitMs = 5000;

// The shortest connect time-out that libpq accepts.
constexpr int kShortestServerTimeout = 2;
// Where no time-out is asked for: libpq alone waits until the network gives up, minutes on end with the
// window frozen, when a server does not answer.
constexpr int kDefaultServerTimeout = 15;
// A host that stops answering is given up within 30 seconds, both while the connection waits for an answer
// (keepalive probes: 5 s of silence, then four probes 5 s apart) and while what it sent goes unacknowledged
// (the user time-out, 25 s): the kernel notices at its next probe or retransmission, a few seconds later at
// most. Without them the system waits a quarter of an hour or for ever. The server gives up the session of a
// client that went silent sooner, so that whatever the session held (its locks, an open transaction) is free
// again by the time the client has noticed. A lock is waited for as long as on a desktop file.
const QString kServerLinkOptions =
    QStringLiteral("keepalives=1;keepalives_idle=5;keepalives_interval=5;keepalives_count=4;tcp_user_timeout=25000;"
                   "options='-c tcp_keepalives_idle=5 -c tcp_keepalives_interval=5 -c tcp_keepalives_count=3 "
                   "-c tcp_user_timeout=20000 -c lock_timeout=%1'")
        .arg(kLockWaitMs);

// The desktop files that a connection of the program found damaged, by their absolute paths.
QSet<QString> &damagedFiles()
{
    static QSet<QString> files;
    return files;
}

QString fileKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

// PostgreSQL reports SQLSTATE codes; SQLite reports result codes (extended or not: the primary code is the
// low byte) and one code for every constraint, whose kind it names in its message.
DbErrorKind Database::errorKind(const QString &nativeCode, const QString &databaseText, bool server)
{
    if (server) {
        static const QHash<QString, DbErrorKind> kinds{
            {QStringLiteral("23503"), DbErrorKind::ForeignKey},
            {QStringLiteral("23505"), DbErrorKind::UniqueIndex},
            {QStringLiteral("25006"), DbErrorKind::ReadOnly},
            {QStringLiteral("42501"), DbErrorKind::NoRights},
            {QStringLiteral("53100"), DbErrorKind::DiskFull},
            {QStringLiteral("55P03"), DbErrorKind::Locked},
            {QStringLiteral("40P01"), DbErrorKind::Locked},
            {QStringLiteral("57P01"), DbErrorKind::ConnectionLost},
            {QStringLiteral("57P02"), DbErrorKind::ConnectionLost},
            {QStringLiteral("57P03"), DbErrorKind::ConnectionLost},
            {QStringLiteral("XX001"), DbErrorKind::Damaged},
            {QStringLiteral("XX002"), DbErrorKind::Damaged},
        };
        if (nativeCode.startsWith(QLatin1String("08")))
            return DbErrorKind::ConnectionLost;
        return kinds.value(nativeCode, DbErrorKind::Other);
    }
    switch (nativeCode.toInt() & 0xff) {
    case SQLITE_BUSY: return DbErrorKind::Locked;
    case SQLITE_READONLY: return DbErrorKind::ReadOnly;
    case SQLITE_FULL: return DbErrorKind::DiskFull;
    case SQLITE_CORRUPT: return DbErrorKind::Damaged;
    case SQLITE_NOTADB: return DbErrorKind::CannotConnect;
    default: break;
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
    m_opened = false;
    m_lost = false;
    m_writesStopped = false;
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
    m_timeoutSeconds = timeoutSeconds;
    m_error = {};
    switch (where.kind) {
    case ConnectString::Kind::DesktopFile: {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        return m_opened = openDesktopFile(db);
    }
    case ConnectString::Kind::Server: {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        return m_opened = openServer(db, timeoutSeconds);
    }
    case ConnectString::Kind::None: break;
    }
    return fail(DbErrorKind::CannotConnect, QStringLiteral("未选择数据库"));
}

bool Database::openDesktopFile(QSqlDatabase &db)
{
    const QFileInfo file(m_where.filePath);
    if (m_where.filePath.isEmpty() || file.isDir())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("不是数据库文件: %1").arg(m_where.filePath));

    // mode=rw: a missing file is a failed open, never a new empty database.
    QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs));
    if (!db.open())
        return fail(DbErrorKind::CannotConnect, db.lastError().text());

    // Only settings of this connection, and a read that shows whether the file is a database at all: a file
    // that turns out not to be a project database is left as it was, but for its journal. A file found damaged
    // is told as such.
    for (const char *statement :
         {"PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL", "SELECT COUNT(*) FROM sqlite_master"}) {
        if (!exec(QString::fromLatin1(statement))) {
            db.close();
            return fail(m_error.kind == DbErrorKind::Damaged ? DbErrorKind::Damaged : DbErrorKind::CannotConnect,
                        m_error.text);
        }
    }
    return leaveWriteAheadLog(db);
}

// Copies of the program on two computers share a file through a network folder, where a write-ahead log
// would damage it: the log's index lies in memory that only the processes of one computer share. So every
// desktop file keeps the rollback journal, whose locks the network's file protocols carry. A file made in
// the log's mode is switched by the first open that has it to itself; the engine refuses the switch at once
// while another copy holds the file open, and the file is then used as it is. A file that can take no
// writes stays as it is too.
bool Database::leaveWriteAheadLog(QSqlDatabase &db)
{
    if (!exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && m_error.kind == DbErrorKind::Damaged) {
        db.close();
        return false;
    }
    m_error = {};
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
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;").arg(timeout) + kServerLinkOptions);
    if (!db.open())
        return fail(DbErrorKind::CannotConnect, db.lastError().text());
    // The server's notices (a warning, its last words to a connection it ends) are for no one to read.
    PQsetNoticeProcessor(
        native::serverHandle(*this), [](void *, const char *) {}, nullptr);
    // Qt hands a date and time to the server as a UTC instant, which the server turns into its session's
    // wall time: with the session in this machine's zone, a time of day (a line's midnight) is stored as
    // it was typed, whatever zone the server runs in. A zone the server does not know leaves its own. The
    // zone's name is bound like any value: SET takes none.
    exec(QStringLiteral("SELECT set_config('TimeZone', ?, false)"),
         {QString::fromUtf8(QTimeZone::systemTimeZoneId())});
    m_error = {};
    return true;
}

// The desktop driver keeps no code of the engine's when a transaction cannot be begun or committed (a commit
// that finds the disk full): the engine's handle still holds it.
DbError Database::refusal(const QSqlError &error)
{
    if (!isServer() && error.nativeErrorCode().isEmpty())
        if (sqlite3 *handle = native::fileHandle(*this))
            return {native::fileRefusal(handle).kind, error.text()};
    return {kindOf(error, isServer()), error.text()};
}

bool Database::failStatement(const QSqlError &error)
{
    // Kept in lastError(); the caller learns only that the statement failed.
    [[maybe_unused]] const DbError kept = noteFailure(refusal(error));
    return false;
}

// A server says nothing of its own when the link to it went: the connection's state tells, and the driver
// takes a connection whose state is bad for a closed one. What a server said to an idle connection (that it
// is shutting down) is read without waiting.
bool Database::connectionLost()
{
    if (!m_opened || !isServer())
        return false;
    PGconn *handle = native::serverHandle(*this);
    if (handle && m_transactionFailures.empty()) {
        // The server's last words, then the end of the connection behind them.
        PQconsumeInput(handle);
        PQisBusy(handle);
        PQconsumeInput(handle);
    }
    return !handle || PQstatus(handle) == CONNECTION_BAD;
}

DbError Database::noteFailure(const DbError &failure)
{
    DbError error = failure;
    if (error.kind != DbErrorKind::ConnectionLost && connectionLost())
        error.kind = DbErrorKind::ConnectionLost;
    if (error.kind == DbErrorKind::ConnectionLost)
        m_lost = true;
    if (!isServer() && error.kind == DbErrorKind::Damaged && isOpen()) {
        damagedFiles().insert(fileKey(m_where.filePath));
        keepDamagedFileUnwritten();
    } else if (m_writesStopped && error.kind == DbErrorKind::ReadOnly) {
        error = {DbErrorKind::Damaged, QStringLiteral("已停止写入损坏的数据库文件")};
    }
    m_error = error;
    if (!m_transactionFailures.empty() && !m_transactionFailures.back().isError())
        m_transactionFailures.back() = error;
    return error;
}

// The connection refuses writes from now on; reads go on.
void Database::keepDamagedFileUnwritten()
{
    if (isServer() || m_writesStopped || !damagedFiles().contains(fileKey(m_where.filePath)))
        return;
    QSqlQuery(connection()).exec(QStringLiteral("PRAGMA query_only = ON"));
    m_writesStopped = true;
}

DbError Database::notOpen()
{
    return {DbErrorKind::CannotConnect, QStringLiteral("数据库未打开")};
}

bool Database::reopenIfLost()
{
    if (!m_lost && !connectionLost())
        return true;
    if (!m_transactionFailures.empty())
        return fail(DbErrorKind::ConnectionLost, QStringLiteral("事务进行中连接已断开"));
    // A server that is back answers at once; a host that went silent is not waited for long, so that the
    // window that met the loss is the user's again soon after telling it.
    const int timeout = m_timeoutSeconds;
    const bool reopened = open(m_where, kShortestServerTimeout);
    m_timeoutSeconds = timeout;
    if (reopened)
        return true;
    m_lost = true;
    m_error.kind = DbErrorKind::ConnectionLost;
    return false;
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
    if (!reopenIfLost())
        return false;
    if (!isOpen())
        return fail(DbErrorKind::CannotConnect, notOpen().text);
    keepDamagedFileUnwritten();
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
    if (!forEachRow(
            sql, params, [&](const QSqlQuery &row) { rows.append(row.record()); }, columns))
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
            fail(DbErrorKind::Other, QStringLiteral("插入的记录没有得到主键"));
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

bool Database::beginTransaction(bool writing)
{
    m_error = {};
    if (!reopenIfLost())
        return false;
    if (!isOpen())
        return fail(DbErrorKind::CannotConnect, notOpen().text);
    keepDamagedFileUnwritten();
    // The driver's own begin is a deferred one; its commit and rollback are the plain statements, whichever
    // way the transaction began.
    bool begun = false;
    if (!m_transactionFailures.empty())
        begun = exec(QStringLiteral("SAVEPOINT ") + savepointName(m_transactionFailures.size()));
    else if (writing && !isServer())
        begun = exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        begun = connection().transaction();
    if (!begun) {
        if (!m_error.isError())
            failStatement(connection().lastError());
        return false;
    }
    m_transactionFailures.emplace_back();
    return true;
}

bool Database::commitTransaction()
{
    if (m_transactionFailures.empty())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("提交前连接已关闭"));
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
        const DbError refused = m_error.isError() ? m_error : noteFailure(refusal(connection().lastError()));
        rollbackTransaction();
        m_error = refused;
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

Transaction::Transaction(Database &db, Kind kind) : m_db(db), m_active(db.beginTransaction(kind == Kind::Writing)) {}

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
