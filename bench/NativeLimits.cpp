#include "NativeLimits.h"

#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/db/NativeHandles.h"

namespace terravol::bench {

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "limit: %s\n", qPrintable(what));
    std::exit(1);
}

// The statement prepared on the file with its values bound.
sqlite3_stmt *fileStatement(sqlite3 *file, const QString &sql, const QVariantList &values)
{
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
    return sum == -1 ? 0 : touched;
}

// The rows of the SELECT run on the server with its values bound, as text.
PGresult *serverRows(PGconn *server, const QString &sql, const QVariantList &values)
{
    QByteArray numbered = sql.toUtf8();
    for (int i = 1; numbered.contains('?'); ++i)
        numbered.replace(numbered.indexOf('?'), 1, "$" + QByteArray::number(i));
    std::vector<QByteArray> texts;
    std::vector<const char *> parameters;
    for (const QVariant &value : values)
        texts.push_back(value.toString().toUtf8());
    for (const QByteArray &text : texts)
        parameters.push_back(text.constData());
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
                sum += std::strtod(PQgetvalue(result, row, c), nullptr);
                ++touched;
            }
    PQclear(result);
    return sum == -1 ? 0 : touched;
}

class FileValues : public NativeValues
{
public:
    explicit FileValues(sqlite3_stmt *statement) : m_statement(statement) {}
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double number(int column) const override { return sqlite3_column_double(m_statement, column); }
    std::string_view text(int column) const override
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return {bytes, std::size_t(sqlite3_column_bytes(m_statement, column))};
    }

private:
    sqlite3_stmt *m_statement;
};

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
