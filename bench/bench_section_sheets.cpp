// Cross-section sheets of a 100 km road end to end: the generated project of 5,000 stations is read from the
// database, laid out in either layout, drawn into the drawing window's document and saved as DXF, against
// ezdxf building the same entities through its own API and writing them (the entities are handed to it
// beforehand, so it neither reads the database nor lays anything out). Both sides' entities are counted by
// kind, and ezdxf's file read back, before the times are reported. Peak memory is the process's resident
// peak during our runs (reset before each layout), and ezdxf's during its runs.
// The limit in the same run, timed in two steps: the rows the sheets are drawn from read through the engine's
// own client library and the sheets laid out from them by the same core calls the program makes (SheetLimit);
// and the laid-out entities written with their numbers formatted by a plain buffered writer (PlainDxf.h), from
// our drawing as our last run left it, its building not timed (writeAtTheLimit). The limit is the sum of the
// two; its file is checked byte for byte against ours.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Harness.h"
#include "NativeLimits.h"
#include "PlainDxf.h"
#include "ProjectGenerator.h"
#include "core/SheetTable.h"
#include "data/StationRange.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DxfWriter.h"
#include "platform/messages/MessageService.h"
#include "quantities/SectionSheets.h"
#include "quantities/frmHdmDwg.h"
#include "support/ScratchDatabase.h"
#include "ui/TerravolMain.h"

using namespace terravol;
using bench::fail;

namespace {

constexpr int kRuns = 3;
const char *const kPython = "/usr/bin/python3";
// Whether ezdxf is timed too; its builds take minutes for each layout.
bool withEzdxf = true;

double seconds(const std::function<void()> &work)
{
    return bench::elapsedMs(work) / 1000;
}

// A figure of /proc/self/status in MB: "VmHWM:" the resident peak, "VmRSS:" what is resident now.
double statusMegabytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024;
    return 0;
}

// Starts the resident peak again from what is resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

using Counts = std::array<long, 3>; // polylines, lines, texts

Counts countsOf(const DrawingDocument &document)
{
    Counts counts{};
    for (const auto &entity : document.ModelSpace().entities())
        ++counts[int(entity->kind())];
    return counts;
}

// ezdxf reads our file (not timed) into plain entity records, then three times builds a new drawing with
// the same line types, text style and entities, each with its colour, line type, line weight, line-type
// scale, text style and alignment, and writes it; prints the counts it built, the median seconds, its
// resident peak and the counts of its own file read back.
const char *const kEzdxfScript = R"(
import resource, statistics, sys, time, ezdxf
source = ezdxf.readfile(sys.argv[1])
records = []
for e in source.modelspace():
    d = e.dxf
    attribs = {"color": d.color, "linetype": d.linetype, "lineweight": d.lineweight, "ltscale": d.ltscale}
    kind = e.dxftype()
    if kind == "LWPOLYLINE":
        records.append((0, list(e.get_points("xy")), e.closed, attribs))
    elif kind == "LINE":
        records.append((1, (d.start.x, d.start.y), (d.end.x, d.end.y), attribs))
    else:
        attribs.update(style=d.style, height=d.height, insert=(d.insert.x, d.insert.y), halign=d.halign,
                       valign=d.valign)
        if d.hasattr("align_point"):
            attribs["align_point"] = (d.align_point.x, d.align_point.y)
        records.append((2, d.text, attribs))
linetypes = [(lt.dxf.name, lt.dxf.description, [t.value for t in lt.pattern_tags.tags if t.code == 49])
             for lt in source.linetypes if lt.dxf.name.upper() not in ("BYBLOCK", "BYLAYER", "CONTINUOUS")]
del source
def build(path):
    doc = ezdxf.new("R2007")
    for name, description, pattern in linetypes:
        doc.linetypes.add(name, [sum(abs(p) for p in pattern)] + pattern, description=description)
    doc.styles.add("Zelmut", font="NotoSansCJK-Regular.ttc")
    msp = doc.modelspace()
    counts = [0, 0, 0]
    for r in records:
        if r[0] == 0:
            msp.add_lwpolyline(r[1], format="xy", close=r[2], dxfattribs=r[3])
        elif r[0] == 1:
            msp.add_line(r[1], r[2], dxfattribs=r[3])
        else:
            msp.add_text(r[1], dxfattribs=r[2])
        counts[r[0]] += 1
    doc.saveas(path)
    return counts
times = []
for run in range(3):
    start = time.perf_counter()
    built = build(sys.argv[2])
    times.append(time.perf_counter() - start)
