// Writing the DXF file of a long drawing run: 5,000 one-section sheets of about 150 entities each, by our
// writer (five times), by a plain buffered writer of the same entities with the same properties, handles and
// subclass markers (PlainDxf.h, shared with the sheets' limit: the strongest yardstick, five times), by dxflib
// (a native C++ writer of the same entities; three times to the file, and three times to /dev/null: dxflib
// flushes its stream after most values, so without the file system it shows its best), and by ezdxf (it reads
// our file first; only its writing is timed, three times). Before the times are reported, every file is read back and
// its entities counted by kind against the drawing's.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "PlainDxf.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DxfWriter.h"

using namespace terravol;

namespace {

// Draws one large drawing in memory, has several DXF writers save it in turn, and compares their
// times. The drawing is built once and passed around as const, so the writers get the same
// entities. Each C++ writer runs as a callback under secondsOf, while ezdxf runs in a Python
// process that times itself and needs our file to exist first. The files are then read back into
// Counts, and a mismatch with the drawing ends the program with status 1 before a time is printed.
constexpr int kSheets = 5000;
// Equal to the width of the outer frame, so neighbouring sheets share an edge: sheet 1 starts at x
// = 74.
constexpr double kSheetLength = 74;
constexpr int kRuns = 5;
// Applies to dxflib alone. The Python script has its own range(3), and the report spells out its 3
// runs, so a change here does not reach ezdxf.
constexpr int kYardstickRuns = 3;
const char *const kPython = "/usr/bin/python3";

Text *label(DrawingSpace &space, const QString &text, double x, double y, double height = 0.75)
{
    return space.AddText(text, {x, y, 0}, height);
}

// About what a one-section sheet holds: frame, four lines with their centre markers, centre line and
// labels, the header and footer, the table grid and its point texts.
void drawSheet(DrawingSpace &space, int sheet)
{
    // Every x below is taken from this left edge. A sheet comes to 10 polylines, 34 lines and 106
    // texts, 150 entities; changing a loop below changes the load that the times stand for.
    const double x0 = sheet * kSheetLength;
    space.AddLightWeightPolyline({x0, 0, x0 + 74, 0, x0 + 74, 52, x0, 52, x0, 0})->setColor(kColorWhite);
    LwPolyline *inner = space.AddLightWeightPolyline({x0 + 5, 2, x0 + 69, 2, x0 + 69, 50, x0 + 5, 50, x0 + 5, 2});
    inner->setLineweight(15);
    const double xc = x0 + 30.6;
    const double yc = 27.33;
    const int colours[] = {kColorRed, kColorMagenta, kColorYellow, kColorGreen};
    for (int line = 0; line < 4; ++line) {
        // Lifts the four lines by 0, 0.3, 0.6 and 0.9 so that they do not coincide; the first and
        // last are HIDDEN, the middle two continuous.
        const double lift = 0.3 * line;
        LwPolyline *polyline = space.AddLightWeightPolyline({xc - 20, yc - 3 + lift, xc - 12, yc + lift, xc - 4.5,
                                                             yc + lift, xc, yc + 0.02 + lift, xc + 4.5, yc + lift,
                                                             xc + 12, yc + lift, xc + 30, yc - 2 + lift});
        polyline->setColor(colours[line]);
        polyline->setLinetype(line % 3 == 0 ? QStringLiteral("HIDDEN") : QStringLiteral("continuous"));
        polyline->setLineweight(30);
        // The triangle is closed by repeating its first point, so it has four vertices and does
        // not depend on a closed flag.
        space.AddLightWeightPolyline(
            {xc, yc + lift, xc - 0.2, yc + 0.2 + lift, xc + 0.2, yc + 0.2 + lift, xc, yc + lift});
        // Fifteen significant digits hide the binary rounding of 0.3 * line, so the labels read
        // 101.5, 101.8, 102.1 and 102.4.
        label(space, QString::number(101.5 + lift, 'g', 15), xc + 0.2, yc + 0.2 + lift, 0.5);
    }
    Line *centre = space.AddLine({xc, yc + 2, 0}, {xc, yc - 1, 0});
    centre->setColor(kColorRed);
    centre->setLinetype(QStringLiteral("CENTER"));
    label(space, QStringLiteral("桩号:K%1+000.00").arg(sheet), xc - 2, yc + 2, 0.5);
    label(space, QStringLiteral("填=12.34   挖=5.67"), xc - 2, yc - 1, 0.5);
    // The first x draws the horizontal rule 64 units across to the inner frame; the other two draw
    // uprights from 50 down to 46.55. The equality test is exact because both sides compute the
    // same x0 + 5.
    for (double x : {x0 + 5, x0 + 13.5, x0 + 58})
        space.AddLine({x, 50, 0}, {x + (x == x0 + 5 ? 64 : 0), x == x0 + 5 ? 50 : 46.55, 0});
    // These six texts share one position, which changes neither their number nor the properties a
    // writer has to put out.
    for (const char *text : {"面积:", " T =12.34", " W =5.67", "图例:", "设计线", "实测线"})
        label(space, QString::fromUtf8(text), x0 + 6, 48);
    Text *title = label(space, QStringLiteral("某某公路 K%1+000.00").arg(sheet), x0 + 37, 48.3, 1.125);
    // The one text on the sheet that is given an alignment, so it is what exercises the centred
    // branch of the dxflib writer and the second text point.
    title->setAlignment(kAlignmentMiddleCenter);
    title->setTextAlignmentPoint({x0 + 37, 48.3, 0});
    for (double legend : {0.0, 1.0})
        space.AddLine({x0 + 65, 49 - legend, 0}, {x0 + 68.5, 49 - legend, 0})->setLineweight(30);
    label(space, QStringLiteral("打印时间: 2024-05-01"), x0 + 6, 2.9);
    label(space, QStringLiteral("制表人"), x0 + 48, 2.9);
    for (int row = 1; row <= 11; ++row) {
        // Row 1 lies at 5.45 and row 11 at 22.7, the two ends of the column lines below; a change
        // to the row height must be carried over to them.
        const double y = 2 + (row + 1) * 1.725;
        space.AddLine({x0 + 5, y, 0}, {x0 + 69, y, 0})->setColor(kColorRed);
        label(space, QStringLiteral("设计标高"), x0 + 5.3, y + 0.3);
    }
    for (int column = 1; column <= 17; ++column) {
        const double x = x0 + 10 + (column - 1) * 3.47;
        space.AddLine({x, 5.45, 0}, {x, 22.7, 0})->setColor(kColorRed);
    }
    // Fills 17 columns a row from the bottom: cell 16 ends the first row, cell 17 starts the
    // second, and cell 79 lands in column 11 of the fifth row with the text 100.29.
    for (int cell = 0; cell < 80; ++cell)
        label(space, QString::number(99.5 + cell * 0.01, 'f', 2), x0 + 10.3 + (cell % 17) * 3.47,
              6 + (cell / 17) * 1.725);
}

const DrawingDocument &runDrawing()
{
    static DrawingDocument document;
    // An empty model space marks the first call; later calls return the same drawing. The line
    // types and the text style are set up before the sheets that use them.
    if (document.ModelSpace().entities().empty()) {
        document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin"));
        document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
        document.SendCommand(QStringLiteral("-style\rZelmut\r宋体\r\r\r\r\r\r"));
        for (int sheet = 0; sheet < kSheets; ++sheet)
            drawSheet(document.ModelSpace(), sheet);
    }
    return document;
}

// Entities by kind: polylines, lines, texts.
using Counts = std::array<long, 3>;

Counts countsOf(const DrawingDocument &document)
{
    Counts counts{};
    for (const auto &entity : document.ModelSpace().entities())
        ++counts[int(entity->kind())];
    return counts;
}

// The same drawing through dxflib: its header, tables, blocks and objects, and every entity with its
// colour, line type, line weight, line-type scale, text style and alignment.
void writeWithDxflib(const DrawingDocument &document, const std::string &path)
{
    DL_Dxf dxf;
    // dxflib hands over a writer that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<DL_WriterA> out(dxf.out(path.c_str(), DL_Codes::AC1015));
    DL_WriterA &dw = *out;
    dxf.writeHeader(dw);
    // writeHeader leaves its section open, so further variables can be added until sectionEnd; a
    // variable is its name under group 9 followed by its value.
    dw.dxfString(9, "$LTSCALE");
    dw.dxfReal(40, document.ltscale());
    dw.sectionEnd();
    dw.sectionTables();
    dxf.writeVPort(dw);
    // The two extra entries are BYBLOCK and BYLAYER, written just below and not taken from the
    // document's list.
    dw.tableLinetypes(int(document.Linetypes().entries().size()) + 2);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    for (const Linetype &linetype : document.Linetypes().entries()) {
        // A copy, because dxflib takes the dashes through a non-const pointer; it must outlive the
        // write call that reads it.
        std::vector<double> pattern = linetype.pattern;
        double length = 0;
        // Gaps are negative in a pattern, so the total length needs absolute values: 0.5, -0.25
        // makes 0.75, not 0.25.
        for (double dash : pattern)
            length += std::abs(dash);
        dxf.writeLinetype(dw, DL_LinetypeData(linetype.name.toStdString(), linetype.description.toStdString(), 0,
                                              int(pattern.size()), length, pattern.data()));
    }
    dw.tableEnd();
    dw.tableLayers(1);
    // One layer is enough, since the entities below are all written on layer 0.
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("0", 7, -1, "CONTINUOUS", 1.0));
    dw.tableEnd();
    dw.tableStyle(int(document.textStyles().size()));
    for (const TextStyle &style : document.textStyles())
        dxf.writeStyle(dw,
                       DL_StyleData(style.name.toStdString(), 0, 0.0, 1.0, 0.0, 0, 2.5, style.font.toStdString(), ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
    // Unlike the view, UCS and dimension style calls above, this one leaves its table open, so a
    // tableEnd has to follow.
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();
    dw.sectionBlocks();
    // The two spaces are declared as empty blocks; the model space's contents go into the entities
    // section instead.
    for (const char *block : {"*Model_Space", "*Paper_Space"}) {
        dxf.writeBlock(dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, block);
    }
    dw.sectionEnd();
    dw.sectionEntities();
    for (const auto &entity : document.ModelSpace().entities()) {
        const DL_Attributes attributes("0", entity->color(), entity->lineweight(), entity->linetype().toStdString(),
                                       entity->linetypeScale());
        // The kind tells the concrete class, which is what makes the static_casts below valid.
        switch (entity->kind()) {
        case Entity::Kind::LwPolyline: {
            const auto &polyline = static_cast<const LwPolyline &>(*entity);
            // The vertex count is written ahead of the vertices, so it must equal the number of
            // writeVertex calls that follow before writePolylineEnd.
            dxf.writePolyline(dw, DL_PolylineData(int(polyline.vertices().size()), 0, 0, polyline.isClosed() ? 1 : 0),
                              attributes);
            for (const DrawingPoint &vertex : polyline.vertices())
                dxf.writeVertex(dw, DL_VertexData(vertex.x, vertex.y, 0, 0));
            dxf.writePolylineEnd(dw);
            break;
        }
        case Entity::Kind::Line: {
            const auto &line = static_cast<const Line &>(*entity);
            dxf.writeLine(
                dw, DL_LineData(line.startPoint().x, line.startPoint().y, 0, line.endPoint().x, line.endPoint().y, 0),
                attributes);
            break;
        }
        case Entity::Kind::Text: {
            const auto &text = static_cast<const Text &>(*entity);
            const bool centred = text.alignment() == kAlignmentMiddleCenter;
            const DrawingPoint at = text.insertionPoint(), aligned = text.textAlignmentPoint();
            // DXF splits the alignment in two: horizontal 1 with vertical 2 is middle centre, and
            // 0 with 0 is left on the baseline, used here for any other alignment.
            dxf.writeText(dw,
                          DL_TextData(at.x, at.y, 0, aligned.x, aligned.y, 0, text.height(), 1.0, 0, centred ? 1 : 0,
                                      centred ? 2 : 0, text.textString().toStdString(), text.styleName().toStdString(),
                                      0.0),
                          attributes);
            break;
        }
        }
    }
    dw.sectionEnd();
    dxf.writeObjects(dw);
    dxf.writeObjectsEnd(dw);
    dw.dxfEOF();
    // Closing inside the function keeps the last flush to the file within the measured time.
    dw.close();
}

// The plain writer around the entities: only the sections a reader needs.
void writePlainly(const DrawingDocument &document, const std::string &path)
{
    bench::PlainDxfWriter out(path);
    out.tag(0, "SECTION");
    out.tag(2, "HEADER");
    out.tag(9, "$ACADVER");
    // AC1021 is the first DXF version whose text is UTF-8, so the Chinese labels need no escapes.
    out.tag(1, "AC1021");
    out.tag(0, "ENDSEC");
    out.tag(0, "SECTION");
    out.tag(2, "ENTITIES");
    out.modelSpace(document, 0x40, 0x1F);
    out.tag(0, "ENDSEC");
    out.tag(0, "EOF");
}

// Counts the entities of a DXF file as dxflib's reader finds them.
class EntityCounter : public DL_CreationAdapter
{
public:
    // Called once per polyline; its vertices arrive through another callback, which the adapter
    // ignores, so they do not disturb the count.
    void addPolyline(const DL_PolylineData &) override { ++counts[0]; }
    void addLine(const DL_LineData &) override { ++counts[1]; }
    void addText(const DL_TextData &) override { ++counts[2]; }
    Counts counts{};
};

Counts readBack(const std::string &path)
{
    EntityCounter counter;
    // A file that cannot be opened leaves the counts at zero, which main then reports as a
    // mismatch.
    DL_Dxf().in(path, &counter);
    return counter.counts;
}

// The seconds of `runs` calls of `write`, fastest first.
std::vector<double> secondsOf(int runs, const std::function<void()> &write)
{
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run)
        seconds.push_back(bench::elapsedMs(write) / 1000);
    // Sorting lets main take the minimum from the front and the maximum from the back.
    std::ranges::sort(seconds);
    return seconds;
}

// Median seconds of `runs` calls of `write`.
double medianSeconds(int runs, const std::function<void()> &write)
{
    return bench::medianOf(secondsOf(runs, write));
}

struct EzdxfResult
{
    // The zeros double as the failure result: they cannot equal the counts of a drawing with
    // entities, so a failed Python run ends in main's mismatch branch.
    double seconds = 0;
    Counts read{};    // in our file, as ezdxf reads it
    Counts written{}; // in the file ezdxf wrote, read back
};

// ezdxf reads our file, counts its entities, writes it three times (timed) and counts what it wrote.
EzdxfResult ezdxf(const QString &path)
{
    // Prints exactly three lines, which the code below relies on: the counts read from our file,
    // the median seconds, and the counts of the file it wrote. With -c, sys.argv[1] is the first
    // argument after the script.
    const char *script = "import sys, time, statistics, ezdxf\n"
                         "def counts(doc):\n"
                         "    msp = doc.modelspace()\n"
                         "    return ' '.join(str(len(msp.query(t))) for t in ('LWPOLYLINE', 'LINE', 'TEXT'))\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "print(counts(doc))\n"
                         "times = []\n"
                         "for run in range(3):\n"
                         "    start = time.perf_counter()\n"
                         "    doc.saveas(sys.argv[1] + '.ezdxf.dxf')\n"
                         "    times.append(time.perf_counter() - start)\n"
                         "print(statistics.median(times))\n"
                         "print(counts(ezdxf.readfile(sys.argv[1] + '.ezdxf.dxf')))\n";
    QProcess python;
    python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // -1 waits without a limit; the default of 30 seconds could end the wait before a file of this
    // size is read and written.
    python.waitForFinished(-1);
    EzdxfResult result;
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Catches an interpreter that did not start as well as a script that stopped early, since both
    // leave fewer lines.
    if (lines.size() != 3) {
        std::fprintf(stderr, "ezdxf failed: %s\n", python.readAllStandardError().constData());
        return result;
    }
    const auto parse = [](const QString &line) {
        Counts counts{};
        const QStringList fields = line.split(u' ');
        // Bounded by both the array and the fields found, so a short line leaves the remaining
        // counts at zero.
        for (int i = 0; i < 3 && i < fields.size(); ++i)
            counts[i] = fields[i].toLong();
        return counts;
    };
    result.read = parse(lines[0]);
    result.seconds = lines[1].toDouble();
    result.written = parse(lines[2]);
    return result;
}

void printCounts(const char *what, const Counts &counts)
{
    std::printf("  %-34s %7ld polylines %7ld lines %7ld texts\n", what, counts[0], counts[1], counts[2]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Deleted with its contents when main returns, on the failure path too; ezdxf's output lies
    // beside ours and goes with it.
    QTemporaryDir directory;
    const DrawingDocument &document = runDrawing();
    const QString ours = directory.filePath(QStringLiteral("ours.dxf"));
    const std::string dxflibPath = directory.filePath(QStringLiteral("dxflib.dxf")).toStdString();

    const std::string plainPath = directory.filePath(QStringLiteral("plain.dxf")).toStdString();

    const std::vector<double> ourRuns = secondsOf(kRuns, [&] { saveDxf(document, ours); });
    const double ourSeconds = bench::medianOf(ourRuns);
    rusage usage{};
    // Read before the other writers run, because the peak never falls again and their memory would
    // be counted as ours.
    getrusage(RUSAGE_SELF, &usage);
    const std::vector<double> plainRuns = secondsOf(kRuns, [&] { writePlainly(document, plainPath); });
    const double dxflibSeconds = medianSeconds(kYardstickRuns, [&] { writeWithDxflib(document, dxflibPath); });
    // Runs to /dev/null leave no file, so the read-back below uses the one from the runs before.
    const double dxflibNullSeconds = medianSeconds(kYardstickRuns, [&] { writeWithDxflib(document, "/dev/null"); });
    const EzdxfResult ezdxfResult = ezdxf(ours);

    const Counts drawn = countsOf(document);
    const Counts oursRead = readBack(ours.toStdString()), dxflibRead = readBack(dxflibPath),
                 plainRead = readBack(plainPath);
    std::printf("Entities:\n");
    printCounts("drawn", drawn);
    printCounts("our file, read by dxflib", oursRead);
    printCounts("our file, read by ezdxf", ezdxfResult.read);
    printCounts("dxflib's file, read by dxflib", dxflibRead);
    printCounts("the plain writer's, by dxflib", plainRead);
    printCounts("ezdxf's file, read by ezdxf", ezdxfResult.written);
    // Ours is checked through two independent readers, so an entity that just one of them accepts
    // still counts as a failure.
    if (oursRead != drawn || ezdxfResult.read != drawn || dxflibRead != drawn || ezdxfResult.written != drawn
        || plainRead != drawn) {
        std::printf("the files do not hold the same entities\n");
        return 1;
    }
    std::printf("File sizes: ours %.1f MB, dxflib %.1f MB\n", QFileInfo(ours).size() / 1e6,
                QFileInfo(QString::fromStdString(dxflibPath)).size() / 1e6);
    std::printf("Median seconds: ours %.3f (%d runs), dxflib %.3f to the file and %.3f to /dev/null (%d runs each), "
                "ezdxf %.3f (3 runs)\n",
                ourSeconds, kRuns, dxflibSeconds, dxflibNullSeconds, kYardstickRuns, ezdxfResult.seconds);
    // Above 1 means ours is faster: 6 seconds against 2 prints 3.0. The ours / plain ratio at the
    // end runs the other way, and above 1 there means ours is slower.
    std::printf("dxflib / ours %.1f (to /dev/null %.1f), ezdxf / ours %.1f (aim: ours at least as fast as dxflib)\n",
                dxflibSeconds / ourSeconds, dxflibNullSeconds / ourSeconds, ezdxfResult.seconds / ourSeconds);
    // Linux gives ru_maxrss in kilobytes, so one division by 1024 yields megabytes.
    std::printf("Peak memory of the drawing and our writer: %.0f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("Seconds min/median/max: ours %.3f/%.3f/%.3f, the plain buffered writer %.3f/%.3f/%.3f; "
                "ours / plain %.2f\n",
                ourRuns.front(), ourSeconds, ourRuns.back(), plainRuns.front(), bench::medianOf(plainRuns),
                plainRuns.back(), ourSeconds / bench::medianOf(plainRuns));
    return 0;
}
