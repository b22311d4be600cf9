/*
 * Runs SQL straight on the sqlite3 or libpq handle inside an open Database, and reads and writes
 * zip files through libzip. The database functions ask for the file handle first and the server
 * handle second, then go on with that engine's own calls. Reads bind their values in fileStatement
 * or serverRows. Writes go through NativeWriter, whose add runs a row at once on the file but only
 * gathers text for the server until finish sends it. A failed check ends the process through fail,
 * so callers get no error to handle.
 */
#include "NativeLimits.h"

#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "Harness.h"
#include "platform/db/NativeHandles.h"

namespace terravol::bench {

namespace {

// The statement prepared on the file with its values bound.
sqlite3_stmt *fileStatement(sqlite3 *file, const QString &sql, const QVariantList &values)
{
    // Only numbers can be bound: a double as it is, anything else through toLongLong, which makes
    // 0 of a text that is no number. The caller finalizes the statement.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(file, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(file)));
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].typeId() == QMetaType::Double)
            sqlite3_bind_double(statement, i + 1, values[i].toDouble());
        else
            sqlite3_bind_int64(statement, i + 1, values[i].toLongLong());
    }
    return statement;
}

qint64 touchFileRows(sqlite3 *file, const QString &sql, const QVariantList &values)
{
    sqlite3_stmt *statement = fileStatement(file, sql, values);
    qint64 touched = 0;
    double sum = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The type is asked before the value is taken, since sqlite3 leaves it undefined after
            // a conversion. The continue belongs to the column loop, which is how a NULL passes by
            // the count below.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_NULL: continue;
            case SQLITE_INTEGER: sum += double(sqlite3_column_int64(statement, c)); break;
            case SQLITE_FLOAT: sum += sqlite3_column_double(statement, c); break;
            default: sum += sqlite3_column_bytes(statement, c) + *sqlite3_column_text(statement, c);
            }
            ++touched;
        }
    }
    sqlite3_finalize(statement);
    // The answer depends on sum, so the reads that feed it are not dead code to the optimiser.
    return sum == -1 ? 0 : touched;
}

// The rows of the SELECT run on the server with its values bound, as text.
PGresult *serverRows(PGconn *server, const QString &sql, const QVariantList &values)
{
    // libpq wants $1 and $2 where sqlite3 takes ?, so each pass numbers the first ? left: a = ?
    // AND b = ? becomes a = $1 AND b = $2. A ? inside a quoted literal would be numbered too.
    QByteArray numbered = sql.toUtf8();
    for (int i = 1; numbered.contains('?'); ++i)
        numbered.replace(numbered.indexOf('?'), 1, "$" + QByteArray::number(i));
    std::vector<QByteArray> texts;
    std::vector<const char *> parameters;
    for (const QVariant &value : values)
        texts.push_back(value.toString().toUtf8());
    for (const QByteArray &text : texts)
        parameters.push_back(text.constData());
    // The server infers the parameter types, none being given. The final 0 asks for results as
    // text, which the strtod and strtoll calls on them rely on.
    PGresult *result = PQexecParams(server, numbered.constData(), int(parameters.size()), nullptr, parameters.data(),
                                    nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(QString::fromUtf8(PQresultErrorMessage(result)));
    return result;
}

qint64 touchServerRows(PGconn *server, const QString &sql, const QVariantList &values)
{
    PGresult *result = serverRows(server, sql, values);
    qint64 touched = 0;
    double sum = 0;
    for (int row = 0; row < PQntuples(result); ++row)
        for (int c = 0; c < PQnfields(result); ++c)
            if (!PQgetisnull(result, row, c)) {
                // A text that is no number adds 0 but still counts as touched.
                sum += std::strtod(PQgetvalue(result, row, c), nullptr);
                ++touched;
            }
    PQclear(result);
    return sum == -1 ? 0 : touched;
}

// Reads whatever row the statement stands on, so one object serves a whole run of steps. A NULL
// comes out as 0 or as empty text.
class FileValues : public NativeValues
{
public:
    explicit FileValues(sqlite3_stmt *statement) : m_statement(statement) {}
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double number(int column) const override { return sqlite3_column_double(m_statement, column); }
    std::string_view text(int column) const override
    {
        // The text is asked before its length, because sqlite3_column_text may convert the value
        // and the count must be that of the converted bytes.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return {bytes, std::size_t(sqlite3_column_bytes(m_statement, column))};
    }

private:
    sqlite3_stmt *m_statement;
};

// Parses a cell's text on each call. libpq gives an empty string for NULL, so it reads as 0 or
// empty here as well. The result must outlive the object and its text views.
class ServerValues : public NativeValues
{
public:
    ServerValues(const PGresult *result, int row) : m_result(result), m_row(row) {}
    qint64 integer(int column) const override { return std::strtoll(value(column), nullptr, 10); }
    double number(int column) const override { return std::strtod(value(column), nullptr); }
    std::string_view text(int column) const override
    {
        return {value(column), std::size_t(PQgetlength(m_result, m_row, column))};
    }

private:
    const char *value(int column) const { return PQgetvalue(m_result, m_row, column); }

    const PGresult *m_result;
    int m_row;
};

} // namespace