print(" ".join(map(str, built)))
print(statistics.median(times))
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)
msp = ezdxf.readfile(sys.argv[2]).modelspace()
print(" ".join(str(len(msp.query(t))) for t in ("LWPOLYLINE", "LINE", "TEXT")))
)";

struct EzdxfResult
{
    Counts built{};
    double seconds = 0;
    double peakMegabytes = 0;
    Counts readBack{};
};

Counts parseCounts(const QString &line)
{
    Counts counts{};
    const QStringList fields = line.split(u' ');
    for (int i = 0; i < 3 && i < fields.size(); ++i)
        counts[i] = fields[i].toLong();
    return counts;
}

EzdxfResult ezdxf(const QString &ours, const QString &theirs)
{
    QProcess python;
    python.start(QString::fromLatin1(kPython),
                 {QStringLiteral("-c"), QString::fromLatin1(kEzdxfScript), ours, theirs});
    python.waitForFinished(-1);
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() != 4)
        fail(QStringLiteral("ezdxf failed: ") + QString::fromUtf8(python.readAllStandardError()));
    return {parseCounts(lines[0]), lines[1].toDouble(), lines[2].toDouble(), parseCounts(lines[3])};
}

void printCounts(const char *what, const Counts &counts)
{
    std::printf("    %-30s %8ld polylines %8ld lines %8ld texts\n", what, counts[0], counts[1], counts[2]);
}

SectionSheetChoices choicesFor(const bench::GeneratedProject &project)
{
    SectionSheetChoices choices;
    choices.projectId = project.projectId;
    choices.projectName = QStringLiteral("生成路线1");
    choices.startStation = project.stationNames.first();
    choices.endStation = project.stationNames.last();
    choices.boxes = LineBoxes{"施工线1", "施工线2"};
    choices.scaleText = QStringLiteral("250");
    choices.maker = QStringLiteral("某某设计院");
    choices.printDate = QStringLiteral("2024/5/1");
    return choices;
}

Counts &operator+=(Counts &counts, const DrawingPlan &plan)
{
    for (const PlanEntity &entity : plan)
        ++counts[entity.index()];
    return counts;
}

// What this machine does at best for a layout's drawing. The rows the sheets are drawn from (the range's
// stations, their lines, every point of those lines, the line types) are read through the engine's own
// client library into the core's own types, each section's lines, extents, areas and table points found as
// the program finds them, and every sheet laid out by the same core calls the program makes. It leaves out
// the drawing document, which is the program's own; the writing is timed apart (writeAtTheLimit).
class SheetLimit
{
public:
    SheetLimit(Database &db, const bench::GeneratedProject &project, const SectionSheetChoices &choices)
        : m_db(db), m_choices(choices), m_sheet(sheetGeometry(choices.sheet)),
          m_range(stationsInRangeValues(
              StationRange{project.projectId, project.chainages.first(), project.chainages.last()})),
          m_projectName(choices.projectName.toStdString()), m_printDate(choices.printDate.toStdString()),
          m_maker(choices.maker.toStdString()), m_scaleText(choices.scaleText.toStdString())
    {}

    // Reads the rows and lays the sheets out; answers the entities laid out, by kind.
    Counts layOut(SheetLayout layout)
    {
        read();
        Counts counts{};
        if (layout == SheetLayout::OnePerSheet)
            onePerSheet(counts);
        else
            severalPerSheet(counts);
        return counts;
    }

private:
    struct Station
    {
        std::string name;
        TableLineIds ids;
    };

