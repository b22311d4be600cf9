// Repainting the drawing window at road scale: one-section sheets drawn by the sheet routines (frame,
// section, header, table: about 150 entities each), 50 of them and 5,000 of them in one drawing. A repaint
// at the zoom of one sheet should cost about the same in both; zoom extents shows everything in dots.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "Harness.h"
#include "core/SheetTable.h"
#include "platform/drawing/DrawingCanvas.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/PlanDrawing.h"

using namespace terravol;

namespace {

// Builds drawings of a chosen number of road sheets and times how long a canvas takes to render
// them into an image. roadDrawing turns station numbers into section lines, areas and table
// points, and adds the planned sheets to the model space. viewOf keeps one drawing and canvas per
// sheet count, so the two repaint benchmarks share them and set their own zoom before timing. The
// first-repaint benchmark bypasses that store and builds a fresh pair in each iteration.
constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 720;
const LineBoxes kBoxes{"第一期", "第二期"};

// A road section whose lines have a dozen points each and change a little from station to station.
SectionLines stationLines(int station)
{
    // Levels climb by 0.01 a station and start again after 300, so z runs from 100 to 102.99; the
    // tilt cycles over seven stations from -0.06 to 0.06.
    const double z = 100 + 0.01 * (station % 300);
    const double tilt = 0.02 * (station % 7 - 3);
    SectionLines lines;
    // fmod keeps the sign of x, so abs is needed to make the ripple a lift on both sides: x = -20
    // leaves -2 and raises the ground by 0.2.
    for (double x : {-24.0, -20.0, -16.5, -13.0, -10.0, -6.5, -3.0, 0.0, 3.5, 7.0, 11.0, 15.0, 19.5, 26.0})
        lines.ground.push_back({x, z + tilt * x - 0.6 + 0.1 * std::abs(std::fmod(x, 3.0))});
    lines.design = {{-14.75, z - 0.9}, {-12.5, z + 1.6},  {-11.25, z + 1.65}, {-7.5, z + 1.71}, {0, z + 1.86},
                    {7.5, z + 1.71},   {11.25, z + 1.65}, {12.5, z + 1.6},    {15.1, z - 0.2}};
    lines.previous = lines.ground;
    lines.current = {{-15.2, z - 0.9}, {-12.5, z + 0.8}, {-6, z + 0.86}, {0, z + 0.95},
                     {6, z + 0.86},    {12.5, z + 0.8},  {15.6, z - 0.1}};
    return lines;
}

std::vector<TablePoint> tablePoints(const SectionLines &lines)
{
    std::vector<TablePoint> points;
    // The position in this array decides the id put on the points: design 1, ground 2, current 3,
    // previous 4.
    const HdmxPoints *roles[] = {&lines.design, &lines.ground, &lines.current, &lines.previous};
    for (std::int64_t id = 0; id < 4; ++id) {
        for (const PlanePoint &point : *roles[id])
            points.push_back({point.x, point.y, id + 1});
    }
    // The comparison sees offsets alone, so the sort must be stable to keep equal offsets in id
    // order: at offset 0 the four lines come out as 1, 2, 3, 4.
    std::stable_sort(points.begin(), points.end(),
                     [](const TablePoint &a, const TablePoint &b) { return a.offset < b.offset; });
    return points;
}

std::unique_ptr<DrawingDocument> roadDrawing(int sheets)
{
    auto document = std::make_unique<DrawingDocument>();
    document->Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin"));
    document->Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
    document->SendCommand(QStringLiteral("-style\rZelmut\r宋体\r\r\r\r\r\r"));
    document->SendCommand(QStringLiteral("ltscale\r2\r"));
    const SheetGeometry sheet = sheetGeometry(SheetInputs{});
    DrawingSpace &space = document->ModelSpace();
    for (int k = 0; k < sheets; ++k) {
        const SectionLines lines = stationLines(k);
        char name[32];
        // Stations are 20 apart and 50 make a kilometre: k = 49 gives K0+980.00 and k = 50 gives
        // K1+000.00.
        std::snprintf(name, sizeof name, "K%d+%03d.00", k / 50, k % 50 * 20);
        const PlanePoint corner = sheetCorner(k, sheet);
        drawPlan(space, planHdmDwg(singleSectionCentre(sheet, corner, *proxyMaxMin(lines.design, lines.ground)), name,
                                   lines, kBoxes));
        drawPlan(space, planTkDwg(sheet, corner));
        drawPlan(space, planHdmTab(sheet, corner,
                                   {name,
                                    "某某高速公路第三合同段",
                                    "2024-05-01",
                                    "张工",
                                    "250",
                                    kBoxes,
                                    sectionAreas(lines.previous, lines.current),
                                    {1, 2, 3, 4},
                                    tablePoints(lines)}));
    }
    return document;
}

// A drawing and its canvas, laid out as the drawing window shows them.
struct View
{
    // Declared before the canvas built on it, because members are destroyed in reverse order and
    // the canvas must go first.
    std::unique_ptr<DrawingDocument> document;
    std::unique_ptr<DrawingCanvas> canvas;
    QImage image{kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied};

