#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include "platform/db/Database.h"

// The engines' own connection handles beneath a Database, for the bulk writer and reader, which talk to the
// engines directly on the connection that the Qt driver opened.
namespace terravol::native {

// The handle of an open desktop file or server connection; null when the connection is another kind or
// closed.
sqlite3 *fileHandle(Database &db);
PGconn *serverHandle(Database &db);

// The file's refusal of the last call on handle, sorted as the statements' refusals are.
DbError fileRefusal(sqlite3 *handle);
// The server's answer: no error when its status is the expected one, else its refusal. Clears answer.
DbError serverResult(PGresult *answer, ExecStatusType expected);
// Reads the answers that remain after a command, so that the connection is free again.
void drainServerResults(PGconn *handle);

} // namespace terravol::native
