#pragma once

#include <QString>

namespace terravol {
class Database;
}

namespace terravol::test {

// From now on the database refuses every write of one kind (INSERT, UPDATE or DELETE) to a table whose row
// meets the condition (written on NEW or OLD, as the statement goes), as a database that refuses a value does.
// One refusal per table at a time. Answers whether the refusal is in place.
bool refuseWrites(Database &db, const QString &event, const QString &table, const QString &condition);
// The table takes every write again.
bool acceptWrites(Database &db, const QString &table);

} // namespace terravol::test
