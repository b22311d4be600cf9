/*
 * Fills a database with a made-up road project: stations along a line, their cross-sections,
 * points, areas and shares of areas. Dice drives the variation, so one seed and shape give the
 * same sections each time, and the order of the draws is part of the result. generateProject opens
 * a transaction and lets Writer store the project and its types, then the breaks, then the
 * stations with everything below them. Keys come from NextKeys rather than the database, so child
 * rows can name their parents without a query.
 */
#include "ProjectGenerator.h"

#include <QDate>
#include <cmath>
#include <random>

#include "core/FillCutArea.h"
#include "core/LineTypeNames.h"
#include "core/StationName.h"
#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/ProjectSchema.h"
#include "platform/db/BulkInsert.h"
#include "support/ScratchDatabase.h"

namespace terravol::bench {

namespace {

// The same numbers from the same seed on every platform, which the standard distributions do not promise.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_engine(seed) {}
    // The engine gives 0 to 2^32 - 1, so the quotient stays below 1 and, rounding aside, the
    // result below to.
    double uniform(double from, double to) { return from + (to - from) * (double(m_engine()) / 4294967296.0); }
    // Both ends can come up: between(10, 18) takes the remainder by 9, 0 to 8, and adds 10.
    // highest must not be below lowest.
    int between(int lowest, int highest) { return lowest + int(m_engine() % quint32(highest - lowest + 1)); }

private:
    std::mt19937 m_engine;
};

// Lengths as the server keeps them.
double millimetres(double value)
{
    // 1.23456 becomes 1234.56, then 1235, then 1.235. Areas are rounded to three places by it as
    // well.
    return std::round(value * 1000) / 1000;
}

// The break rows in memory, for naming the stations as the program places them.
class KnownBreakRows : public BreakRowSource
{
public:
    bool readBreakRows(std::vector<BreakRow> &rows) override
    {
        // The parameter hides the member of the same name, hence this->.
        rows = this->rows;
        return true;
    }
    std::vector<BreakRow> rows;
};

// The next key of each table written with keys of its own.
class NextKeys
{
public:
    // An empty table starts at key 1, a table whose highest key is 40 at 41. The tables are asked
    // once and take counts on in memory, so nothing else may add rows to them until the generator
    // is done.
    DbError read(Database &db)
    {
        for (const auto &[table, column] : kTables) {
            const std::optional<DbRows> rows =
                db.query(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(column, table));
            if (!rows)
                return db.lastError();
            m_next.insert(table, rows->first().value(0).toLongLong() + 1);
        }
        return {};
    }
    // Needs read first, and a table listed in kTables: for any other name the hash would start at
    // 0.
    qint64 take(const QString &table) { return m_next[table]++; }

private:
    static inline const std::pair<QString, QString> kTables[] = {
        {QStringLiteral("DBBREAKSTATION"), QStringLiteral("BREAK_ID")},
        {QStringLiteral("DBSTATION"), QStringLiteral("STATION_ID")},
        {QStringLiteral("DBHDM_LINE"), QStringLiteral("LINE_ID")},
        {QStringLiteral("DBHDM_POINT"), QStringLiteral("DBHDM_POINT_ID")},
        {QStringLiteral("DBHDM_AREA"), QStringLiteral("DBHDM_AREA_ID")},
        {QStringLiteral("DBHDM_SUBAREA"), QStringLiteral("SUBAREA_ID")},
    };
    QHash<QString, qint64> m_next;
};

struct ClassDefinition
{
    const char *name;
    FillOrCut fillCut;
};
// The order is tied to the shares in Writer::area, which finds a class, its share and its stored
// id by the same position.
const ClassDefinition kClasses[] = {{"填方", FillOrCut::Fill}, {"土方", FillOrCut::Cut}, {"石方", FillOrCut::Cut}};

// The lie of the land along the road: long swells with shorter ones on top.
double groundAt(double chainage)
{
    // The three waves add up to 17.5 at most, so the ground stays between 82.5 and 117.5.
    return 100 + 12 * std::sin(chainage / 1700) + 4 * std::sin(chainage / 430) + 1.5 * std::sin(chainage / 97);
}

// Offsets from the left edge to the right, with the centre point at 0 among them.
std::vector<double> offsets(Dice &dice, int count)
{
    // Each side is cut into equal steps and a point strays from its mark by less than 0.3 of a
    // step, so the offsets keep rising. With a half width of 30 and 7 points, the left ones start
    // from -30, -20 and -10 and move up to 3 towards the centre, and the right ones mirror them.
    const double halfWidth = dice.uniform(24, 36);
    const int left = (count - 1) / 2;
    const int right = count - 1 - left;
    std::vector<double> xs;
    for (int k = 0; k < left; ++k)
        xs.push_back(millimetres(-halfWidth + k * halfWidth / left + dice.uniform(0, 0.3) * halfWidth / left));
    // An exact 0, not a rounded one: Writer::points finds the centre point by comparing with 0.
    xs.push_back(0);
    for (int k = 1; k <= right; ++k)
        xs.push_back(millimetres(k * halfWidth / right - dice.uniform(0, 0.3) * halfWidth / right));
    return xs;
}

// The lines of one station in line-type order: ground, design, then the construction lines, which raise the
// ground towards the design in equal steps.
std::vector<HdmxPoints> stationLines(Dice &dice, double chainage, const ProjectShape &shape)
{
    const std::vector<double> xs = offsets(dice, dice.between(shape.fewestPoints, shape.mostPoints));
    const double base = groundAt(chainage);
    const double crossfall = dice.uniform(-0.12, 0.12);
    const double phase = dice.uniform(0, 6.28);
    // The roadbed lies between 0.7 below and 2.3 above the base, so the road runs through both cut
    // and fill.
    const double top = base + 0.8 + 1.5 * std::sin(chainage / 800);
    constexpr double halfRoadbed = 6;
    constexpr double slope = 1.5;
    HdmxPoints ground, design;
    for (double x : xs) {
        const double y = base + crossfall * x + 0.4 * std::sin(0.7 * x + phase);
        const double beyond = std::max(0.0, std::abs(x) - halfRoadbed) / slope;
        // The design is level for 6 either side of the centre, then slopes by 1 in 1.5 until it
        // meets the ground. With ground at 100 and top at 102, x = 7.5 gives beyond = 1 and a
        // design of 101; x = 12 gives beyond = 4, and max keeps it on the ground at 100. In a cut
        // the slope rises and min does the same.
        const double d = top >= y ? std::max(y, top - beyond) : std::min(y, top + beyond);
        ground.push_back({x, millimetres(y)});
        design.push_back({x, millimetres(d)});
    }
    std::vector<HdmxPoints> lines{ground, design};
    // With 3 construction lines they stand at 1/4, 2/4 and 3/4 of the way, so none coincides with
    // the design wherever that leaves the ground by more than the rounding.
    for (int c = 1; c <= shape.constructionLines; ++c) {
        HdmxPoints raised;
        for (size_t i = 0; i < xs.size(); ++i)
            raised.push_back(
                {xs[i], millimetres(ground[i].y + (design[i].y - ground[i].y) * c / (shape.constructionLines + 1))});
        lines.push_back(raised);
    }
    return lines;
}

} // namespace

