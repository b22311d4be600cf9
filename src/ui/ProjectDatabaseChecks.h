#pragma once

#include <QString>

#include "platform/db/ConnectString.h"
#include "platform/messages/MessageService.h"

namespace terravol {

class Database;
struct DbError;

// What the program checks of a database before it makes it the project database. Each check tells the user
// what it found and answers false after its one message.

// The open action's words for a database that is none of this software's.
inline const QString kNotProjectDatabaseText = QStringLiteral("所选项目数据库不是本软件数据库！");

// A desktop file that this user may read but not write: the message names the file and what cannot be written
// (the file, or the folder the engine writes beside it). Nothing is opened.
bool projectFileWritable(const ConnectString &where);
// A database that could not be opened: one that cannot be reached (no file there, no server, a login
// refused) in the words of the road that tried, cannotConnect with its icon; one that was there and failed for
// what it is (a damaged file, a lock held past the wait).
void tellOpenFailure(const DbError &error, const QString &cannotConnect, MsgIcon icon);
// An open database is a project database when its catalogue shows every table of the schema with every
// column, and DBCONTRACT answers a read. One without DBCONTRACT is none of this software's, told in the
// caller's words (notOurs with its icon); one that lacks other tables or columns is told with its name and what
// it lacks (critical); a whole project database with tables or columns the login may not read is told as the
// login's lack of rights, with what it may not read (critical); a catalogue or a read that failed is told for
// what happened. Only the catalogue and DBCONTRACT are read: the database stays as it was.
bool holdsProjectDatabase(Database &db, const QString &notOurs, MsgIcon notOursIcon);

} // namespace terravol
