#pragma once

#include <QMap>
#include <QStringList>
#include <ostream>

#include "platform/db/Database.h"

namespace terravol::test {

// Every row of the ten tables that a copy takes, as text, each reference to another row replaced by the
// content of that row (a reference to a row that is gone reads as none), so that two databases compare equal
// when they hold the same rows whatever their keys. By table; each table's rows sorted. Lengths with three
// decimals, as the server keeps them; a NULL text reads as the empty text; dates with their time of day.
struct ProjectContent
{
    QMap<QString, QStringList> tables;
    bool operator==(const ProjectContent &) const = default;
};
ProjectContent projectContent(Database &db);
void PrintTo(const ProjectContent &content, std::ostream *out);

// A small project with a row of every kind into a project database, every key above keyBase (the seed line
// types apart): two contract sections with a project each, a break and one without project or names, three
// stations (one without a name), a construction stage, four lines (one with a time of day), points, an area
// between two lines and one whose previous line is gone, two soil/rock classes and two sub-areas. Names hold
// apostrophes. Answers the first failure.
DbError seedProjectRows(Database &db, qint64 keyBase);

} // namespace terravol::test
