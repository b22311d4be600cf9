#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/StationName.h"
#include "data/Reporter.h"
#include "platform/db/Database.h"

namespace terravol {

// The chainage break rows of one project, read through an open connection at the first name that needs
// them and kept for the life of the object. Make one per run (a table, a drawing, a recalculation), so a
// change to the break table counts from the next run. A failed read is tried again at the next name, and kept:
// a name placed without the rows may stand at the wrong chainage, so what was placed through this object is
// not to be trusted once readFailure() says one failed.
class ProjectBreakRows : public BreakRowSource
{
public:
    ProjectBreakRows(Database &db, qint64 projectId) : m_db(db), m_projectId(projectId) {}
    bool readBreakRows(std::vector<BreakRow> &rows) override;
    // The first failed read of the rows; kind None while every read went through.
    const DbError &readFailure() const { return m_readFailure; }

private:
    Database &m_db;
    qint64 m_projectId;
    std::optional<std::vector<BreakRow>> m_rows;
    DbError m_readFailure;
};

// Actual chainage of a station name of the breaks' project, or -1; `name` is normalised in place. A name
// before the break that opens its numbering is told through `reporter`.
double StaNameToStation(QString &name, ProjectBreakRows &breaks, Reporter &reporter);

// The station-name routines on the program's texts; the first two normalise `name` in place.
double StaNameToMeter(QString &name);
QString StaNamePrefix(QString &name);
QString MeterToStaName(const QString &prefix, double metres);
// A name in canonical form: its prefix, then its nominal chainage written out.
QString canonicalStationName(QString name);

} // namespace terravol
