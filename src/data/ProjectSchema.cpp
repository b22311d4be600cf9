/*
 * Builds the SQL of the project schema for PostgreSQL or SQLite out of static lists of tables,
 * foreign keys and indexes, and runs it on a Database. The create, key and index steps turn those
 * lists into statements and hand them to runUntilRefused, which stops at the first refusal. The
 * same lists drive the checks: schemaGaps compares a live catalogue with them, and
 * serverHoldsNumber looks a column's type up in them. followStoredKeys and reserveKeys find the
 * numbered keys there too, so a change to a list changes creation, checking and key handling
 * together. Tables must exist before foreign keys, indexes and seed rows are added.
 */
#include "data/ProjectSchema.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/LineTypeNames.h"
#include "platform/db/Database.h"

namespace terravol::ProjectSchema {

namespace {

// A NumberedKey is handed out by the engine when an insert leaves it out; a PlainKey has no
// generator on the server, so the insert must bring it. typeText turns each value into the
// engine's own type.
enum class Type { NumberedKey, PlainKey, Int, TinyInt, Text60, DateTime, Length, Ratio }; // Text60: kNameLength
enum class Null { Allowed, Refused, RefusedOnDesktop };

struct Column
{
    const char *name;
    Type type;
    Null null;
};

struct Table
{
    const char *name;
    QList<Column> columns;
    // True keeps the table out of the desktop file: createTables does not make it there and
    // schemaGaps does not miss it there.
    bool serverOnly = false;
};

// Tables in the order of their creation; the first column is the key.
const QList<Table> &tables()
{
    // Built once at the first call, so iterators from separate calls belong to the same list,
    // which reserveKeys relies on. Some children stand before their parents (DBHDM_LINE before
    // DBLINE_TYPE). That works because SQLite accepts a reference to a table not yet made, and the
    // server gets its foreign keys only after all the tables.
    static const QList<Table> all = {
        {"DBUSER_MANAGE",
         {{"PRO_USER_ID", Type::PlainKey, Null::Refused},
          {"PRO_USER_NAME", Type::Text60, Null::Allowed},
          {"PRO_USER_RIGHT", Type::Int, Null::Allowed}},
         true},
        {"DBCONTRACT",
         {{"CONTRACT_ID", Type::NumberedKey, Null::Refused}, {"CONTRACT_NAME", Type::Text60, Null::Refused}}},
        {"DBPROJECT",
         {{"PROJECT_ID", Type::NumberedKey, Null::Refused},
          {"CONTRACT_ID", Type::Int, Null::Refused},
          {"PROJECT_NAME", Type::Text60, Null::Refused}}},
        {"DBSTATION",
         {{"STATION_ID", Type::NumberedKey, Null::Refused},
          {"PROJECT_ID", Type::Int, Null::Refused},
          {"STATION_NAME", Type::Text60, Null::Allowed},
          {"STATION", Type::Length, Null::Allowed}}},
        {"DBBREAKSTATION",
         {{"BREAK_ID", Type::NumberedKey, Null::Refused},
          {"PROJECT_ID", Type::Int, Null::Allowed},
          {"STATION_NAME1", Type::Text60, Null::Allowed},
          {"STATION_NAME2", Type::Text60, Null::Allowed},
          {"STATION", Type::Length, Null::Allowed}}},
        {"DBHDM_LINE",
         {{"LINE_ID", Type::NumberedKey, Null::Refused},
          {"STATION_ID", Type::Int, Null::Refused},
          {"LINE_TYPE_ID", Type::Int, Null::Refused},
          {"LINE_NAME", Type::Text60, Null::Allowed},
          {"LINE_DATE", Type::DateTime, Null::Refused}}},
        {"DBLINE_TYPE",
         {{"LINE_TYPE_ID", Type::NumberedKey, Null::Refused}, {"LINE_NAME", Type::Text60, Null::Refused}}},
        {"DBPOINT_TYPE",
         {{"POINT_TYPE_ID", Type::NumberedKey, Null::Refused}, {"POINT_TYPE_NAME", Type::Text60, Null::Refused}}},
        {"DBHDM_SUBAREA",
         {{"SUBAREA_ID", Type::NumberedKey, Null::Refused},
          {"DBHDM_AREA_ID", Type::Int, Null::Refused},
          {"AREA_TYPE_ID", Type::Int, Null::Refused},
          {"AREA_RATIO", Type::Ratio, Null::Allowed},
          {"SUBAREA", Type::Length, Null::Allowed}}},
        {"DBAREA_TYPE",
         {{"AREA_TYPE_ID", Type::NumberedKey, Null::Refused},
          {"AREA_TYPE_NAME", Type::Text60, Null::Refused},
          {"FILL_CUT_ID", Type::TinyInt, Null::Refused}}},
        {"DBHDM_AREA",
         {{"DBHDM_AREA_ID", Type::NumberedKey, Null::Refused},
          {"LINE_ID", Type::Int, Null::Refused},
          {"LINE_PRE_ID", Type::Int, Null::Allowed},
          {"CUT_AREA", Type::Length, Null::Allowed},
          {"FILL_AREA", Type::Length, Null::Allowed}}},
        {"DBHDM_POINT",
         {{"DBHDM_POINT_ID", Type::NumberedKey, Null::Refused},
          {"ORDER_ID", Type::Int, Null::Refused},
          {"LINE_ID", Type::Int, Null::Refused},
          {"POINT_TYPE_ID", Type::Int, Null::Refused},
          {"DISTANCE", Type::Length, Null::RefusedOnDesktop},
          {"ELEVATION", Type::Length, Null::Allowed},
          {"DELTA", Type::Length, Null::Allowed}}},
    };
    return all;
}

// One reference from a child table to its parent. A single column name serves both sides, so a key
// whose name differs between child and parent cannot be described here.
struct ForeignKey
{
    const char *name;
    const char *table;
    const char *column;
    const char *parent;
};

// No cascades: a row that others still reference cannot be deleted.
const QList<ForeignKey> foreignKeys = {
    {"FK_DBPROJECT_REF_70_DBCONTRACT", "DBPROJECT", "CONTRACT_ID", "DBCONTRACT"},
    {"FK_DBSTATION_REF_80_DBPROJEC", "DBSTATION", "PROJECT_ID", "DBPROJECT"},
    {"FK_DBHDM_LI_REF_90_DBSTATION", "DBHDM_LINE", "STATION_ID", "DBSTATION"},
    {"FK_DBHDM_AR_REF_133_DBHDM_LIN", "DBHDM_AREA", "LINE_ID", "DBHDM_LINE"},
    {"FK_DBHDM_PO_REF_119_DBHDM_LINE", "DBHDM_POINT", "LINE_ID", "DBHDM_LINE"},
    {"FK_DBHDM_SUB_REF_157_DBHDM_AR", "DBHDM_SUBAREA", "DBHDM_AREA_ID", "DBHDM_AREA"},
    {"FK_DBHDM_SUB_REF_161_DBAREA_TYP", "DBHDM_SUBAREA", "AREA_TYPE_ID", "DBAREA_TYPE"},
    {"FK_DBBREAK_REF_170_DBPROJECT", "DBBREAKSTATION", "PROJECT_ID", "DBPROJECT"},
    {"FK_DBHDM_LINE_REF_179_DBLINE_TYPE", "DBHDM_LINE", "LINE_TYPE_ID", "DBLINE_TYPE"},
};

// An index by name, table and column list; the list goes into the SQL as written, commas included,
// and its order is the order of the index.
struct TableIndex
{
    const char *name;
    const char *table;
    const char *columns;
};

// The first three state rules of the data, such as one line of each type at a station. Both
// engines count nulls as different from each other, so rows with an empty LINE_PRE_ID do not
// collide in Area_idIdx. The last two contain the table's own key, which is unique already.
const QList<TableIndex> uniqueIndexes = {
    {"Line_idIdx", "DBHDM_LINE", "STATION_ID, LINE_TYPE_ID"},
    {"Area_idIdx", "DBHDM_AREA", "LINE_ID, LINE_PRE_ID"},
    {"SubArea_idIdx", "DBHDM_SUBAREA", "AREA_TYPE_ID, DBHDM_AREA_ID"},
    {"BreakSta_idIdx", "DBBREAKSTATION", "BREAK_ID, PROJECT_ID"},
    {"Point_idIdx", "DBHDM_POINT", "DBHDM_POINT_ID, LINE_ID"},
};

// Not part of the tables' rules, only of their speed: every window and run reads a line's points in order,
// a project's stations by chainage and an area record's sub-areas, and without these each such read walks
// the whole table (a million points on a real road).
const QList<TableIndex> lookupIndexes = {
    {"Point_lineIdx", "DBHDM_POINT", "LINE_ID, ORDER_ID"},
    {"Station_projectIdx", "DBSTATION", "PROJECT_ID, STATION"},
    {"SubArea_areaIdx", "DBHDM_SUBAREA", "DBHDM_AREA_ID"},
};

QString numericType(const NumberColumn &column)
{
    return QStringLiteral("numeric(%1,%2)").arg(column.digits).arg(column.decimals);
}

// condition names the column as %1.
QString checked(const QString &type, const Column &column, const QString &condition)
{
    // The column name is put into the condition first, then both texts into the clause, giving for
    // example "integer CHECK (ORDER_ID BETWEEN -2147483648 AND 2147483647)". A null passes a CHECK
    // in both engines, so refusing nulls is left to NOT NULL.
    return QStringLiteral("%1 CHECK (%2)").arg(type, condition.arg(QLatin1String(column.name)));
}

// Neither engine has an unsigned byte, and the file's engine holds a column to no width of its own: checks
// keep those columns to the ranges of their types, so both engines take and refuse the same values.
QString typeText(const Column &column, bool server)
{
    switch (column.type) {
    case Type::NumberedKey:
        // BY DEFAULT lets an insert bring its own key, which copied rows do; GENERATED ALWAYS
        // would refuse it. AUTOINCREMENT makes SQLite keep the table's highest key in
        // sqlite_sequence, which reserveKeys reads.
        return server ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                      : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Type::PlainKey: return QStringLiteral("integer PRIMARY KEY");
    case Type::Int:
        return server ? QStringLiteral("integer")
                      : checked(QStringLiteral("integer"), column,
                                QStringLiteral("%1 BETWEEN -2147483648 AND 2147483647"));
    case Type::TinyInt:
        return checked(server ? QStringLiteral("smallint") : QStringLiteral("tinyint"), column,
                       QStringLiteral("%1 BETWEEN 0 AND 255"));
    case Type::Text60: {
        const QString type = QStringLiteral("varchar(%1)").arg(kNameLength);
        // SQLite ignores the length in varchar(60), so the file needs the check on length() to
        // refuse the 61st character; the server's type does that by itself.
        return server ? type : checked(type, column, QStringLiteral("length(%1) <= ") + QString::number(kNameLength));
    }
    case Type::DateTime: return server ? QStringLiteral("timestamp") : QStringLiteral("DATETIME");
    // The file keeps a double with all its decimals, while the server rounds to three.
    // NumberColumn compares and tests values as the server would keep them.
    case Type::Length: return server ? numericType(kLengthColumn) : QStringLiteral("REAL");
    case Type::Ratio: return server ? numericType(kRatioColumn) : QStringLiteral("REAL");
    }
    return {};
}

bool refusesNull(const Column &column, bool server)
{
    return column.null == Null::Refused || (column.null == Null::RefusedOnDesktop && !server);
}

QString foreignKeyClause(const ForeignKey &key)
{
    return QStringLiteral("CONSTRAINT \"%1\" FOREIGN KEY (%2) REFERENCES %3 (%2)")
        .arg(QLatin1String(key.name), QLatin1String(key.column), QLatin1String(key.parent));
}

QString createTableStatement(const Table &table, bool server)
{
    QStringList parts;
    for (const Column &column : table.columns) {
        QString part = QLatin1String(column.name) + QLatin1Char(' ') + typeText(column, server);
        // Both kinds of key are left out because typeText already made them PRIMARY KEY.
        if (refusesNull(column, server) && column.type != Type::NumberedKey && column.type != Type::PlainKey)
            part += QStringLiteral(" NOT NULL");
        parts.append(part);
    }
    if (!server) {
        // Table constraints have to follow the last column, hence a second loop. DBHDM_LINE, for
        // example, gets two clauses, one for its station and one for its line type.
        for (const ForeignKey &key : foreignKeys)
            if (qstrcmp(key.table, table.name) == 0)
                parts.append(foreignKeyClause(key));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), parts.join(QStringLiteral(", ")));
}

// A step stops at the statement that the database refuses; what the step made before it stays.
DbError runUntilRefused(Database &db, const QStringList &statements)
{
    for (const QString &sql : statements)
        if (!db.exec(sql))
            return db.lastError();
    return {};
}

// Keeps the failure of the later step, or the earlier one when the later step went through.
DbError laterOf(const DbError &earlier, const DbError &later)
{
    // A step with nothing to do answers kind None, so it never hides an earlier failure.
    return later.isError() ? later : earlier;
}

} // namespace

