#pragma once

#include <QString>

#include "data/DbResult.h"

namespace terravol {

// Project databases on the server, made and looked up through a connection to its maintenance database.
namespace ServerDatabase {

// Whether the server holds a database of exactly this name (the server's own comparison).
DbResult<bool> exists(Database &maintenance, const QString &name);

// Creates the database that where names, on the server maintenance is connected to, and lays the project
// schema with its seed rows into it in one transaction. The new database is complete, or it is dropped again
// and the answer says why; it is never left half made.
DbError createProjectDatabase(Database &maintenance, const ConnectString &where);

} // namespace ServerDatabase
} // namespace terravol