    void read()
    {
        std::unordered_map<std::string, qint64> types;
        bench::eachRow(
            m_db, QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE"), {},
            [&](const bench::NativeValues &row) { types.try_emplace(std::string(row.text(1)), row.integer(0)); });
        const auto typeOf = [&](const std::string &name) {
            const auto found = types.find(name);
            return found == types.end() ? -1 : found->second;
        };
        const TableLineIds roleTypes{typeOf(DesignLineName), typeOf(GroundLineName), typeOf(m_choices.boxes.current),
                                     typeOf(m_choices.boxes.previous)};

        m_stations.clear();
        std::unordered_map<qint64, std::size_t> stationAt;
        bench::eachRow(m_db,
                       QStringLiteral("SELECT s.STATION_ID, s.STATION_NAME FROM DBSTATION s WHERE ") + kStationsInRange
                           + QStringLiteral(" ORDER BY s.STATION, s.STATION_ID"),
                       m_range, [&](const bench::NativeValues &row) {
                           stationAt.emplace(row.integer(0), m_stations.size());
                           m_stations.push_back({std::string(row.text(1)), {}});
                       });
        // Each role takes the first line of its type, as the program's lookup by name does.
        bench::eachRow(m_db,
                       QStringLiteral("SELECT l.LINE_ID, l.STATION_ID, l.LINE_TYPE_ID FROM DBHDM_LINE l "
                                      "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
                           + kStationsInRange + QStringLiteral(" ORDER BY l.LINE_ID"),
                       m_range, [&](const bench::NativeValues &row) {
                           TableLineIds &ids = m_stations[stationAt.at(row.integer(1))].ids;
                           const qint64 type = row.integer(2);
                           for (auto role : {&TableLineIds::design, &TableLineIds::ground, &TableLineIds::current,
                                             &TableLineIds::previous})
                               if (roleTypes.*role == type && ids.*role == -1)
                                   ids.*role = row.integer(0);
                       });
        // The generated project stores each line's points in order.
        m_points.clear();
        HdmxPoints *line = nullptr;
        qint64 lineId = -1;
        bench::eachRow(m_db,
                       QStringLiteral("SELECT p.LINE_ID, p.DISTANCE, p.ELEVATION FROM DBHDM_POINT p "
                                      "JOIN DBHDM_LINE l ON l.LINE_ID = p.LINE_ID "
                                      "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
                           + kStationsInRange,
                       m_range, [&](const bench::NativeValues &row) {
                           if (!line || row.integer(0) != lineId) {
                               lineId = row.integer(0);
                               line = &m_points[lineId];
                           }
                           line->push_back({row.number(1), row.number(2)});
                       });
    }

    const HdmxPoints &pointsOf(qint64 lineId) const
    {
        static const HdmxPoints none;
        const auto found = m_points.find(lineId);
        return found == m_points.end() ? none : found->second;
    }

    // A role without a line of its own shows the station's ground line.
    const HdmxPoints &rolePoints(const Station &station, qint64 lineId) const
    {
        return pointsOf(lineId == -1 ? station.ids.ground : lineId);
    }

    SectionLines sectionLines(const Station &station) const
    {
        return {rolePoints(station, station.ids.design), rolePoints(station, station.ids.ground),
                rolePoints(station, station.ids.current), rolePoints(station, station.ids.previous)};
    }

    std::optional<SectionExtents> extentsOf(const Station &station) const
    {
        return proxyMaxMin(rolePoints(station, station.ids.design), rolePoints(station, station.ids.ground));
    }

    void onePerSheet(Counts &counts) const
    {
        std::int64_t sheetIndex = 0;
        for (const Station &station : m_stations) {
            const std::optional<SectionExtents> extents = extentsOf(station);
            if (!extents)
                continue;
            const PlanePoint corner = sheetCorner(sheetIndex++, m_sheet);
            const SectionLines lines = sectionLines(station);
            const std::optional<FillCutAreas> areas = sectionAreas(lines.previous, lines.current);
            counts += planHdmDwg(singleSectionCentre(m_sheet, corner, *extents), station.name, lines, m_choices.boxes,
                                 areas);
            counts += planTkDwg(m_sheet, corner);
            counts += planHdmTab(m_sheet, corner, tableContent(station, areas));
        }
    }

    SheetTableContent tableContent(const Station &station, const std::optional<FillCutAreas> &areas) const
    {
        std::vector<std::pair<std::int64_t, const HdmxPoints *>> lines;
        for (const std::int64_t id : tableLineIds(station.ids, tableMode(m_choices.boxes)))
            lines.emplace_back(id, &pointsOf(id));
        return {station.name, m_projectName, m_printDate,
                m_maker,      m_scaleText,   m_choices.boxes,
                areas,        station.ids,   orderedTablePoints(std::move(lines))};
    }

    void severalPerSheet(Counts &counts) const
    {
        std::vector<const Station *> drawn;
        std::vector<SectionExtents> extents;
        for (const Station &station : m_stations) {
            if (const std::optional<SectionExtents> reach = extentsOf(station)) {
                drawn.push_back(&station);
                extents.push_back(*reach);
            }
        }
        for (const StackedSheet &sheet : stackSections(m_sheet, extents)) {
            counts += planTkDwg(m_sheet, sheet.corner);
            for (const StackedSection &placed : sheet.sections) {
                const Station &station = *drawn[placed.section];
                counts += planHdmDwg(placed.centre, station.name, sectionLines(station), m_choices.boxes);
            }
        }
    }

    Database &m_db;
    const SectionSheetChoices &m_choices;
    const SheetGeometry m_sheet;
    const QVariantList m_range;
    const std::string m_projectName, m_printDate, m_maker, m_scaleText;
    std::vector<Station> m_stations;
    std::unordered_map<qint64, HdmxPoints> m_points;
};

// Our file around its entities: the head (header, tables, blocks, up to the opening of the entities) and the
// tail (the entities' end, the objects), a few kB, and the first entity's handle and owner.
struct DxfFrame
{
    std::string head, tail;
    unsigned firstHandle = 0, owner = 0;
};

DxfFrame dxfFrame(const std::string &bytes)
{
    const std::string opening = "  0\nSECTION\n  2\nENTITIES\n";
    const std::string closing = "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n";
    const std::size_t start = bytes.find(opening), end = bytes.rfind(closing);
    if (start == std::string::npos || end == std::string::npos)
        fail(QStringLiteral("our file has no entities section"));
    DxfFrame frame{bytes.substr(0, start + opening.size()), bytes.substr(end)};
    // The first entity opens with its type, "  5", its handle, "330", its owner.
    const QStringList lines =
        QString::fromLatin1(bytes.substr(frame.head.size(), 64)).split(u'\n', Qt::KeepEmptyParts);
    if (lines.size() < 6)
        fail(QStringLiteral("our file's entities section is empty"));
    frame.firstHandle = lines[3].toUInt(nullptr, 16);
    frame.owner = lines[5].toUInt(nullptr, 16);
    return frame;
}

// Writes the drawing's entities between our file's head and tail. The box around the entities, which the
// header and the opening view hold, is worked out and formatted as any writer of them must, and checked
// against the head.
void writeAtTheLimit(const DrawingDocument &document, const DxfFrame &frame, const QString &path)
{
    const std::optional<DrawingExtents> box = document.extents();
    if (!box)
        fail(QStringLiteral("the drawing is empty"));
    const auto formatted = [](double value) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    for (const auto &[name, x, y] :
         {std::tuple{"$EXTMIN", box->minX, box->minY}, std::tuple{"$EXTMAX", box->maxX, box->maxY}}) {
        if (frame.head.find(std::string(name) + "\n 10\n" + formatted(x) + "\n 20\n" + formatted(y) + "\n")
            == std::string::npos)
            fail(QStringLiteral("the head holds another box"));
    }
    bench::PlainDxfWriter out(path.toStdString());
    out.bytes(frame.head);
    out.modelSpace(document, frame.firstHandle, frame.owner);
    out.bytes(frame.tail);
}

// Erases the drawing and gives its memory back.
void eraseDrawing()
{
    if (terravolMain().AcadDoc)
        terravolMain().AcadDoc->ModelSpace().eraseAll();
    malloc_trim(0);
}

void layoutEndToEnd(const char *engine, Database &db, const bench::GeneratedProject &project, SheetLayout layout,
                    const QDir &directory)
{
    const bool onePerSheet = layout == SheetLayout::OnePerSheet;
    const char *name = onePerSheet ? "one section per sheet" : "several per sheet";
    const QString ours = directory.filePath(
        QStringLiteral("%1-%2.dxf").arg(QLatin1String(engine), QLatin1String(onePerSheet ? "one" : "several")));
    const SectionSheetChoices choices = choicesFor(project);
    std::vector<double> drawing, writing, total;
    // The peak is this layout's own.
    eraseDrawing();
    const double residentBefore = statusMegabytes("VmRSS:");
    resetPeak();
    // Each run draws over the drawing of the run before, which the bench writes itself.
    bench::SilentMessages drawOver(MsgButtons::YesNoCancel, MsgAnswer::No);
    for (int run = 0; run < kRuns; ++run) {
        const double drawn = seconds([&] {
            SectionSheetRun sheets(db, choices, layout, WindowMessages(nullptr, drawOver));
            if (sheets.placeRange())
                sheets.draw(frmHdmDwg::attachedDrawing);
        });
        const double written = seconds([&] { saveDxf(*terravolMain().AcadDoc, ours); });
        drawing.push_back(drawn);
        writing.push_back(written);
        total.push_back(drawn + written);
    }
    const double peak = statusMegabytes("VmHWM:");
    const Counts drawn = countsOf(*terravolMain().AcadDoc);
    // The limit writes our drawing right after our runs, in the state of the machine they met (ezdxf's
    // gigabytes not yet taken and given back).
    const std::string bytes = bench::fileBytes(ours);
    const QString limitFile = directory.filePath(QStringLiteral("limit.dxf"));
    const DxfFrame frame = dxfFrame(bytes);
    const bench::Spread limitWriting =
        bench::spreadMs(kRuns, [&] { writeAtTheLimit(*terravolMain().AcadDoc, frame, limitFile); });
    if (bench::fileBytes(limitFile) != bytes)
        fail(QStringLiteral("the limit wrote other bytes"));

    std::printf("%s, %s:\n", engine, name);
    printCounts("drawn by us", drawn);
    std::printf("    ours (median of %d): database to drawing %.3f s + DXF %.3f s = %.3f s; resident peak %.0f MB "
                "(%.0f MB resident before the first run)\n",
                kRuns, bench::medianOf(drawing), bench::medianOf(writing), bench::medianOf(total), peak,
                residentBefore);
    if (withEzdxf) {
        const EzdxfResult yardstick = ezdxf(ours, directory.filePath(QStringLiteral("ezdxf.dxf")));
        printCounts("built by ezdxf", yardstick.built);
        printCounts("ezdxf's file, read back", yardstick.readBack);
        if (drawn != yardstick.built || drawn != yardstick.readBack)
            fail(QStringLiteral("the two sides do not hold the same entities"));
        std::printf("    ezdxf (median of 3): build and write %.3f s; resident peak %.0f MB\n", yardstick.seconds,
                    yardstick.peakMegabytes);
        std::printf("    ezdxf / ours end to end: %.1f (aim: at least 10)\n",
                    yardstick.seconds / bench::medianOf(total));
    }

    // The limit's layout has a peak of its own.
    eraseDrawing();
    Counts laidOut{};
    // Made anew each time, so that its peak is not met by rows a run before it read.
    const auto layingOut = [&] { laidOut = SheetLimit(db, project, choices).layOut(layout); };
    const bench::Spread limitLayout = bench::spreadMs(kRuns, layingOut);
    printCounts("laid out by the limit", laidOut);
    if (laidOut != drawn)
        fail(QStringLiteral("the limit laid out other entities"));
    const bench::Spread limit{limitLayout.min + limitWriting.min, limitLayout.median + limitWriting.median,
                              limitLayout.max + limitWriting.max};
    std::sort(total.begin(), total.end());
    std::printf("    limit: native reads and the core's layout %.0f/%.0f/%.0f ms, peak %.0f MB; the same %.0f MB "
                "written, numbers formatted, %.0f/%.0f/%.0f ms\n",
                limitLayout.min, limitLayout.median, limitLayout.max, bench::peakMb(layingOut), bytes.size() / 1e6,
                limitWriting.min, limitWriting.median, limitWriting.max);
    std::printf("    ours min/median/max %.0f/%.0f/%.0f ms; limit (the two steps' sums) %.0f/%.0f/%.0f ms; "
                "ours / limit %.2f\n",
                total.front() * 1000, bench::medianOf(total) * 1000, total.back() * 1000, limit.min, limit.median,
                limit.max, bench::medianOf(total) * 1000 / limit.median);
}

void onEngine(test::Engine engine, const QDir &directory)
{
    const char *name = engine == test::Engine::Desktop ? "desktop" : "server";
    test::ScratchProjectDatabase scratch(engine);
    Database db;
    const DbResult<bench::GeneratedProject> project = bench::generateProjectIn(scratch, db);
    if (!project)
        fail(project.error().text);
    std::printf("%s: generated %lld stations, %lld lines, %lld points\n", name,
                qlonglong(project->stationNames.size()), project->lines, project->points);
    for (SheetLayout layout : {SheetLayout::OnePerSheet, SheetLayout::SeveralPerSheet})
        layoutEndToEnd(name, db, *project, layout, directory);
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    // A folder given on the command line keeps the files our runs wrote, to compare them with another build's;
    // --no-ezdxf holds ours against the limit alone.
    QStringList arguments = app.arguments().mid(1);
    withEzdxf = !arguments.removeOne(QStringLiteral("--no-ezdxf"));
    QTemporaryDir scratch;
    const QDir directory(arguments.isEmpty() ? scratch.path() : arguments.front());
    onEngine(test::Engine::Desktop, directory);
    if (test::testServerConfigured())
        onEngine(test::Engine::Server, directory);
    else
        std::printf("server: skipped (run through scripts/with-test-server.sh)\n");
    return 0;
}