DbError createTables(Database &db)
{
    QStringList statements;
    for (const Table &table : tables())
        if (db.isServer() || !table.serverOnly)
            statements.append(createTableStatement(table, db.isServer()));
    return runUntilRefused(db, statements);
}

// Needs every parent table in place. On tables that already hold rows the server checks those rows
// here, so a row without its parent makes this fail.
DbError addForeignKeys(Database &db)
{
    if (!db.isServer())
        return {};
    QStringList statements;
    for (const ForeignKey &key : foreignKeys)
        statements.append(QStringLiteral("ALTER TABLE %1 ADD ").arg(QLatin1String(key.table)) + foreignKeyClause(key));
    return runUntilRefused(db, statements);
}

// The names are quoted because they were created quoted: unquoted, the server would fold them to
// lower case and not find them. There is no IF EXISTS, so a key that is already gone counts as a
// refusal and ends the step.
DbError dropForeignKeys(Database &db)
{
    if (!db.isServer())
        return {};
    QStringList statements;
    for (const ForeignKey &key : foreignKeys)
        statements.append(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT \"%2\"")
                              .arg(QLatin1String(key.table), QLatin1String(key.name)));
    return runUntilRefused(db, statements);
}

// Quotes keep the mixed case of the index names on the server. The unique indexes come first, so a
// refusal among them leaves the lookup indexes unmade.
DbError createIndexes(Database &db)
{
    QStringList statements;
    for (const TableIndex &index : uniqueIndexes)
        statements.append(
            QStringLiteral("CREATE UNIQUE INDEX \"%1\" ON %2 (%3)")
                .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.columns)));
    for (const TableIndex &index : lookupIndexes)
        statements.append(
            QStringLiteral("CREATE INDEX \"%1\" ON %2 (%3)")
                .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.columns)));
    return runUntilRefused(db, statements);
}

