#include "quantities/SectionSheets.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/SheetTable.h"
#include "data/LongRun.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/drawing/PlanDrawing.h"
#include "platform/messages/MessageService.h"
#include "quantities/RangeEnds.h"
#include "quantities/SectionRange.h"
#include "ui/DatabaseFailure.h"
#include "ui/MessageReporter.h"

namespace terravol {

namespace {

constexpr QChar kEnter(13);

// A value that is no number (written by an older build or another program) has no place in a drawing.
bool allFinite(const HdmxPoints &points)
{
    return std::ranges::all_of(points, [](const PlanePoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// One station with everything its section and table are drawn from, each line its own.
struct PreparedSection
{
    const StationRow *station = nullptr;
    SectionLines lines;
    SectionExtents extents;
    // The station's line of each role, none standing in for another: the table lists these.
    TableLineIds ids;
};

class SheetRun
{
public:
    SheetRun(const SectionRange &range, const SectionSheetChoices &choices, DrawingSpace &space, LongRun &run,
             const WindowMessages &messages)
        : m_range(range), m_choices(choices), m_space(space), m_sheet(sheetGeometry(choices.sheet)), m_run(run),
          m_messages(messages)
    {}

    void drawOnePerSheet()
    {
        std::int64_t sheetIndex = 0;
        for (const StationRow &station : m_range.stations()) {
            m_run.item(station.name, [&] {
                const std::optional<PreparedSection> section = prepare(station);
                if (!section)
                    return;
                const PlanePoint corner = sheetCorner(sheetIndex++, m_sheet);
                // The section's label and its table show the same areas.
                const std::optional<FillCutAreas> areas =
                    sectionAreas(section->lines.previous, section->lines.current);
                draw(planHdmDwg(singleSectionCentre(m_sheet, corner, section->extents), station.name.toStdString(),
                                section->lines, m_choices.boxes, areas));
                draw(planTkDwg(m_sheet, corner));
                draw(planHdmTab(m_sheet, corner, tableContent(*section, areas)));
            });
        }
    }

    void drawSeveralPerSheet()
    {
        std::vector<PreparedSection> sections;
        std::vector<SectionExtents> extents;
        for (const StationRow &station : m_range.stations()) {
            m_run.item(station.name, [&] {
                if (std::optional<PreparedSection> section = prepare(station)) {
                    extents.push_back(section->extents);
                    sections.push_back(std::move(*section));
                }
            });
        }
        std::vector<StackedSheet> sheets;
        m_run.item(QStringLiteral("图框"), [&] { sheets = stackSections(m_sheet, extents); });
        for (const StackedSheet &sheet : sheets) {
            m_run.item(sections[sheet.sections.front().section].station->name, [&] {
                draw(planTkDwg(m_sheet, sheet.corner));
                for (const StackedSection &placed : sheet.sections) {
                    const PreparedSection &section = sections[placed.section];
                    draw(planHdmDwg(placed.centre, section.station->name.toStdString(), section.lines,
                                    m_choices.boxes));
                }
            });
        }
    }

private:
    void draw(const DrawingPlan &plan) { drawPlan(m_space, plan); }

    // The station's lines and where it reaches; none, with the reason shown, when it cannot be drawn from
    // lines of its own.
    std::optional<PreparedSection> prepare(const StationRow &station) const
    {
        PreparedSection section;
        section.station = &station;
        if (!findLines(station, section.ids))
            return std::nullopt;
        // A role without a line of its own shows the station's ground line.
        const std::pair<qint64, HdmxPoints *> roles[] = {{section.ids.design, &section.lines.design},
                                                         {section.ids.ground, &section.lines.ground},
                                                         {section.ids.current, &section.lines.current},
                                                         {section.ids.previous, &section.lines.previous}};
        for (const auto &[id, points] : roles) {
            const LineRow *line = m_range.proGetHdmx(station, id);
            const LinePoints &read = m_range.pointsOf(line);
            // A line without points would leave its role empty, and an empty design line places the section
            // about its full elevation, off its sheet.
            const QString fault = line && read.points.empty() ? QStringLiteral(" 没有点")
                                  : read.incompletePoints > 0 ? QStringLiteral(" 有点缺少距离或高程")
                                  : !allFinite(read.points) ? QStringLiteral(" 有点的距离或高程不是有限数值")
                                                            : QString();
            if (!fault.isEmpty()) {
                m_messages.show(Message{QStringLiteral("桩号") + station.name + QStringLiteral("中的 ") + line->name
                                            + fault + QStringLiteral("，未绘制该断面，请检查"),
                                        MsgIcon::Exclamation});
                return std::nullopt;
            }
            *points = read.points;
        }
        const std::optional<SectionExtents> extents = proxyMaxMin(section.lines.design, section.lines.ground);
        if (!extents) {
            m_messages.show(Message{QStringLiteral("桩号") + station.name
                                        + QStringLiteral("的设计线和地面线都没有点，未绘制该断面，请检查"),
                                    MsgIcon::Exclamation});
            return std::nullopt;
        }
        section.extents = *extents;
        return section;
    }

    // The station's design and ground lines, and its previous and current lines by the boxes' names or for
    // the period; false, with the message shown, when the period finds no line up to its start.
    bool findLines(const StationRow &station, TableLineIds &ids) const
    {
        ids.design = m_range.intLineID(station, QString::fromUtf8(DesignLineName));
        ids.ground = m_range.intLineID(station, QString::fromUtf8(GroundLineName));
        if (!m_choices.linesByDates) {
            ids.current = m_range.intLineID(station, QString::fromStdString(m_choices.boxes.current));
            ids.previous = m_range.intLineID(station, QString::fromStdString(m_choices.boxes.previous));
            return true;
        }
        const SectionRange::LineTime lines =
            m_range.proGetLineTime(station, m_choices.periodStart, m_choices.periodEnd);
        if (!lines.previous) {
            m_messages.show(Message{station.name + QStringLiteral("地面线未建立或时间输入有误!")});
            return false;
        }
        ids.previous = lines.previous->id;
        ids.current = -1;
        if (lines.current)
            ids.current = lines.current->id;
        else
            m_messages.show(Message{station.name + QStringLiteral("本期没有施工!")});
        return true;
    }

    SheetTableContent tableContent(const PreparedSection &section, const std::optional<FillCutAreas> &areas) const
    {
        SheetTableContent content;
        content.station = section.station->name.toStdString();
        content.projectName = m_choices.projectName.toStdString();
        content.printDate = m_choices.printDate.toStdString();
        content.maker = m_choices.maker.toStdString();
        content.scaleText = m_choices.scaleText.toStdString();
        content.boxes = m_choices.boxes;
        content.areas = areas;
        content.lineIds = section.ids;
        content.points = tablePoints(section.ids);
        return content;
    }

    std::vector<TablePoint> tablePoints(const TableLineIds &ids) const
    {
        std::vector<std::pair<std::int64_t, const HdmxPoints *>> lines;
        for (const std::int64_t id : tableLineIds(ids, tableMode(m_choices.boxes)))
            lines.emplace_back(id, &m_range.pointsOf(id).points);
        return orderedTablePoints(std::move(lines));
    }

    const SectionRange &m_range;
    const SectionSheetChoices &m_choices;
    DrawingSpace &m_space;
    const SheetGeometry m_sheet;
    LongRun &m_run;
    const WindowMessages &m_messages;
};

} // namespace

SectionSheetRun::SectionSheetRun(Database &db, SectionSheetChoices choices, SheetLayout layout,
                                 WindowMessages messages)
    : m_db(db), m_choices(std::move(choices)), m_layout(layout), m_messages(std::move(messages))
{}

bool SectionSheetRun::placeRange()
{
    const std::optional<StationRange> ends =
        placeRangeEnds(m_db, m_choices.projectId, m_choices.startStation, m_choices.endStation, m_messages);
    if (ends)
        m_range = *ends;
    return ends.has_value();
}

void SectionSheetRun::draw(const OpenDrawing &openDrawing)
{
    MessageReporter reporter(m_messages);
    LongRun run(noRunProgress(), reporter);
    const SheetDrawing drawing = openDrawing();
    if (!drawing.document)
        return;
    // What was drawn and not saved goes only as on closing the drawing window: saved, or dropped, when asked.
    if (drawing.window && !drawing.window->settleChanges(m_messages))
        return;
    // Sheets drawn over a drawing that was not erased would mix with the old ones: the run stops, told.
    if (!run.item(QStringLiteral("清除原有图形"), [&] {
            drawing.document->SendCommand(QStringLiteral("Erase") + kEnter + QStringLiteral("All") + kEnter + kEnter);
        }))
        return;
    drawing.document->setPaper(DrawingPaper{m_choices.sheet.length, m_choices.sheet.height, m_choices.sheet.scale});
    drawRange(*drawing.document, run);
    if (drawing.window)
        drawing.window->zoomExtents();
}

void SectionSheetRun::drawRange(DrawingDocument &document, LongRun &run)
{
    const DbResult<SectionRange> range = SectionRange::read(m_db, m_range, {});
    if (tellDatabaseFailure(range.error(), m_messages))
        return;
    DrawingBatch batch(document);
    SheetRun sheets(*range, m_choices, document.ModelSpace(), run, m_messages);
    if (m_layout == SheetLayout::OnePerSheet)
        sheets.drawOnePerSheet();
    else
        sheets.drawSeveralPerSheet();
}

} // namespace terravol
