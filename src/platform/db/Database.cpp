#include "platform/db/Database.h"

#include <QFileInfo>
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

// PostgreSQL reports SQLSTATE codes; SQLite reports one code for every constraint and names the kind in
// its message.
DbErrorKind kindOf(const QSqlError &error, bool server)
{
    const QString code = error.nativeErrorCode();
    if (server) {
        if (code == QLatin1String("23503"))
            return DbErrorKind::ForeignKey;
        if (code == QLatin1String("23505"))
            return DbErrorKind::UniqueIndex;
        return DbErrorKind::Other;
    }
    const QString text = error.databaseText();
    if (text.startsWith(QLatin1String("FOREIGN KEY constraint failed")))
        return DbErrorKind::ForeignKey;
    if (text.startsWith(QLatin1String("UNIQUE constraint failed")))
        return DbErrorKind::UniqueIndex;
    return DbErrorKind::Other;
}

// The shortest connect time-out that libpq accepts.
constexpr int kShortestServerTimeout = 2;
// Where no time-out is asked for: libpq alone waits until the network gives up, minutes on end with the
// window frozen, when a server does not answer.
constexpr int kDefaultServerTimeout = 15;

} // namespace

Database::Database() : m_name(uniqueConnectionName()) {}

Database::~Database()
{
    close();
}

void Database::close()
{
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
    return true;
}

bool Database::run(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    m_error = {};
    if (!isOpen())
        return fail(DbErrorKind::CannotConnect, QStringLiteral("The database is not open"));
    bool ok = false;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant &value : params)
            q.addBindValue(value);
        ok = q.exec();
    }
    if (!ok)
        return fail(kindOf(q.lastError(), isServer()), q.lastError().text());
    return true;
}

bool Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(connection());
    return run(q, sql, params);
}

std::optional<DbRows> Database::query(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (!run(q, sql, params))
        return std::nullopt;
    DbRows rows;
    while (q.next())
        rows.append(q.record());
    if (q.lastError().isValid()) {
        fail(kindOf(q.lastError(), isServer()), q.lastError().text());
        return std::nullopt;
    }
    return rows;
}

std::optional<qint64> Database::insertReturningKey(const QString &insertSql, const QVariantList &params,
                                                   const QString &keyColumn)
{
    // The server's driver does not report identity values as the last insert id.
    if (isServer()) {
        const std::optional<DbRows> rows = query(insertSql + QStringLiteral(" RETURNING ") + keyColumn, params);
        if (!rows || rows->isEmpty())
            return std::nullopt;
        return rows->first().value(0).toLongLong();
    }
    QSqlQuery q(connection());
    if (!run(q, insertSql, params))
        return std::nullopt;
    return q.lastInsertId().toLongLong();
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
    return firstColumn(server, QStringLiteral(
        "SELECT datname FROM pg_database WHERE NOT datistemplate AND datname NOT IN "
        "('postgres', 'master', 'model', 'msdb', 'Northwind', 'pubs', 'tempdb') ORDER BY oid"));
}

std::optional<QStringList> serverLoginNames(Database &server)
{
    return firstColumn(server, QStringLiteral("SELECT rolname FROM pg_roles WHERE rolcanlogin ORDER BY oid"));
}

} // namespace terravol