DbError insertLineTypes(Database &db)
{
    for (const char *name : {GroundLineName, DesignLineName})
        if (!db.exec(QStringLiteral("INSERT INTO DBLINE_TYPE (LINE_NAME) VALUES (?)"), {QString::fromUtf8(name)}))
            return db.lastError();
    return {};
}

DbError create(Database &db)
{
    DbError failure = createTables(db);
    failure = laterOf(failure, addForeignKeys(db));
    failure = laterOf(failure, createIndexes(db));
    return laterOf(failure, insertLineTypes(db));
}

// Names match in any letter case. With nine whole digits in a length column, an ELEVATION of
// 1234567890 gives false and 123456789 gives true.
bool serverHoldsNumber(const QString &table, const QString &column, double value)
{
    for (const Table &t : tables()) {
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const Column &c : t.columns) {
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0)
                continue;
            if (c.type == Type::Length)
                return kLengthColumn.holds(value);
            if (c.type == Type::Ratio)
                return kRatioColumn.holds(value);
            return true;
        }
    }
    // An unknown table or column sets no limit, just as a column that is neither a length nor a
    // ratio.
    return true;
}

// Only the error state left by the query counts, so it is read straight after; the rows are
// dropped.
DbError probe(Database &db)
{
    db.query(QStringLiteral("select * from DBCONTRACT"));
    return db.lastError();
}