// Gives the ground and design of each station without a database. Writer also draws from its dice
// for breaks and area shares, so with either in the shape these need not be the sections it stores
// for the same seed.
std::vector<std::pair<HdmxPoints, HdmxPoints>> generatedSections(const ProjectShape &shape)
{
    Dice dice(shape.seed);
    std::vector<std::pair<HdmxPoints, HdmxPoints>> sections;
    for (int i = 0; i < shape.stations; ++i) {
        std::vector<HdmxPoints> lines = stationLines(dice, i * shape.step, shape);
        sections.emplace_back(std::move(lines[0]), std::move(lines[1]));
    }
    return sections;
}

namespace {

class Writer
{
public:
    // The column lists fix the order in which the add calls below must give their values. The last
    // argument, where there is one, is the table whose keys the rows refer to.
    Writer(Database &db, const ProjectShape &shape, GeneratedProject &project)
        : m_db(db), m_shape(shape), m_project(project), m_dice(shape.seed),
          m_breaks(db, QStringLiteral("DBBREAKSTATION"),
                   {QStringLiteral("BREAK_ID"), QStringLiteral("PROJECT_ID"), QStringLiteral("STATION_NAME1"),
                    QStringLiteral("STATION_NAME2"), QStringLiteral("STATION")}),
          m_stations(db, QStringLiteral("DBSTATION"),
                     {QStringLiteral("STATION_ID"), QStringLiteral("PROJECT_ID"), QStringLiteral("STATION_NAME"),
                      QStringLiteral("STATION")}),
          m_lines(db, QStringLiteral("DBHDM_LINE"),
                  {QStringLiteral("LINE_ID"), QStringLiteral("STATION_ID"), QStringLiteral("LINE_TYPE_ID"),
                   QStringLiteral("LINE_NAME"), QStringLiteral("LINE_DATE")},
                  &m_stations),
          m_points(db, QStringLiteral("DBHDM_POINT"),
                   {QStringLiteral("DBHDM_POINT_ID"), QStringLiteral("ORDER_ID"), QStringLiteral("LINE_ID"),
                    QStringLiteral("POINT_TYPE_ID"), QStringLiteral("DISTANCE"), QStringLiteral("ELEVATION"),
                    QStringLiteral("DELTA")},
                   &m_lines),
          m_areas(db, QStringLiteral("DBHDM_AREA"),
                  {QStringLiteral("DBHDM_AREA_ID"), QStringLiteral("LINE_ID"), QStringLiteral("LINE_PRE_ID"),
                   QStringLiteral("CUT_AREA"), QStringLiteral("FILL_AREA")},
                  &m_lines),
          m_subAreas(db, QStringLiteral("DBHDM_SUBAREA"),
                     {QStringLiteral("SUBAREA_ID"), QStringLiteral("DBHDM_AREA_ID"), QStringLiteral("AREA_TYPE_ID"),
                      QStringLiteral("AREA_RATIO"), QStringLiteral("SUBAREA")},
                     &m_areas)
    {}

