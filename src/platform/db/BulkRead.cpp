/*
 * Reads rows through the native SQLite or PostgreSQL handle of a database connection and passes
 * them one at a time to a visitor. readRows takes whole columns of a table, converted to the kinds
 * the caller names, and uses COPY on the server. readSelect runs a statement with bound values and
 * passes a view of the engine's own row, whose values are converted when asked for. Both first
 * reopen a lost connection, and on the server both read a started result to its end, so that the
 * connection can take the next command.
 */
#include "platform/db/BulkRead.h"

#include <QDateTime>
#include <QStringList>
#include <charconv>
#include <vector>

#include "platform/db/NativeHandles.h"
#include "platform/db/ValueKinds.h"

namespace terravol {

namespace {

// Dates are stored as ISO texts in the file ("2024-03-05", "2024-03-05T08:30:00.000", a blank in place of
// the "T", a "Z" at the end), and the server hands them over in one of these forms. Day and time are read
// apart, so that no local time zone can move either.
QDateTime storedDateTime(QStringView text)
{
    // "2024-03-05 08:30:00.000Z" splits into the first 10 characters as the day and, from position
    // 11 and without the Z, 08:30 as the time. A text of 10 characters is midnight of that day.
    // Anything unreadable gives an invalid QDateTime.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid())
        return {};
    if (text.size() == 10)
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    // Position 10 exists here: a shorter text has no valid day, and one of exactly 10 characters
    // has returned above.
    if (text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char(' '))
        return {};
    QStringView clock = text.sliced(11);
    if (clock.endsWith(QLatin1Char('Z')))
        clock.chop(1);
    const QTime time = QTime::fromString(clock.toString(), Qt::ISODateWithMs);
    return time.isValid() ? QDateTime(day, time, Qt::UTC) : QDateTime();
}

QString selectList(const QList<ReadColumn> &columns, bool server)
{
    // The names keep the order of columns, because the readers match fields to kinds by position.
    QStringList names;
    for (const ReadColumn &column : columns) {
        // The server's own date style could put the day first; this form is the same everywhere.
        if (server && column.kind == ValueKind::DateTime)
            names << QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')").arg(column.name);
        else
            names << column.name;
    }
    return names.join(QStringLiteral(", "));
}

QVariant fileValue(sqlite3_stmt *statement, int index, ValueKind kind)
{
    // Asked before any conversion, since SQLite would hand over a NULL as 0 or as a null pointer.
    if (sqlite3_column_type(statement, index) == SQLITE_NULL)
        return {};
    switch (kind) {
    case ValueKind::Integer: return qint64(sqlite3_column_int64(statement, index));
    case ValueKind::Real: return sqlite3_column_double(statement, index);
    case ValueKind::Text:
    case ValueKind::DateTime: {
        // The text is fetched before its length, because fetching may convert the stored value and
        // the length has to be that of the UTF-8 form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        const QString value = QString::fromUtf8(text, sqlite3_column_bytes(statement, index));
        return kind == ValueKind::Text ? QVariant(value) : QVariant(storedDateTime(value));
    }
    }
    return {};
}

// Answers the first failure, whether the visitor's or the engine's. readFailure is set for the
// engine's alone, which lets readRows tell the two apart.
DbError readFile(sqlite3 *handle, const QString &sql, const QList<ReadColumn> &columns, const RowVisitor &visit,
                 DbError &readFailure)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        readFailure = native::fileRefusal(handle);
        return readFailure;
    }
    // One list is filled anew for every row, so a visitor has to copy what it wants to keep.
    QVariantList row(columns.size());
    int stepped;
    DbError failure;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < columns.size(); ++i)
            row[i] = fileValue(statement, i, columns.at(i).kind);
        if ((failure = visit(row)).isError())
            break;
    }
    // After a visitor's failure stepped is still SQLITE_ROW, which is no error of the file, so it
    // is judged only when the visitor was content. The message is read before the statement is
    // finalized.
    if (!failure.isError() && stepped != SQLITE_DONE)
        failure = readFailure = native::fileRefusal(handle);
    sqlite3_finalize(statement);
    return failure;
}

// One field of COPY's text form, its escapes undone.
QByteArray unescaped(QByteArrayView field)
{
    if (!field.contains('\\'))
        return field.toByteArray();
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        char c = field[i];
        // A backslash is taken together with the character after it. The four characters a, \, \,
        // n therefore give a, \, n and not a line break, since the second backslash is used up by
        // the first. A lone backslash at the end stays as it is.
        if (c == '\\' && i + 1 < field.size()) {
            switch (field[++i]) {
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'v': c = '\v'; break;
            default: c = field[i];
            }
        }
        text += c;
    }
    return text;
}

QVariant serverValue(QByteArrayView field, ValueKind kind)
{
    // Compared before the escapes are undone: a text that really reads \N arrives with its
    // backslash doubled and is not taken for NULL.
    if (field == "\\N")
        return {};
    switch (kind) {
    case ValueKind::Integer: return field.toLongLong();
    case ValueKind::Real: return field.toDouble();
    case ValueKind::Text: return QString::fromUtf8(unescaped(field));
    case ValueKind::DateTime: return storedDateTime(QString::fromUtf8(field));
    }
    return {};
}

