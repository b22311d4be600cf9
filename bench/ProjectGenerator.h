#pragma once

#include <QList>
#include <QStringList>

#include <utility>
#include <vector>

#include "core/FillCutArea.h"
#include "data/DbResult.h"

namespace terravol::test {
class ScratchProjectDatabase;
}

namespace terravol::bench {

// The shape of a generated project. The defaults are a 100 km road: 5,000 stations every 20 m, each with a
// ground line, a design line and three construction lines of 40 to 60 points, four chainage breaks that open
// the numberings AK to DK, three soil/rock classes, and the areas of four line pairs per station with their
// sub-areas.
struct ProjectShape
{
    int stations = 5000;
    double step = 20;
    int constructionLines = 3; // besides the ground line and the design line
    int fewestPoints = 40;
    int mostPoints = 60;
    int breaks = 4;
    bool areas = true;
    quint32 seed = 1;
};

// What was written, for the benchmarks to choose from and to check against.
struct GeneratedProject
{
    qint64 contractId = 0;
    qint64 projectId = 0;
    QList<qint64> lineTypeIds; // ground, design, then the construction lines
    QList<qint64> areaTypeIds; // the fill class, then the two cut classes
    QStringList stationNames;  // by chainage
    QList<double> chainages;   // as the program computes them from the names and the break rows
    qint64 lines = 0;
    qint64 points = 0;
    qint64 areaRecords = 0;
    qint64 subAreas = 0;
};

// Writes a realistic project into an open project database of either engine, in one transaction, with
// keys of its own after the highest stored (the database's key counters follow them afterwards), so that it
// also goes into a database that holds other projects. The same shape and seed write the same rows on both
// engines: every length has three decimals, as the server stores it. Names follow the program's rules: a
// station's name is canonical and its STATION is what StaNameToStation gives for it with the break rows.
// Line types and classes of the same names are reused. Areas are computed by CalcFillCutArea.
DbResult<GeneratedProject> generateProject(Database &db, const ProjectShape &shape = {});

// The ground and design lines that the generator gives stations of this shape, every `step` metres from 0,
// without a database: the sections an area run over a generated project computes from.
std::vector<std::pair<HdmxPoints, HdmxPoints>> generatedSections(const ProjectShape &shape = {});

// Opens db on a scratch project database and generates the project there; the first failure is the answer.
DbResult<GeneratedProject> generateProjectIn(const test::ScratchProjectDatabase &scratch, Database &db,
                                             const ProjectShape &shape = {});

} // namespace terravol::bench