    void repaint() { canvas->render(&image); }
};

View &viewOf(int sheets)
{
    // The benchmark library may call a benchmark several times while it settles the iteration
    // count; keeping the views here means 5,000 sheets are drawn once. References into a std::map
    // stay valid when other counts are added.
    static std::map<int, View> views;
    View &view = views[sheets];
    if (!view.document) {
        view.document = roadDrawing(sheets);
        view.canvas = std::make_unique<DrawingCanvas>(*view.document);
        view.canvas->resize(kViewWidth, kViewHeight);
    }
    return view;
}

void send(QWidget &widget, QEvent &&event)
{
    // sendEvent delivers at once and takes no ownership, so a temporary event is enough and the
    // canvas has handled it before the next step.
    QApplication::sendEvent(&widget, &event);
}

// Zoom extents, then wheel in over the middle sheet until it fills the view, and drag it to the middle.
void zoomToMiddleSheet(View &view, int sheets)
{
    DrawingCanvas &canvas = *view.canvas;
    canvas.zoomExtents();
    view.repaint();
    const SheetGeometry sheet = sheetGeometry(SheetInputs{});
    const PlanePoint corner = sheetCorner(sheets / 2, sheet);
    const QPointF centre = canvas.toScreen(corner.x + sheet.length / 2, sheet.height / 2);
    const double pixelsPerUnit = canvas.toScreen(1, 0).x() - canvas.toScreen(0, 0).x();
    // The tighter direction decides, with a 5% margin: a sheet of 64 by 48 would give 0.95 *
    // min(16, 15) = 14.25 pixels per unit.
    const double wanted = 0.95 * std::min(kViewWidth / sheet.length, kViewHeight / sheet.height);
    // Takes 120 units of wheel delta as a zoom by 1.2, so a ratio of 1.44 becomes 240. This must
    // match the canvas's own wheel step, or the sheet will not fit the view.
    const int delta = int(std::lround(120 * std::log(wanted / pixelsPerUnit) / std::log(1.2)));
    send(canvas, QWheelEvent(centre, canvas.mapToGlobal(centre), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false));
    const QPointF middle(kViewWidth / 2.0, kViewHeight / 2.0);
    // The drag starts at the wheel's position, which relies on the zoom having kept the sheet's
    // centre under the cursor.
    send(canvas, QMouseEvent(QEvent::MouseButtonPress, centre, canvas.mapToGlobal(centre), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier));
    send(canvas, QMouseEvent(QEvent::MouseMove, middle, canvas.mapToGlobal(middle), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier));
    send(canvas, QMouseEvent(QEvent::MouseButtonRelease, middle, canvas.mapToGlobal(middle), Qt::LeftButton,
                             Qt::NoButton, Qt::NoModifier));
}

void report(benchmark::State &state, const View &view)
{
    state.counters["entities"] = double(view.document->ModelSpace().entities().size());
}

void BM_RepaintOneSheet(benchmark::State &state)
{
    const int sheets = int(state.range(0));
    View &view = viewOf(sheets);
    zoomToMiddleSheet(view, sheets);
    // One repaint before the loop keeps work done once after a change of view out of the timing.
    view.repaint();
    for (auto _ : state)
        view.repaint();
    report(state, view);
}
BENCHMARK(BM_RepaintOneSheet)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RepaintZoomExtents(benchmark::State &state)
{
    View &view = viewOf(int(state.range(0)));
    view.canvas->zoomExtents();
    view.repaint();
    for (auto _ : state)
        view.repaint();
    report(state, view);
}
BENCHMARK(BM_RepaintZoomExtents)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2);

// The first repaint after a run indexes every entity of the drawing.
void BM_FirstRepaint(benchmark::State &state)
{
    const int sheets = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto document = roadDrawing(sheets);
        auto canvas = std::make_unique<DrawingCanvas>(*document);
        canvas->resize(kViewWidth, kViewHeight);
        QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        canvas->render(&image);
        state.PauseTiming();
        // The canvas goes before its document, and both go while the clock is stopped.
        canvas.reset();
        document.reset();
        state.ResumeTiming();
    }
}
// A fixed count, because building the sheets is untimed and a minimum time could repeat that long
// setup many times.
BENCHMARK(BM_FirstRepaint)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which chooses its platform plugin while it is constructed.
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
