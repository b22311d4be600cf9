#pragma once

#include "platform/db/ConnectString.h"

namespace terravol {

class Database;

// What the program checks of a database before it makes it the project database, past the read of
// DBCONTRACT. Each check tells the user what it found and answers false after its message.

// A desktop file that this user may read but not write: the message names the file and what cannot be written
// (the file, or the folder the engine writes beside it). Nothing is opened.
bool projectFileWritable(const ConnectString &where);
// An open database that lacks tables of the project schema is not one of this system's project databases;
// the message (critical) names it and the tables it lacks. Only the catalogue is read: the database stays as
// it was.
bool holdsProjectTables(Database &db);

} // namespace terravol