qint64 touchRows(Database &db, const QString &sql, const QVariantList &values)
{
    if (sqlite3 *file = native::fileHandle(db))
        return touchFileRows(file, sql, values);
    if (PGconn *server = native::serverHandle(db))
        return touchServerRows(server, sql, values);
    fail(QStringLiteral("the database is not open"));
}

// take must not keep the row or its text views: on the file the next step invalidates them, on the
// server PQclear frees them after the last row.
void eachRow(Database &db, const QString &sql, const QVariantList &values,
             const std::function<void(const NativeValues &)> &take)
{
    if (sqlite3 *file = native::fileHandle(db)) {
        sqlite3_stmt *statement = fileStatement(file, sql, values);
        const FileValues row(statement);
        while (sqlite3_step(statement) == SQLITE_ROW)
            take(row);
        sqlite3_finalize(statement);
        return;
    }
    if (PGconn *server = native::serverHandle(db)) {
        PGresult *result = serverRows(server, sql, values);
        for (int row = 0; row < PQntuples(result); ++row)
            take(ServerValues(result, row));
        PQclear(result);
        return;
    }
    fail(QStringLiteral("the database is not open"));
}

namespace {

// A statement that returns rows would end the benchmark here, for its status is not
// PGRES_COMMAND_OK.
void execServer(PGconn *server, const char *sql)
{
    PGresult *result = PQexec(server, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        fail(QString::fromUtf8(PQresultErrorMessage(result)));
    PQclear(result);
}

void copyServer(PGconn *server, const char *copy, const std::string &rows)
{
    PGresult *started = PQexec(server, copy);
    if (PQresultStatus(started) != PGRES_COPY_IN)
        fail(QString::fromUtf8(PQresultErrorMessage(started)));
    PQclear(started);
    if (PQputCopyData(server, rows.data(), int(rows.size())) != 1 || PQputCopyEnd(server, nullptr) != 1)
        fail(QString::fromUtf8(PQerrorMessage(server)));
    // Trouble with the rows themselves, such as a duplicate key, shows up only in this result,
    // after the data has been sent.
    PGresult *ended = PQgetResult(server);
    if (PQresultStatus(ended) != PGRES_COMMAND_OK)
        fail(QString::fromUtf8(PQresultErrorMessage(ended)));
    PQclear(ended);
    // libpq takes no further command on the connection until PQgetResult has answered null.
    while (PGresult *rest = PQgetResult(server))
        PQclear(rest);
}

} // namespace

void execNative(Database &db, const char *sql)
{
    if (sqlite3 *file = native::fileHandle(db)) {
        if (sqlite3_exec(file, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(file)));
    } else if (PGconn *server = native::serverHandle(db)) {
        execServer(server, sql);
    } else {
        fail(QStringLiteral("the database is not open"));
    }
}

// For table T with columns K and A the file gets INSERT INTO T (K, A) VALUES (?,?) and the server
// COPY T (K, A) FROM STDIN. Each add must bring one value for each column.
NativeWriter NativeWriter::inserting(Database &db, const QString &table, const QStringList &columns)
{
    const QString listed = columns.join(QStringLiteral(", "));
    const QString fileSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, listed, QStringList(columns.size(), QStringLiteral("?")).join(u','));
    return NativeWriter(db, fileSql, {QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, listed)}, false);
}

// For table T, key K and columns A and B the file gets UPDATE T SET A = ?, B = ? WHERE K = ?, so
// the numbers are parameters 1 and 2 and the key is 3. The server joins T_values to T on K.
NativeWriter NativeWriter::updating(Database &db, const QString &table, const QString &keyColumn,
                                    const QStringList &numberColumns)
{
    QStringList fileSet, serverSet, scratchColumns{keyColumn + QStringLiteral(" bigint")};
    for (const QString &column : numberColumns) {
        fileSet << column + QStringLiteral(" = ?");
        serverSet << QStringLiteral("%1 = v.%1").arg(column);
        // NUMERIC, as the program sends lengths: through a double, one of 17 digits would be cut to 15 before
        // the column rounds it, and end a millimetre away from the program's now and then.
        scratchColumns << column + QStringLiteral(" numeric");
    }
    const QString scratch = table + QStringLiteral("_values");
    const QString fileSql =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, fileSet.join(QStringLiteral(", ")), keyColumn);
    // Without the caller's open transaction the CREATE would commit by itself and the table be
    // gone before the COPY. A second run for the same table in one transaction would find the
    // scratch table still there and fail.
    const QStringList serverSql{QStringLiteral("CREATE TEMP TABLE %1 (%2) ON COMMIT DROP")
                                    .arg(scratch, scratchColumns.join(QStringLiteral(", "))),
                                QStringLiteral("COPY %1 FROM STDIN").arg(scratch),
                                QStringLiteral("UPDATE %1 t SET %2 FROM %3 v WHERE t.%4 = v.%4")
                                    .arg(table, serverSet.join(QStringLiteral(", ")), scratch, keyColumn)};
    return NativeWriter(db, fileSql, serverSql, true);
}

