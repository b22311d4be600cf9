/*
 * Writes many rows into one table through the native SQLite or PostgreSQL handle of a database
 * connection. BulkInsert picks a writer for the engine at first use and hands it the rows: on the
 * file a row is executed at once, on the server rows gather as COPY text and are sent when a batch
 * is full. The caller has to end with finish, because the destructor sends nothing and gathered
 * rows would be lost.
 */
#include "platform/db/BulkInsert.h"

#include <QDate>
#include <QDateTime>

#include "platform/db/NativeHandles.h"
#include "platform/db/ValueKinds.h"

namespace terravol {

namespace {

// Dates and times as the drivers write a bound one.
QString dateText(const QVariant &value)
{
    // A QDate gives "2024-03-05", a QDateTime in local time "2024-03-05T08:30:00.000".
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(Qt::ISODateWithMs)
                                                  : value.toDate().toString(Qt::ISODate);
}

bool isDate(const QVariant &value)
{
    return value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
}

} // namespace

// Writes rows at once, or gathers them and says when it holds a batch's worth.
class BulkInsert::Writer
{
public:
    virtual ~Writer() = default;
    // A writer that gathers rows sets batchFull instead of sending by itself, so that BulkInsert
    // can write the parent's rows first.
    virtual DbError add(const QVariantList &row, bool &batchFull) = 0;
    virtual DbError finish() = 0;
};

namespace {

// The desktop file: each row is written at once through a statement prepared once.
class FileWriter : public BulkInsert::Writer
{
public:
    FileWriter(sqlite3 *handle, const QString &table, const QStringList &columns) : m_handle(handle)
    {
        // Table T with columns A and B gives "INSERT INTO T (A, B) VALUES (?, ?)". The names
        // become part of the statement, the values are bound later.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // A constructor can't answer an error, so a refused statement is kept in m_refusal and
        // answered by add and finish. The statement is then null, which sqlite3_finalize accepts.
        if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK)
            m_refusal = native::fileRefusal(m_handle);
    }
    ~FileWriter() override { sqlite3_finalize(m_statement); }

    DbError add(const QVariantList &row, bool &) override
    {
        if (m_refusal.isError())
            return m_refusal;
        // SQLite numbers its parameters from 1, the row from 0.
        for (int i = 0; i < row.size(); ++i)
            bind(i + 1, row.at(i));
        const int stepped = sqlite3_step(m_statement);
        // The error is read before the calls below can replace it on the handle. The reset lets
        // the statement run again, and the bindings are cleared separately because a reset keeps
        // them.
        const DbError error = stepped == SQLITE_DONE ? DbError{} : native::fileRefusal(m_handle);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return error;
    }
    DbError finish() override { return m_refusal; }

private:
    void bind(int index, const QVariant &value)
    {
        if (value.isNull()) {
            sqlite3_bind_null(m_statement, index);
        } else if (isWholeNumber(value.metaType())) {
            sqlite3_bind_int64(m_statement, index, value.toLongLong());
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            sqlite3_bind_double(m_statement, index, value.toDouble());
        } else {
            const QByteArray text = (isDate(value) ? dateText(value) : value.toString()).toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, since text is gone before the
            // statement is stepped.
            sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }

    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
    DbError m_refusal;
};

// The server: rows gather in COPY's text form and go in batches.
class ServerWriter : public BulkInsert::Writer
{
public:
    ServerWriter(PGconn *handle, const QString &table, const QStringList &columns)
        : m_handle(handle),
          m_copy(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8())
    {}

    DbError add(const QVariantList &row, bool &batchFull) override
    {
        // The row 7, "a", NULL becomes 7, a tab, a, a tab, \N and a line break.
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0)
                m_batch += '\t';
            appendField(row.at(i));
        }
        m_batch += '\n';
        // Tested after a whole row, so a batch ends at a row's end and may exceed 4 << 20 =
        // 4194304 bytes by part of its last row.
        batchFull = m_batch.size() >= kBatchBytes;
        return {};
    }

