// Writing the DXF file of a long drawing run: 5,000 one-section sheets of about 150 entities each, against
// ezdxf writing the same entities (it reads our file first; only its writing is timed).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DxfWriter.h"

using namespace terravol;

namespace {

constexpr int kSheets = 5000;
constexpr double kSheetLength = 74;
const char *const kPython = "/usr/bin/python3";

Text *label(DrawingSpace &space, const QString &text, double x, double y, double height = 0.75)
{
    return space.AddText(text, {x, y, 0}, height);
}

// About what a one-section sheet holds: frame, four lines with their centre markers, centre line and
// labels, the header and footer, the table grid and its point texts.
void drawSheet(DrawingSpace &space, int sheet)
{
    const double x0 = sheet * kSheetLength;
    space.AddLightWeightPolyline({x0, 0, x0 + 74, 0, x0 + 74, 52, x0, 52, x0, 0})->setColor(kColorWhite);
    LwPolyline *inner = space.AddLightWeightPolyline({x0 + 5, 2, x0 + 69, 2, x0 + 69, 50, x0 + 5, 50, x0 + 5, 2});
    inner->setLineweight(15);
    const double xc = x0 + 30.6;
    const double yc = 27.33;
    const int colours[] = {kColorRed, kColorMagenta, kColorYellow, kColorGreen};
    for (int line = 0; line < 4; ++line) {
        const double lift = 0.3 * line;
        LwPolyline *polyline = space.AddLightWeightPolyline(
            {xc - 20, yc - 3 + lift, xc - 12, yc + lift, xc - 4.5, yc + lift, xc, yc + 0.02 + lift, xc + 4.5,
             yc + lift, xc + 12, yc + lift, xc + 30, yc - 2 + lift});
        polyline->setColor(colours[line]);
        polyline->setLinetype(line % 3 == 0 ? QStringLiteral("HIDDEN") : QStringLiteral("continuous"));
        polyline->setLineweight(30);
        space.AddLightWeightPolyline({xc, yc + lift, xc - 0.2, yc + 0.2 + lift, xc + 0.2, yc + 0.2 + lift, xc, yc + lift});
        label(space, QString::number(101.5 + lift, 'g', 15), xc + 0.2, yc + 0.2 + lift, 0.5);
    }
    Line *centre = space.AddLine({xc, yc + 2, 0}, {xc, yc - 1, 0});
    centre->setColor(kColorRed);
    centre->setLinetype(QStringLiteral("CENTER"));
    label(space, QStringLiteral("桩号:K%1+000.00").arg(sheet), xc - 2, yc + 2, 0.5);
    label(space, QStringLiteral("填=12.34   挖=5.67"), xc - 2, yc - 1, 0.5);
    for (double x : {x0 + 5, x0 + 13.5, x0 + 58})
        space.AddLine({x, 50, 0}, {x + (x == x0 + 5 ? 64 : 0), x == x0 + 5 ? 50 : 46.55, 0});
    for (const char *text : {"面积:", " T =12.34", " W =5.67", "图例:", "设计线", "实测线"})
        label(space, QString::fromUtf8(text), x0 + 6, 48);
    Text *title = label(space, QStringLiteral("某某公路 K%1+000.00").arg(sheet), x0 + 37, 48.3, 1.125);
    title->setAlignment(kAlignmentMiddleCenter);
    title->setTextAlignmentPoint({x0 + 37, 48.3, 0});
    for (double legend : {0.0, 1.0})
        space.AddLine({x0 + 65, 49 - legend, 0}, {x0 + 68.5, 49 - legend, 0})->setLineweight(30);
    label(space, QStringLiteral("打印时间: 2024-05-01"), x0 + 6, 2.9);
    label(space, QStringLiteral("制表人"), x0 + 48, 2.9);
    for (int row = 1; row <= 11; ++row) {
        const double y = 2 + (row + 1) * 1.725;
        space.AddLine({x0 + 5, y, 0}, {x0 + 69, y, 0})->setColor(kColorRed);
        label(space, QStringLiteral("设计标高"), x0 + 5.3, y + 0.3);
    }
    for (int column = 1; column <= 17; ++column) {
        const double x = x0 + 10 + (column - 1) * 3.47;
        space.AddLine({x, 5.45, 0}, {x, 22.7, 0})->setColor(kColorRed);
    }
    for (int cell = 0; cell < 80; ++cell)
        label(space, QString::number(99.5 + cell * 0.01, 'f', 2), x0 + 10.3 + (cell % 17) * 3.47, 6 + (cell / 17) * 1.725);
}

DrawingDocument &runDrawing()
{
    static DrawingDocument document;
    if (document.ModelSpace().entities().empty()) {
        document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin"));
        document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
        document.SendCommand(QStringLiteral("-style\rZelmut\r宋体\r\r\r\r\r\r"));
        for (int sheet = 0; sheet < kSheets; ++sheet)
            drawSheet(document.ModelSpace(), sheet);
    }
    return document;
}

// Seconds ezdxf takes to write the entities of `path` (read first, untimed).
double ezdxfWriteSeconds(const QString &path)
{
    const char *script = "import sys, time, ezdxf\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "start = time.perf_counter()\n"
                         "doc.saveas(sys.argv[1] + '.ezdxf.dxf')\n"
                         "print(time.perf_counter() - start)\n";
    QProcess python;
    python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    python.waitForFinished(-1);
    bool isNumber = false;
    const double seconds = python.readAllStandardOutput().trimmed().toDouble(&isNumber);
    if (!isNumber)
        std::fprintf(stderr, "ezdxf failed: %s\n", python.readAllStandardError().constData());
    return isNumber ? seconds : 0;
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_WriteDxf(benchmark::State &state)
{
    const DrawingDocument &document = runDrawing();
    const QString path = workDir().filePath(QStringLiteral("run.dxf"));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        saveDxf(document, path);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ourSeconds = seconds / double(state.iterations());
    static const double ezdxfSeconds = ezdxfWriteSeconds(path);
    state.counters["entities"] = double(document.ModelSpace().entities().size());
    state.counters["ezdxf_s"] = ezdxfSeconds;
    state.counters["ours_s"] = ourSeconds;
    state.counters["times_faster_than_ezdxf"] = ezdxfSeconds / ourSeconds;
}
BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
