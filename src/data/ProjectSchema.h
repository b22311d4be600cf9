#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "data/DbResult.h"
#include "platform/db/Database.h"

namespace terravol {

// The project database schema. The desktop file and the server database hold the same tables, keys,
// named foreign keys, named unique indexes and seed rows; they differ in types, in DBHDM_POINT.DISTANCE
// (required only in the file) and in DBUSER_MANAGE (server only).
namespace ProjectSchema {

// The characters every name column holds: contract sections, projects, stations, chainage breaks, line
// types, lines, soil/rock classes.
constexpr int kNameLength = 60;

// A number column as the server holds it, numeric(digits, decimals); the desktop file holds any number in it,
// but what is typed for it is kept to what both engines hold, so that a copy to the server takes it.
struct NumberColumn
{
    int digits;
    int decimals;

    // The longest text of a number it holds: its digits, the decimal point and a sign.
    constexpr int textLength() const { return digits + 2; }
    // Whether it holds the number: a finite one whose whole digits fit, once kept to its decimals.
    bool holds(double value) const;
    // Whether two numbers differ as it keeps them, at its decimals.
    bool differ(std::optional<double> a, std::optional<double> b) const;
};

// Offsets, elevations, chainages and areas; the sub-area ratios.
inline constexpr NumberColumn kLengthColumn{12, 3};
inline constexpr NumberColumn kRatioColumn{6, 3};

// The steps of laying the schema, in the order the server database creation runs them. Each step ends at
// the first statement that the database refuses and answers that failure (kind None when every statement
// went through); what it made before stays. On the desktop file the foreign keys are part of the tables,
// since the file cannot add them later.
DbError createTables(Database &db);
DbError addForeignKeys(Database &db);
DbError createIndexes(Database &db);
DbError insertLineTypes(Database &db);

// The server checks each foreign key row by row as rows come in, which costs a bulk load most of its time;
// added to full tables, a key checks every row at once. A bulk load inside a transaction drops them first and
// adds them again (addForeignKeys) before it commits; the schema is then as it was, and a row without its
// parent refuses the commit. Needs the tables' owner; the desktop file has nothing to drop.
DbError dropForeignKeys(Database &db);

// All four steps into an empty database of either kind, each also after an earlier one failed; answers
// the failure of the latest step that had one.
DbError create(Database &db);

// Whether a number column of the server's schema holds value: a finite number that, rounded to the column's
// three decimals, has no more digits before the point than the column (a length or a ratio) keeps. The file's
// columns hold any finite number.
bool serverHoldsNumber(const QString &table, const QString &column, double value);

// Whether an open database is a project database: a read of DBCONTRACT (kind None when it answers).
DbError probe(Database &db);
// What an open database lacks of the schema, in the schema's order: whole tables, and the columns that the
// tables it has lack ("DBHDM_POINT.ELEVATION"); then, of what it has, what the login may not read: whole
// tables, and single columns of the tables it may partly read. Nothing in a project database the login may read.
struct SchemaGaps
{
    QStringList tables;
    QStringList columns;
    QStringList unreadableTables;
    QStringList unreadableColumns;

    bool lacksSchema() const { return !tables.isEmpty() || !columns.isEmpty(); }
    bool lacksRights() const { return !unreadableTables.isEmpty() || !unreadableColumns.isEmpty(); }
    bool isEmpty() const { return !lacksSchema() && !lacksRights(); }
};
// Reads only the database's catalogue, every table's columns and the login's right to read each in one
// statement. The server's catalogue of its own (pg_catalog) shows every table to every login, whatever its
// rights; the desktop file has no logins.
DbResult<SchemaGaps> schemaGaps(Database &db);

// After rows were written with keys of their own (copies, generated projects), the next key the database
// hands out for each numbered table follows the highest one stored. The desktop file does so by itself.
DbError followStoredKeys(Database &db);

// Keys for count rows that are written with keys of their own into a table with a numbered key, inside the
// transaction that writes them: the first of count keys above every key stored and every key the database
// has handed out, so that no key of a deleted row comes back. The database hands out keys after them. A table
// without a numbered key, or no rows, is refused as Other with no text: the database said nothing of it.
DbResult<qint64> reserveKeys(Database &db, const QString &table, qint64 count);

// Makes a new desktop database file with the schema. Refuses a path where something already exists, and
// leaves no file behind when it fails; error then says why.
bool createDesktopFile(const QString &path, QString *error);

} // namespace ProjectSchema
} // namespace terravol