// Both queries give table, column and readable flag, one row per column. On the server, views and
// foreign tables count as tables, only the current schema is searched, and system and dropped
// columns are left out. For the file the flag is a constant 1, so it never reports unreadable
// parts.
DbResult<SchemaGaps> schemaGaps(Database &db)
{
    // The server's information_schema lists only what the login may use: a table it may not read would read
    // as missing.
    const DbResult<DbRows> rows =
        selectRows(db, db.isServer() ? QStringLiteral(
                           "SELECT c.relname, a.attname, has_column_privilege(c.oid, a.attnum, 'SELECT') "
                           "FROM pg_catalog.pg_class AS c "
                           "JOIN pg_catalog.pg_namespace AS n ON n.oid = c.relnamespace "
                           "JOIN pg_catalog.pg_attribute AS a ON a.attrelid = c.oid "
                           "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'f') "
                           "AND a.attnum > 0 AND NOT a.attisdropped")
                                     : QStringLiteral("SELECT m.name, c.name, 1 FROM sqlite_master AS m, "
                                                      "pragma_table_info(m.name) AS c WHERE m.type = 'table'"));
    if (!rows)
        return rows.error();
    // Each table's columns, and whether the login may read each.
    QHash<QString, QHash<QString, bool>> present;
    // PostgreSQL stores unquoted names in lower case, so both names are raised to upper case to
    // match the schema's spelling.
    for (const QSqlRecord &row : *rows)
        present[row.value(0).toString().toUpper()].insert(row.value(1).toString().toUpper(), row.value(2).toBool());
    SchemaGaps gaps;
    for (const Table &table : tables()) {
        if (table.serverOnly && !db.isServer())
            continue;
        const QString name = QLatin1String(table.name);
        const auto columns = present.constFind(name);
        // A missing table is named once, without listing its columns as missing too.
        if (columns == present.constEnd()) {
            gaps.tables.append(name);
            continue;
        }
        // Held back until it is known whether the whole table is unreadable, so that the table and
        // its columns are not both reported.
        QStringList unreadable;
        for (const Column &column : table.columns) {
            const QString columnName = name + QLatin1Char('.') + QLatin1String(column.name);
            const auto readable = columns->constFind(QLatin1String(column.name));
            if (readable == columns->constEnd())
                gaps.columns.append(columnName);
            else if (!*readable)
                unreadable.append(columnName);
        }
        // If the login may read DBCONTRACT.CONTRACT_ID but not CONTRACT_NAME, the column is named;
        // if it may read neither, nor any other column there, the table is. All columns found
        // count here, including those the schema does not know.
        if (!columns->values().contains(true))
            gaps.unreadableTables.append(name);
        else
            gaps.unreadableColumns.append(unreadable);
    }
    return gaps;
}