    // The order matters: keys before the first take, project and types before the rows that carry
    // their ids, and breaks before stations, whose names depend on them. The first error stops the
    // work and goes to the caller.
    DbError write()
    {
        if (DbError e = m_keys.read(m_db); e.isError())
            return e;
        if (DbError e = projectAndTypes(); e.isError())
            return e;
        if (DbError e = breakRows(); e.isError())
            return e;
        for (int i = 0; i < m_shape.stations; ++i)
            if (DbError e = station(i * m_shape.step); e.isError())
                return e;
        // Parents are finished before the tables that refer to them.
        for (BulkInsert *table : {&m_breaks, &m_stations, &m_lines, &m_points, &m_areas, &m_subAreas})
            if (DbError e = table->finish(); e.isError())
                return e;
        return {};
    }

private:
    DbError projectAndTypes()
    {
        ContractsAndProjects catalog(m_db);
        const DbResult<qint64> contract = catalog.addContract(QStringLiteral("生成标段%1").arg(m_shape.seed));
        if (!contract)
            return contract.error();
        const DbResult<qint64> project = catalog.addProject(*contract, QStringLiteral("生成路线%1").arg(m_shape.seed));
        if (!project)
            return project.error();
        m_project.contractId = *contract;
        m_project.projectId = *project;

        QStringList lineNames{QString::fromUtf8(GroundLineName), QString::fromUtf8(DesignLineName)};
        for (int c = 1; c <= m_shape.constructionLines; ++c)
            lineNames << QStringLiteral("施工线%1").arg(c);
        LinesAndPoints lines(m_db);
        const DbResult<QList<LineTypeRow>> known = lines.lineTypes();
        if (!known)
            return known.error();
        // A type already stored under the name is used again, otherwise it is added. The ids and
        // names are kept in the order of stationLines, so that station can match line l with type
        // l.
        for (const QString &name : lineNames) {
            const auto found =
                std::find_if(known->begin(), known->end(), [&](const LineTypeRow &t) { return t.name == name; });
            const DbResult<qint64> id = found != known->end() ? DbResult<qint64>(found->id) : lines.addLineType(name);
            if (!id)
                return id.error();
            m_project.lineTypeIds << *id;
            m_lineTypeNames << name;
        }

        AreasAndClasses areas(m_db);
        const DbResult<QList<AreaTypeRow>> classes = areas.areaTypes();
        if (!classes)
            return classes.error();
        for (const ClassDefinition &definition : kClasses) {
            const QString name = QString::fromUtf8(definition.name);
            // Matched by name alone: a stored class keeps whatever fill or cut it has.
            const auto found =
                std::find_if(classes->begin(), classes->end(), [&](const AreaTypeRow &t) { return t.name == name; });
            const DbResult<qint64> id =
                found != classes->end() ? DbResult<qint64>(found->id) : areas.addAreaType(name, definition.fillCut);
            if (!id)
                return id.error();
            m_project.areaTypeIds << *id;
        }
        return {};
    }