DbError readServer(PGconn *handle, const QString &sql, const QList<ReadColumn> &columns, const RowVisitor &visit,
                   DbError &readFailure)
{
    // For a COPY that started, PQexec returns at once with PGRES_COPY_OUT, and the rows are then
    // fetched one by one.
    readFailure = native::serverResult(PQexec(handle, sql.toUtf8().constData()), PGRES_COPY_OUT);
    if (readFailure.isError()) {
        native::drainServerResults(handle);
        return readFailure;
    }
    QVariantList row(columns.size());
    DbError failure;
    char *buffer = nullptr;
    int length;
    // Once visit has failed the rest of the rows are still taken off the connection, so that it is free again.
    while ((length = PQgetCopyData(handle, &buffer, 0)) > 0) {
        if (!failure.isError()) {
            QByteArrayView line(buffer, length);
            // Each buffer holds one row with its line break.
            if (line.endsWith('\n'))
                line.chop(1);
            qsizetype start = 0;
            for (int i = 0; i < columns.size(); ++i) {
                // A tab within a text arrives escaped, so a bare tab always parts two fields. In
                // 7, tab, \N, tab, x the fields span 0 to 1, 2 to 4 and 5 to 6; the last finds no
                // tab and ends with the line.
                qsizetype end = line.indexOf('\t', start);
                if (end < 0)
                    end = line.size();
                row[i] = serverValue(line.sliced(start, end - start), columns.at(i).kind);
                start = end + 1;
            }
            failure = visit(row);
        }
        PQfreemem(buffer);
    }
    // The loop also ends when the transfer breaks off, so the command's final result decides
    // whether the rows were complete.
    readFailure = native::serverResult(PQgetResult(handle), PGRES_COMMAND_OK);
    native::drainServerResults(handle);
    // The visitor's failure goes before the read's, which readRows still gets through readFailure.
    return failure.isError() ? failure : readFailure;
}

// A number in the server's text form.
template<class Number> Number numberOf(std::string_view text)
{
    // Text that is empty, unreadable or out of range leaves the 0. SQL NULL has an empty text and
    // so reads as 0, as SQLite gives it. from_chars ignores the locale, so the decimal sign is a
    // point.
    Number number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// The statement's "?" placeholders numbered as the server takes them: $1, $2 ...
QByteArray serverPlaceholders(const QString &sql)
{
    // "A = ? AND B = ?" becomes "A = $1 AND B = $2". Every question mark is replaced, even within
    // quotes, so a statement may hold them as placeholders only.
    QByteArray numbered;
    numbered.reserve(sql.size() + 16);
    int next = 0;
    for (const char c : sql.toUtf8()) {
        if (c == '?')
            numbered += '$' + QByteArray::number(++next);
        else
            numbered += c;
    }
    return numbered;
}

// A bound value in the server's text form (a NULL goes as no text at all).
QByteArray serverParameter(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (isWholeNumber(value.metaType()))
        return QByteArray::number(value.toLongLong());
    if (value.typeId() == QMetaType::Double) {
        // 32 characters are enough for the shortest form of any double, which needs at most 24.
        // to_chars writes no closing zero, so the length comes from the pointer it returns.
        char buffer[32];
        const double number = value.toDouble();
        return QByteArray(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr - buffer);
    }
    return value.toString().toUtf8();
}

bool bindFileValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    if (isWholeNumber(value.metaType()))
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    if (value.typeId() == QMetaType::Double)
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    const QByteArray text = value.toString().toUtf8();
    return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

} // namespace

