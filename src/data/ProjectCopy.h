#pragma once

#include <QStringList>

#include "data/LongRun.h"
#include "platform/db/ConnectString.h"

namespace terravol {

// Copies a whole project database, every contract section and project of it, between a desktop file and a
// server database in either direction. Every copied row gets a new key in the destination; the keys of the
// rows that others refer to are recorded against their keys in the source, and every reference is rewritten
// through them. DBPOINT_TYPE and DBUSER_MANAGE are neither copied nor emptied.
namespace ProjectCopy {

// The ten tables that a copy takes and that emptying empties, children before parents.
const QStringList &deleteOrder();

// Empties one of the ten tables; any other is refused as Other with no text, the database having said nothing.
DbError DeleteRecord(Database &db, const QString &table);
// Empties the ten tables, the seed line types included.
DbError ClearTable(Database &db);

// What becomes of the rows the destination already holds.
enum class Existing {
    Keep,  // the copies are added; the reserved line types and the soil/rock classes of the same name and
           // side that the destination holds take the place of the source's
    Clear, // emptied first
};

// Opens both databases and makes sure that each holds the project tables before the destination is touched.
// Then, in one transaction on the destination, empties it when asked and copies the tables, parents before
// children, each read once and written in bulk. Rows that the destination would refuse (a text over 60
// characters; for the file, a point without DISTANCE) are all named in the answer, by station and line where
// they have one; such a row, or any row the destination refuses, rolls the whole run back, so the destination
// is either the complete copy or as it was.
//
// A failure names the database ("源数据库", "目标数据库") or the table it met, and carries the database's own
// failure where one said no. Its reason, which the user reads after the caller's words, says what happened in
// the user's words (a database that cannot be opened or is none of the program's, a table a database refused),
// names the refused rows (a number the server cannot hold by table, station and value), or is the engine's
// own text; a failure of either database as a whole (its disk full, the connection lost ...) met on a table is
// worded to follow the phrase with which the caller's run tells it (LongRun::stopAt): the table and the
// engine's text.
//
// Progress through run: 10 more while emptying, then 10, 20, 40, 50, 80 and 100 as the tables are done.
RunResult DataTranslate(const ConnectString &source, const ConnectString &destination, Existing existing,
                        LongRun &run);

} // namespace ProjectCopy
} // namespace terravol