// The false makes setval's number the very next key: with 57 as the highest key the next is 58,
// and an empty table starts at 1. The column name is lowered because pg_get_serial_sequence takes
// it literally. Only stored rows count, so this can also move the identity back, which reserveKeys
// does not.
DbError followStoredKeys(Database &db)
{
    if (!db.isServer())
        return {};
    QStringList statements;
    for (const Table &table : tables()) {
        const Column &key = table.columns.first();
        if (key.type == Type::NumberedKey)
            statements.append(
                QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                               "COALESCE(MAX(%2), 0) + 1, false) FROM %1")
                    .arg(QString::fromLatin1(table.name).toLower(), QString::fromLatin1(key.name).toLower()));
    }
    return runUntilRefused(db, statements);
}

DbResult<qint64> reserveKeys(Database &db, const QString &table, qint64 count)
{
    // The table name must match exactly, case included, and only a name found in the schema goes
    // on into the SQL text. DBUSER_MANAGE is refused here because its key is a PlainKey.
    const auto found = std::find_if(tables().begin(), tables().end(), [&](const Table &t) {
        return table == QLatin1String(t.name) && t.columns.first().type == Type::NumberedKey;
    });
    if (found == tables().end() || count < 1)
        return DbError{DbErrorKind::Other, QString()};
    const QString key = QLatin1String(found->columns.first().name);
    // This branch only reads, so a second call before the rows are written answers the same first
    // key. Each part needs its COALESCE because SQLite's MAX of two values is null when either is
    // null. With 40 as the highest stored key and 57 in the counter, the answer is 58.
    if (!db.isServer()) {
        // The file's counter of a table (its row in sqlite_sequence) follows every key written into it.
        const DbResult<DbRows> next =
            selectRows(db,
                       QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(%1) FROM %2), 0), "
                                      "COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), 0)) + 1")
                           .arg(key, table),
                       {table});
        if (!next)
            return next.error();
        return next->first().value(0).toLongLong();
    }
    // One statement takes the next key from the identity and moves the identity past the last key reserved.
    const QString sequence = QStringLiteral("pg_get_serial_sequence('%1', '%2')").arg(table.toLower(), key.toLower());
    // Suppose the identity would give 11, the highest stored key is 20 and count is 5:
    // GREATEST(11, 21) + 5 - 1 sets and returns 25. The server's next key is then 26. A rollback
    // does not take a sequence back, so an abandoned run leaves a gap in the keys.
    const DbResult<DbRows> last = selectRows(
        db,
        QStringLiteral("SELECT setval(%1, GREATEST(nextval(%1), (SELECT COALESCE(MAX(%2), 0) + 1 FROM %3)) + ? - 1)")
            .arg(sequence, key, table),
        {count});
    if (!last)
        return last.error();
    // Back from the last reserved key to the first: 25 - 5 + 1 = 21.
    return last->first().value(0).toLongLong() - count + 1;
}

