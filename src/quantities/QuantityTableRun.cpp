/*
 * Builds one quantity table sheet per area type for the stations between two named ends.
 * placeRange has to succeed before write, since it sets the chainages that limit what write reads.
 * write loads the range once, then runs each area type as an item of the long run: plan collects a
 * row per station through areaAt and passes the rows to a planner, and writeSheet puts the plan
 * into the workbook. The lookups finish before the planner walks the rows, so their messages are
 * kept per station and shown through a callback.
 */
#include "quantities/QuantityTableRun.h"

#include "core/LineTypeNames.h"
#include "platform/workbook/SheetPlanWriter.h"
#include "platform/workbook/Workbook.h"
#include "quantities/RangeEnds.h"
#include "quantities/TableLookups.h"
#include "ui/DatabaseFailure.h"

namespace terravol {

namespace {

// The page models stay in the workbook, for the tables were copied from them, but neither print nor open.
void showTablesOnly(Workbook &book, const Worksheet &firstTable)
{
    // Both models are hidden whichever kind of table was written, and one that the workbook lacks
    // is passed over. write calls this only when a table sheet exists, so a sheet is left to show.
    for (const char *model : {StandardPageModel, NorvelPageModel})
        if (const Worksheet *sheet = book.sheet(QString::fromLatin1(model)))
            book.hideSheet(*sheet);
    book.activateSheet(firstTable);
}

} // namespace

// m_run is handed m_reporter, so the class must declare m_reporter first: members are built in the
// order of their declaration, not of this list.
QuantityTableRun::QuantityTableRun(Database &db, qint64 projectId, TableKind kind, TableChoices choices,
                                   WindowMessages messages)
    : m_db(db), m_projectId(projectId), m_kind(kind), m_choices(std::move(choices)), m_messages(messages),
      m_reporter(messages), m_run(noRunProgress(), m_reporter)
{}

bool QuantityTableRun::placeRange()
{
    const std::optional<StationRange> range =
        placeRangeEnds(m_db, m_projectId, m_choices.startName, m_choices.endName, m_messages);
    if (!range)
        return false;
    // The ends are stored only once both were placed, so a failure leaves the members as they
    // were.
    m_from = range->from;
    m_to = range->to;
    return true;
}

Worksheet *QuantityTableRun::write(Workbook &book)
{
    QString error;
    // The model for this kind is checked before the database is read, so a workbook without it
    // costs no query and gets no sheet.
    if (!hasPageModel(book, m_kind == TableKind::Standard ? StandardPageModel : NorvelPageModel, error)) {
        m_messages.show(Message{error, MsgIcon::Critical});
        return nullptr;
    }
    const DbResult<SectionRange> range = SectionRange::read(m_db, {m_projectId, m_from, m_to}, TableLookups::parts());
    if (tellDatabaseFailure(range.error(), m_messages))
        return nullptr;
    const TableLookups lookups(*range);
    Worksheet *first = nullptr;
    Worksheet *last = nullptr;
    for (const QString &type : m_choices.areaTypes) {
        m_run.item(type, [&] {
            if (Worksheet *sheet = writeSheet(book, lookups, type)) {
                // first keeps the earliest sheet while last moves on. If the second of three types
                // fails, first is the sheet of type one and last that of type three.
                first = first ? first : sheet;
                last = sheet;
            }
        });
    }
    if (first)
        showTablesOnly(book, *first);
    return last;
}

Worksheet *QuantityTableRun::writeSheet(Workbook &book, const TableLookups &lookups, const QString &areaType)
{
    QString error;
    // Asked before the sheet is written, so the answer describes the workbook without this table.
    const QString nameProblem = book.sheetNameProblem(areaType);
    // plan runs as an argument, so its station messages and its question come before
    // writeSheetPlan starts.
    Worksheet *sheet = writeSheetPlan(book, plan(lookups, areaType), error);
    if (!sheet) {
        m_messages.show(Message{error, MsgIcon::Exclamation});
        return nullptr;
    }
    // An unusable name does not lose the table. The message waits until now because it quotes the
    // name the sheet really got.
    if (!nameProblem.isEmpty())
        m_messages.show(Message{QStringLiteral("土石分类 %1 不能用作工作表名称（%2），其数量表写在工作表 %3 中")
                                    .arg(areaType, nameProblem, sheet->name()),
                                MsgIcon::Exclamation});
    return sheet;
}

PeriodArea QuantityTableRun::areaAt(const TableLookups &lookups, const StationRow &station, const QString &areaType,
                                    QStringList &notes) const
{
    // A period takes area and elevations from one lookup. With line names they come from three,
    // and the order of the calls is the order in which their notes are shown at the station.
    if (!m_choices.byLineNames)
        return lookups.AreaTime(station, areaType, m_choices.startDate, m_choices.endDate, notes);
    PeriodArea found;
    found.area = lookups.SubArea(station, m_choices.currentLine, m_choices.previousLine, areaType, notes);
    found.currentElevation = lookups.Elevation(station, m_choices.currentLine, notes);
    found.previousElevation = lookups.Elevation(station, m_choices.previousLine, notes);
    return found;
}

SheetPlan QuantityTableRun::plan(const TableLookups &lookups, const QString &areaType)
{
    // The lookups speak when the walk reaches their station, as they would if they ran there.
    std::vector<QStringList> notes;
    // index counts stations as notes and rows do. The callback refers to the local notes, so it is
    // valid only while plan runs.
    const StationReached showNotes = [this, &notes](std::size_t index) {
        for (const QString &note : notes[index])
            m_messages.show(Message{note});
    };
    const MsgIcon questionIcon = m_kind == TableKind::Standard ? MsgIcon::Exclamation : MsgIcon::None;
    // Yes means stop, so the callback answers true to break off the table.
    const StopAtMissingArea stop = [this, questionIcon](const std::string &name) {
        return m_messages.show(
                   Message{QString::fromStdString(name) + QStringLiteral("的当前面积没有计算，是否中断制表？"),
                           questionIcon, MsgButtons::YesNo})
               == MsgAnswer::Yes;
    };
    const TableTexts texts{m_choices.startName.toStdString(), m_choices.endName.toStdString(),
                           m_choices.maker.toStdString(), m_choices.checker.toStdString()};

    // The stations up to the end name; they are looked up only when their table fits in a sheet, and the
    // planner refuses one that does not.
    const QList<StationRow> &stations = lookups.stations();
    // Works for either row type, as long as it has a name and a station; fillRow sets the rest.
    // Names go in first because the end name is searched among them before the costly lookups
    // start.
    const auto lookUp = [&](auto &rows, const auto &fillRow) {
        for (const StationRow &station : stations) {
            auto &row = rows.emplace_back();
            row.name = station.name.toStdString();
            row.station = station.station.value_or(0);
        }
        // Only rows at the tail are dropped, so rows[i], stations[i] and notes[i] remain the same
        // station.
        rows.resize(walkedStations(rows, texts.endName));
        notes.resize(rows.size());
        if (!tableFitsSheet(rows.size()))
            return;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            fillRow(rows[i], stations[i], areaAt(lookups, stations[i], areaType, notes[i]));
            // Whole percent, rounded down: of 8 rows the first gives 100 / 8 = 12 and the last
            // 100. An empty table never gets to this division.
            m_run.setProgress(int((i + 1) * 100 / rows.size()));
        }
    };
    if (m_kind == TableKind::Standard) {
        std::vector<StandardTableRow> rows;
        lookUp(rows, [](StandardTableRow &row, const StationRow &, const PeriodArea &found) {
            row.area = found.area;
            row.previousElevation = found.previousElevation;
            row.currentElevation = found.currentElevation;
        });
        return planStandardSheet(areaType.toStdString(), rows, texts, stop, showNotes);
    }
    std::vector<NorvelTableRow> rows;
    // New stands for the current line and old for the previous one. This table also needs the
    // points of three lines, which is why its filler uses the station.
    lookUp(rows, [&](NorvelTableRow &row, const StationRow &station, const PeriodArea &found) {
        row.area = found.area;
        row.newElevation = found.currentElevation;
        row.oldElevation = found.previousElevation;
        row.newLine = lookups.trapezoidPoints(station, m_choices.currentLine);
        row.oldLine = lookups.trapezoidPoints(station, m_choices.previousLine);
        row.designLine = lookups.trapezoidPoints(station, QString::fromUtf8(DesignLineName));
    });
    return planNorvelSheet(areaType.toStdString(), rows, texts, stop, showNotes);
}

} // namespace terravol