// Runs a statement and passes each row as a NativeRow that looks straight into the engine's
// current row. Its values can be read only during the call of take.
class NativeReader
{
public:
    static DbError readFile(sqlite3 *handle, const QString &sql, const QVariantList &values,
                            const NativeRowVisitor &take)
    {
        NativeRow row;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &row.m_file, nullptr) != SQLITE_OK)
            return native::fileRefusal(handle);
        bool bound = true;
        for (int i = 0; i < values.size() && bound; ++i)
            bound = bindFileValue(row.m_file, i + 1, values.at(i));
        // Starts as an error, so that a value that could not be bound, such as one more value than
        // the statement has placeholders, is answered as a refusal without running the statement.
        int stepped = SQLITE_ERROR;
        if (bound)
            while ((stepped = sqlite3_step(row.m_file)) == SQLITE_ROW)
                take(row);
        // The refusal is taken from the handle before the statement is finalized.
        const DbError failure = stepped == SQLITE_DONE ? DbError{} : native::fileRefusal(handle);
        sqlite3_finalize(row.m_file);
        return failure;
    }

    static DbError readServer(PGconn *handle, const QString &sql, const QVariantList &values,
                              const NativeRowVisitor &take)
    {
        // texts owns the bytes that parameters points to and has to live until the statement is
        // sent. A NULL goes as a null pointer, an empty text as a pointer to an empty string.
        std::vector<QByteArray> texts;
        std::vector<const char *> parameters;
        texts.reserve(values.size());
        for (const QVariant &value : values) {
            texts.push_back(serverParameter(value));
            parameters.push_back(value.isNull() ? nullptr : texts.back().constData());
        }
        // The driver leaves the end of its last result on the connection, as it was read whole: taken off
        // here, as PQexec would, so that the connection takes the next command.
        native::drainServerResults(handle);
        if (!PQsendQueryParams(handle, serverPlaceholders(sql).constData(), int(parameters.size()), nullptr,
                               parameters.data(), nullptr, nullptr, 0)) {
            // A statement that could not be sent has no result to examine, so the message comes
            // from the connection.
            const QString text = QString::fromUtf8(PQerrorMessage(handle)).trimmed();
            return {Database::errorKind(QString(), text, true), text};
        }
        // Row by row, so that a million points are never one result in memory.
        PQsetSingleRowMode(handle);
        NativeRow row;
        DbError failure;
        // PQgetResult has to be called until it gives null; before that the connection takes no
        // new command. An error can follow rows already passed to take, so the caller must not
        // treat those as complete until the answer is known.
        while ((row.m_server = PQgetResult(handle))) {
            if (PQresultStatus(row.m_server) == PGRES_SINGLE_TUPLE) {
                take(row);
                PQclear(row.m_server);
            } else if (const DbError end = native::serverResult(row.m_server, PGRES_TUPLES_OK); !failure.isError()) {
                // The first failure is kept while the remaining results are read.
                failure = end;
            }
        }
        return failure;
    }
};

bool NativeValue::isNull() const
{
    // A set m_file marks a row of the desktop file. Otherwise the row is a server result that
    // holds a single row, hence the row number 0 here and in serverText.
    if (m_row.m_file)
        return sqlite3_column_type(m_row.m_file, m_column) == SQLITE_NULL;
    return PQgetisnull(m_row.m_server, 0, m_column);
}

std::string_view NativeValue::serverText() const
{
    // The view points into the server's result, which is cleared once take returns.
    return {PQgetvalue(m_row.m_server, 0, m_column), std::size_t(PQgetlength(m_row.m_server, 0, m_column))};
}

qint64 NativeValue::toLongLong() const
{
    return m_row.m_file ? sqlite3_column_int64(m_row.m_file, m_column) : numberOf<qint64>(serverText());
}

double NativeValue::toDouble() const
{
    return m_row.m_file ? sqlite3_column_double(m_row.m_file, m_column) : numberOf<double>(serverText());
}

std::optional<double> NativeValue::toOptionalDouble() const
{
    return isNull() ? std::nullopt : std::optional<double>(toDouble());
}

QString NativeValue::toString() const
{
    if (m_row.m_file)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_row.m_file, m_column)),
                                 sqlite3_column_bytes(m_row.m_file, m_column));
    const std::string_view text = serverText();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QDateTime NativeValue::toDateTime() const
{
    // NULL and a text in none of the forms of storedDateTime both give an invalid QDateTime.
    return isNull() ? QDateTime() : storedDateTime(toString());
}

DbError readSelect(Database &db, const QString &sql, const QVariantList &values, const NativeRowVisitor &take)
{
    // Done before the handles are fetched below, so that they belong to the connection as
    // reopened.
    if (!db.reopenIfLost())
        return db.lastError();
    DbError failure;
    if (sqlite3 *file = native::fileHandle(db))
        failure = NativeReader::readFile(file, sql, values, take);
    else if (PGconn *server = native::serverHandle(db))
        failure = NativeReader::readServer(server, sql, values, take);
    else
        failure = Database::notOpen();
    return failure.isError() ? db.noteFailure(failure) : failure;
}

DbError readRows(Database &db, const QString &table, const QList<ReadColumn> &columns, const QString &orderBy,
                 const RowVisitor &visit)
{
    // Columns ID and NAME of table T ordered by ID give "SELECT ID, NAME FROM T ORDER BY ID". On
    // the server this is wrapped as "COPY (...) TO STDOUT".
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(selectList(columns, db.isServer()), table, orderBy);
    if (!db.reopenIfLost())
        return db.lastError();
    // failure is what the caller gets, readFailure what the engine itself reported. A visitor's
    // failure fills the first alone.
    DbError readFailure;
    DbError failure;
    if (sqlite3 *file = native::fileHandle(db))
        failure = readFile(file, select, columns, visit, readFailure);
    else if (PGconn *server = native::serverHandle(db))
        failure = readServer(server, QStringLiteral("COPY (%1) TO STDOUT").arg(select), columns, visit, readFailure);
    else
        failure = readFailure = Database::notOpen();
    if (readFailure.isError()) {
        // The read's own failure is answered as noted; a visitor's was noted where it met it.
        const DbError noted = db.noteFailure(readFailure);
        // Equal kind and text mean that failure is the read's own, so its noted form is answered.
        // If a visitor failed and the read did too, the read's failure is noted but the visitor's
        // is answered.
        if (failure.kind == readFailure.kind && failure.text == readFailure.text)
            failure = noted;
    }
    return failure;
}

} // namespace terravol