// Its failures are told by the installer's command-line tool, in English as the tool's usage line and the README.
bool createDesktopFile(const QString &path, QString *error)
{
    // NewOnly refuses an existing file in the same step that makes the new one. An empty file is an empty
    // database to the engine, so the ordinary open, which never creates, takes it from here.
    QFile file(path);
    // Returning here comes before any clean-up, so the removal at the end only meets a file that
    // this call made.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.exists() ? QStringLiteral("%1 already exists; it was left as it is").arg(path)
                               : QStringLiteral("Cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    file.close();

    Database db;
    // No transaction is opened here; a schema laid only in part is dealt with by deleting the
    // file.
    const DbError failure = db.open(ConnectString::desktopFile(path)) ? create(db) : db.lastError();
    if (!failure.isError())
        return true;
    *error = QStringLiteral("Cannot lay the schema into %1: %2").arg(path, failure.text);
    // The database is closed before the removal because Windows does not delete a file that is
    // still open. The second suffix is SQLite's rollback journal, which a broken-off write can
    // leave beside the file.
    db.close();
    for (const QString &suffix : {QString(), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    return false;
}

namespace {

// Halves go away from zero, as in the server's numeric type. At three decimals 1.2346 becomes
// 1234.6, then 1235, then 1.235.
double keptAt(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

// Rounding comes before the comparison because it can add a digit. For numeric(12,3) the limit is
// 10^9: 999999999.9994 fits, while 999999999.9996 rounds up to 1000000000 and does not.
bool NumberColumn::holds(double value) const
{
    return std::isfinite(value) && std::fabs(keptAt(value, decimals)) < std::pow(10.0, digits - decimals);
}

// Two empty values are equal, and an empty one differs from any number, zero included.
bool NumberColumn::differ(std::optional<double> a, std::optional<double> b) const
{
    if (!a || !b)
        return a.has_value() != b.has_value();
    // Equal infinities do not differ, but a NaN differs from everything, itself included.
    if (!std::isfinite(*a) || !std::isfinite(*b))
        return !(*a == *b);
    // Both sides go through the same rounding, so exact comparison is enough: 1.0001 and 1.0004
    // both become 1 and do not differ, while 1.0006 becomes 1.001 and does.
    return keptAt(*a, decimals) != keptAt(*b, decimals);
}

} // namespace terravol::ProjectSchema
