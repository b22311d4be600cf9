/*
 * Reads the points of a station's line and redraws the preview of a section in the shared CAD
 * document. proGetHdmx supplies points, and previewSectionLine erases the document, takes the
 * datum from the edited line and draws both lines and the centre line from it. The centre
 * elevation is passed by reference from one drawing step to the next, so the order of the steps
 * matters.
 */
#include "ui/LinePreview.h"

#include "core/LineTypeNames.h"
#include "data/LinesAndPoints.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/messages/MessageService.h"
#include "platform/messages/WaitCursor.h"
#include "ui/CadLink.h"
#include "ui/DatabaseFailure.h"
#include "ui/TerravolMain.h"

namespace terravol {

namespace {

constexpr QChar kEnter(13);
constexpr int kRed = 1;
constexpr int kGreen = 3;

// Draws a line of at least two points and styles its polyline; CenElev follows DrawHdmLine's rule.
void drawStyledLine(const HdmxPoints &line, double datum, double &centreElevation, int colour, const QString &linetype,
                    double linetypeScale)
{
    // Too short a line also leaves centreElevation as it was.
    if (line.size() < 2)
        return;
    tryDrawingStep([&] {
        LwPolyline *polyline = nullptr;
        DrawHdmLine({0, datum}, datum, centreElevation, line, polyline);
        polyline->setColor(colour);
        polyline->setLinetype(linetype);
        // A scale of 0 means that the polyline keeps the scale it was made with.
        if (linetypeScale > 0)
            polyline->setLinetypeScale(linetypeScale);
        polyline->Update();
    });
}

void drawCentreLineAndStation(DrawingSpace &space, const QString &stationName, double datum, double centre)
{
    // The centre line reaches 1 beyond both elevations, whichever is higher: datum 100 and centre
    // 103 give a line from 104 down to 99, with the text at 104.
    const double upper = std::max(datum, centre) + 1;
    const double lower = std::min(datum, centre) - 1;
    tryDrawingStep([&] {
        Line *line = space.AddLine({0, upper}, {0, lower});
        line->setColor(kRed);
        line->setLinetype(QStringLiteral("CENTER"));
        line->setLinetypeScale(1);
        line->Update();
    });
    tryDrawingStep([&] { space.AddText(QStringLiteral("桩号:") + stationName, {-2, upper}, 0.5); });
}

} // namespace

std::optional<HdmxPoints> proGetHdmx(Database &db, const QString &strStaName, const QString &strLineCode,
                                     const LineIdLookup &intLineID, DatabaseFailures &failures)
{
    // Only -1 brings in the ground line. An id of 0 goes on to the read below, and an empty
    // optional, a failed lookup, compares unequal to -1 and returns without points.
    std::optional<qint64> lineId = intLineID(strStaName, strLineCode);
    if (lineId == -1)
        lineId = intLineID(strStaName, QString::fromUtf8(GroundLineName));
    if (!lineId)
        return std::nullopt;
    const DbResult<HdmxPoints> points = LinesAndPoints(db).hdmxPoints(*lineId);
    if (failures.tell(points))
        return std::nullopt;
    if (points->empty())
        showMessage(QStringLiteral("桩号") + strStaName + QStringLiteral("中的 ") + strLineCode
                    + QStringLiteral(" 线无数据！"));
    return *points;
}

double previewDatum(const HdmxPoints &editedLine)
{
    double datum = 0;
    // The bound is written i + 1 < size because size() - 1 would wrap around for an empty line. A
    // later match replaces an earlier one: (-5, 10), (0, 12), (0, 13), (5, 11) gives 13.
    for (std::size_t i = 0; i + 1 < editedLine.size(); ++i) {
        if (editedLine[i].x == 0 && editedLine[i].y != 0)
            datum = editedLine[i].y;
    }
    return datum;
}

void previewSectionLine(const QString &stationName, const HdmxPoints &editedLine, const HdmxPoints &groundLine)
{
    WaitCursor hourglass;
    InitAutoCAD();
    TerravolMain &main = terravolMain();
    // The document and model space may still be unset after InitAutoCAD; nothing is erased or
    // drawn then.
    if (!main.AcadDoc || !main.AcadModelSpace)
        return;
    // Erase keeps asking for objects after "All", so the second Enter is needed to end the
    // selection and run the command.
    tryDrawingStep([&] {
        main.AcadDoc->SendCommand(QStringLiteral("Erase") + kEnter + QStringLiteral("All") + kEnter + kEnter);
    });
    const double datum = previewDatum(editedLine);
    // Both lines may change this value, and the centre line takes what is left after the ground
    // line. It stays 0 when neither line has two points.
    double centre = 0;
    {
        // The batch is destroyed at the end of this block, before the view is zoomed to the
        // finished drawing.
        DrawingBatch batch(*main.AcadDoc);
        drawStyledLine(editedLine, datum, centre, kRed, QStringLiteral("continuous"), 0);
        drawStyledLine(groundLine, datum, centre, kGreen, QStringLiteral("HIDDEN"), 0.2);
        drawCentreLineAndStation(*main.AcadModelSpace, stationName, datum, centre);
    }
    if (main.AcadApp)
        main.AcadApp->zoomExtents();
}

} // namespace terravol