// On a server m_fileStatement stays null, and add and finish choose their path by that. The
// Database is held by reference and must outlive the writer.
NativeWriter::NativeWriter(Database &db, const QString &fileSql, const QStringList &serverSql, bool numbersFirst)
    : m_db(db), m_serverSql(serverSql), m_numbersFirst(numbersFirst)
{
    if (sqlite3 *file = native::fileHandle(db)) {
        if (sqlite3_prepare_v2(file, fileSql.toUtf8().constData(), -1, &m_fileStatement, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(file)));
    }
}

// Leaves null in the other writer, so the statement is finalized once.
NativeWriter::NativeWriter(NativeWriter &&other) noexcept
    : m_db(other.m_db), m_fileStatement(std::exchange(other.m_fileStatement, nullptr)),
      m_serverSql(std::move(other.m_serverSql)), m_rows(std::move(other.m_rows)), m_numbersFirst(other.m_numbersFirst)
{}

// sqlite3 ignores a null statement, so this suits a server's writer and a moved-from one. Gathered
// rows are not sent here, only by finish.
NativeWriter::~NativeWriter()
{
    sqlite3_finalize(m_fileStatement);
}

// With one key and two numbers, an INSERT binds the key at 1 and the numbers at 2 and 3, an UPDATE
// the numbers at 1 and 2 and the key at 3. A row needs at least one value, for the server's path
// turns its last tab into the line end.
void NativeWriter::add(std::initializer_list<qint64> keys, std::initializer_list<double> numbers)
{
    if (m_fileStatement) {
        int index = m_numbersFirst ? int(numbers.size()) : 0;
        for (const qint64 key : keys)
            sqlite3_bind_int64(m_fileStatement, ++index, key);
        index = m_numbersFirst ? 0 : int(keys.size());
        for (const double number : numbers)
            sqlite3_bind_double(m_fileStatement, ++index, number);
        if (sqlite3_step(m_fileStatement) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(native::fileHandle(m_db))));
        // sqlite3 refuses to bind to a statement that has been stepped and not reset.
        sqlite3_reset(m_fileStatement);
        return;
    }
    // 32 bytes hold any 64-bit integer and the shortest form of any double that reads back as the
    // same value.
    char buffer[32];
    for (const qint64 key : keys) {
        m_rows.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, key).ptr);
        m_rows += '\t';
    }
    for (const double number : numbers) {
        m_rows.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
        m_rows += '\t';
    }
    // Key 7 with the numbers 1.5 and 2 ends up as 7, tab, 1.5, tab, 2, newline.
    m_rows.back() = '\n';
}

// Hands the gathered rows to the statement that starts with COPY and runs the others as they are.
// m_rows is not emptied, so a second call would send the same rows again.
void NativeWriter::finish()
{
    PGconn *server = native::serverHandle(m_db);
    if (m_fileStatement || !server)
        return;
    for (const QString &statement : m_serverSql) {
        if (statement.startsWith(QLatin1String("COPY")))
            copyServer(server, statement.toUtf8().constData(), m_rows);
        else
            execServer(server, statement.toUtf8().constData());
    }
}

ZipParts zipParts(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        fail(QStringLiteral("cannot open ") + path);
    ZipParts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file || zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
            fail(QStringLiteral("cannot read ") + path);
        zip_fclose(file);
        parts.emplace_back(stat.name, std::move(bytes));
    }
    // Nothing was changed, so the archive is dropped without a write.
    zip_discard(archive);
    return parts;
}

void writeZip(const QString &path, const ZipParts &parts, int level)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        fail(QStringLiteral("cannot write ") + path);
    for (const auto &[name, bytes] : parts) {
        // The last 0 leaves the bytes with the caller: libzip neither copies nor frees them, so
        // parts must stay untouched until zip_close, which does the deflating and writing.
        zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0
            || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) < 0)
            fail(QStringLiteral("cannot write ") + path);
    }
    if (zip_close(archive) < 0)
        fail(QStringLiteral("cannot write ") + path);
}

std::string fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    const QByteArray bytes = file.readAll();
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace terravol::bench