    // Breaks between stations, each opening the next numbering (AK, BK ...) a whole number of quarter metres
    // long or short, so that every chainage is exact in binary and both engines hold the same values.
    DbError breakRows()
    {
        std::string previousPrefix = "K";
        double previousOffset = 0; // actual minus nominal chainage in the numbering before the break
        for (int b = 1; b <= m_shape.breaks; ++b) {
            // Spreads the breaks evenly: 100 stations and 3 breaks give 25, 50 and 75. The product
            // is taken in 64 bits so that it cannot overflow an int.
            const int before = int(qint64(b) * m_shape.stations / (m_shape.breaks + 1));
            // Three eighths of a step past a station, so a break does not fall on one.
            const double at = before * m_shape.step + m_shape.step * 0.375;
            const double nominalBefore = at - previousOffset;
            // Shifts the numbering by up to 60 either way. At 507.5 on the first break a draw of
            // 100 gives 532.5 and an offset of -25, so a station at 520 is named as 520 + 25 = 545
            // in the new numbering.
            const double nominalAfter = nominalBefore + 0.25 * m_dice.between(-240, 240);
            // One letter a break, so the letters last for 26 breaks.
            const std::string prefix = std::string(1, char('A' + b - 1)) + "K";
            const std::string name1 = MeterToStaName(previousPrefix, nominalBefore);
            const std::string name2 = MeterToStaName(prefix, nominalAfter);
            m_known.rows.push_back({name2, at});
            m_breakStarts.push_back({at, prefix, at - nominalAfter});
            if (DbError e = m_breaks.add({m_keys.take(QStringLiteral("DBBREAKSTATION")), m_project.projectId,
                                          QString::fromStdString(name1), QString::fromStdString(name2), at});
                e.isError())
                return e;
            previousPrefix = prefix;
            previousOffset = at - nominalAfter;
        }
        return {};
    }

    // The breaks were stored in rising order, so the last one at or before the chainage wins.
    // Before the first break the prefix is K and nothing is shifted.
    QString stationName(double chainage) const
    {
        std::string prefix = "K";
        double offset = 0;
        for (const BreakStart &start : m_breakStarts)
            if (chainage >= start.at) {
                prefix = start.prefix;
                offset = start.offset;
            }
        return QString::fromStdString(MeterToStaName(prefix, chainage - offset));
    }

    DbError station(double actual)
    {
        const QString name = stationName(actual);
        std::string placed = name.toStdString();
        // The chainage stored is the one read back from the name over the same breaks, not actual
        // itself, so a station's name and place agree as the program reads them. Reports from the
        // reading are dropped.
        const double chainage = StaNameToStation(placed, m_known, [](const std::string &) {});
        const qint64 stationId = m_keys.take(QStringLiteral("DBSTATION"));
        if (DbError e = m_stations.add({stationId, m_project.projectId, name, chainage}); e.isError())
            return e;
        m_project.stationNames << name;
        m_project.chainages << chainage;

        const std::vector<HdmxPoints> lines = stationLines(m_dice, chainage, m_shape);
        QList<qint64> lineIds;
        for (size_t l = 0; l < lines.size(); ++l) {
            const qint64 lineId = m_keys.take(QStringLiteral("DBHDM_LINE"));
            lineIds << lineId;
            // Each line is dated a month after the one before it, starting with the ground.
            const QDate surveyed = QDate(2024, 1, 1).addMonths(int(l));
            if (DbError e =
                    m_lines.add({lineId, stationId, m_project.lineTypeIds.at(l), m_lineTypeNames.at(l), surveyed});
                e.isError())
                return e;
            if (DbError e = points(lineId, lines[l]); e.isError())
                return e;
        }
        m_project.lines += qint64(lines.size());
        if (!m_shape.areas)
            return {};
        // The design over the ground, and each construction line over the one before it.
        std::vector<std::pair<size_t, size_t>> pairs{{0, 1}};
        // With 3 construction lines the pairs are 0-1, 0-2, 2-3 and 3-4: the first construction
        // line stands on the ground, and the design at 1 is nobody's predecessor.
        for (size_t l = 2; l < lines.size(); ++l)
            pairs.push_back({l == 2 ? 0 : l - 1, l});
        for (const auto &[previous, current] : pairs)
            if (DbError e = area(lineIds.at(previous), lines[previous], lineIds.at(current), lines[current]);
                e.isError())
                return e;
        return {};
    }