    DbError finish() override
    {
        if (m_batch.isEmpty())
            return {};
        DbError error = native::serverResult(PQexec(m_handle, m_copy.constData()), PGRES_COPY_IN);
        if (!error.isError()) {
            const bool sent = PQputCopyData(m_handle, m_batch.constData(), int(m_batch.size())) == 1;
            // Ending with an error text makes the server give up the COPY, so a batch sent in part
            // is not stored.
            PQputCopyEnd(m_handle, sent ? nullptr : "the batch could not be sent");
            // A row the server refuses shows up in this result, not while sending. Draining what
            // follows frees the connection for its next command.
            error = native::serverResult(PQgetResult(m_handle), PGRES_COMMAND_OK);
            native::drainServerResults(m_handle);
        }
        // Emptied after a failure too, so the same rows are not sent twice.
        m_batch.clear();
        return error;
    }

private:
    static constexpr qsizetype kBatchBytes = 4 << 20;

    void appendField(const QVariant &value)
    {
        if (value.isNull()) {
            // COPY's mark for NULL. A text that really reads \N can't be mistaken for it, as
            // appendText doubles its backslash.
            m_batch += "\\N";
        } else if (isWholeNumber(value.metaType())) {
            m_batch += QByteArray::number(value.toLongLong());
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            // The shortest digits that read back as the same double, so 0.1 goes as "0.1".
            m_batch += QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        } else {
            appendText((isDate(value) ? dateText(value) : value.toString()).toUtf8());
        }
    }

    // COPY's text form takes a backslash, a tab or a line break in a text only escaped.
    void appendText(const QByteArray &text)
    {
        // One pass over the bytes, so a backslash added here is not escaped again. Bytes of
        // multi-byte UTF-8 characters never equal these ASCII codes.
        for (const char c : text) {
            switch (c) {
            case '\\': m_batch += "\\\\"; break;
            case '\t': m_batch += "\\t"; break;
            case '\n': m_batch += "\\n"; break;
            case '\r': m_batch += "\\r"; break;
            default: m_batch += c;
            }
        }
    }

    PGconn *m_handle;
    QByteArray m_copy;
    QByteArray m_batch;
};

// A connection that is not open refuses every row.
class ClosedWriter : public BulkInsert::Writer
{
public:
    DbError add(const QVariantList &, bool &) override { return finish(); }
    DbError finish() override { return Database::notOpen(); }
};

} // namespace

BulkInsert::BulkInsert(Database &db, const QString &table, const QStringList &columns, BulkInsert *parent)
    : m_db(db), m_table(table), m_columns(columns), m_parent(parent)
{}

BulkInsert::Writer &BulkInsert::writer()
{
    // The writer keeps the handle it was made with, so the connection must stay open until the
    // last finish.
    if (m_writer)
        return *m_writer;
    if (sqlite3 *file = native::fileHandle(m_db))
        m_writer = std::make_unique<FileWriter>(file, m_table, m_columns);
    else if (PGconn *server = native::serverHandle(m_db))
        m_writer = std::make_unique<ServerWriter>(server, m_table, m_columns);
    else
        m_writer = std::make_unique<ClosedWriter>();
    return *m_writer;
}

// Defined here because unique_ptr needs the complete Writer to delete it, and the header only
// declares it.
BulkInsert::~BulkInsert() = default;

DbError BulkInsert::add(const QVariantList &row)
{
    bool batchFull = false;
    const DbError error = writer().add(row, batchFull);
    if (error.isError())
        return m_db.noteFailure(error);
    if (batchFull)
        return finish();
    return error;
}

DbError BulkInsert::finish()
{
    // If a batch of points fills up while their lines are still queued, the lines go out first,
    // through all levels of parents. A parent's failure has already been noted by the parent, and
    // the rows here then stay unsent.
    if (m_parent) {
        if (DbError e = m_parent->finish(); e.isError())
            return e;
    }
    const DbError error = writer().finish();
    return error.isError() ? m_db.noteFailure(error) : error;
}

} // namespace terravol