    // Points are numbered from 1, and the one at 0 gets point type 1. DELTA is the height over
    // that centre point: 101.5 with a centre of 100.25 gives 1.25.
    DbError points(qint64 lineId, const HdmxPoints &line)
    {
        double centre = 0;
        for (const PlanePoint &p : line)
            if (p.x == 0)
                centre = p.y;
        for (size_t i = 0; i < line.size(); ++i) {
            const PlanePoint &p = line[i];
            if (DbError e = m_points.add({m_keys.take(QStringLiteral("DBHDM_POINT")), int(i + 1), lineId,
                                          p.x == 0 ? 1 : 0, p.x, p.y, millimetres(p.y - centre)});
                e.isError())
                return e;
        }
        m_project.points += qint64(line.size());
        return {};
    }

    DbError area(qint64 previousId, const HdmxPoints &previous, qint64 currentId, const HdmxPoints &current)
    {
        double cut = 0, fill = 0;
        try {
            CalcFillCutArea(previous, current, cut, fill);
        } catch (const GeometryError &) {
            // A pair whose areas cannot be computed gets no record and is no error. No key or draw
            // is used up for it, so the counts in m_project tell what was stored.
            return {};
        }
        cut = millimetres(cut);
        fill = millimetres(fill);
        const qint64 areaId = m_keys.take(QStringLiteral("DBHDM_AREA"));
        if (DbError e = m_areas.add({areaId, currentId, previousId, cut, fill}); e.isError())
            return e;
        ++m_project.areaRecords;
        // Fill goes whole to the first class, while cut is split between the other two in steps of
        // 0.05, from 0.5 to 0.9 for the first of them. A soil share of 0.65 with a cut of 10 gives
        // 6.5 and 3.5. Each part is rounded alone, so the two can miss the whole by a thousandth.
        const double soil = 0.05 * m_dice.between(10, 18);
        const double shares[] = {1, soil, millimetres(1 - soil)};
        for (int c = 0; c < 3; ++c) {
            const double whole = kClasses[c].fillCut == FillOrCut::Fill ? fill : cut;
            if (DbError e = m_subAreas.add({m_keys.take(QStringLiteral("DBHDM_SUBAREA")), areaId,
                                            m_project.areaTypeIds.at(c), shares[c], millimetres(shares[c] * whole)});
                e.isError())
                return e;
            ++m_project.subAreas;
        }
        return {};
    }

    struct BreakStart
    {
        double at;
        std::string prefix;
        // Actual minus nominal chainage: taking it off a chainage gives the figure for the name.
        double offset;
    };

    Database &m_db;
    const ProjectShape &m_shape;
    GeneratedProject &m_project;
    Dice m_dice;
    NextKeys m_keys;
    KnownBreakRows m_known;
    std::vector<BreakStart> m_breakStarts;
    QStringList m_lineTypeNames;
    // Declared parents first, so each table is built before the one that takes its address.
    BulkInsert m_breaks, m_stations, m_lines, m_points, m_areas, m_subAreas;
};

} // namespace

DbResult<GeneratedProject> generateProject(Database &db, const ProjectShape &shape)
{
    GeneratedProject project;
    Transaction work(db);
    if (!work.isActive())
        return db.lastError();
    // An error leaves before the commit below.
    if (DbError e = Writer(db, shape, project).write(); e.isError())
        return e;
    if (!work.commit())
        return db.lastError();
    // Comes after the commit, when the rows with keys from NextKeys are stored. An error here is
    // returned although the project is already committed.
    if (DbError e = ProjectSchema::followStoredKeys(db); e.isError())
        return e;
    return project;
}

// A scratch database that could not be set up is reported before any attempt to open it. db is
// left open for the caller.
DbResult<GeneratedProject> generateProjectIn(const test::ScratchProjectDatabase &scratch, Database &db,
                                             const ProjectShape &shape)
{
    if (!scratch.error().isEmpty())
        return DbError{DbErrorKind::Other, scratch.error()};
    if (!db.open(scratch.connectString()))
        return db.lastError();
    return generateProject(db, shape);
}

} // namespace terravol::bench
