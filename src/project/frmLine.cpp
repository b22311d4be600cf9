/*
 * Manages the cross-section lines of the current project's stations with two choice boxes and a
 * read-only grid. Query turns the texts of the station and line type boxes into keys;
 * refreshLineType uses them to load the station's lines and to decide whether a line of that type
 * may be added. Adding or deleting a single line first checks that the chosen station is still
 * stored, while the batch adds the type at every station in one run. The index of the chosen
 * station is shared with the rest of the program through terravolMain(), so the list is filled
 * with its signals blocked.
 */
#include "project/frmLine.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "project/frmProBase.h"
#include "ui/ChangedMeanwhile.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/KeyFilters.h"
#include "ui/MessageReporter.h"
#include "ui/ProgramLocale.h"
#include "ui/ProgramPictures.h"
#include "ui/TerravolMain.h"
#include "ui/TopMost.h"
#include "ui/WindowControls.h"
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

const QString kLineTypeId = QStringLiteral("LINE_TYPE_ID");
const QString kLineName = QStringLiteral("LINE_NAME");

constexpr int kListWidth = 180;

} // namespace

frmLine::frmLine() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("线管理"));

    Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("工程名称"), this);
    cbProject_Name = disabledNameBox(QStringLiteral("cbProject_Name"), this);
    Label2 = namedLabel(QStringLiteral("Label2"), QStringLiteral("当前桩号"), this);
    cbStation_name = listBox(QStringLiteral("cbStation_name"), kListWidth, this);
    Label3 = namedLabel(QStringLiteral("Label3"), QStringLiteral("当前线型"), this);
    cbLine_Name = listBox(QStringLiteral("cbLine_Name"), kListWidth, this);
    Label4 = namedLabel(QStringLiteral("Label4"), QStringLiteral("测量日期"), this);
    LineDTPicker = namedControl<QDateEdit>(QStringLiteral("LineDTPicker"), this);
    LineDTPicker->setCalendarPopup(true);
    LineDTPicker->setDisplayFormat(programDateFormat());
    auto *boxes = new QGridLayout;
    const QList<QPair<QLabel *, QWidget *>> rows = {{Label1, cbProject_Name},
                                                    {Label2, cbStation_name},
                                                    {Label3, cbLine_Name},
                                                    {Label4, LineDTPicker}};
    for (int row = 0; row < rows.size(); ++row) {
        boxes->addWidget(rows[row].first, row, 0);
        boxes->addWidget(rows[row].second, row, 1);
    }

    auto *buttons = new QFrame(this);
    buttons->setFrameShape(QFrame::StyledPanel);
    cmdAddRecord = namedButton(QStringLiteral("cmdAddRecord"), QStringLiteral("添加断面线[&T]"), buttons);
    cmdAddRecord->setIcon(glyphIcon(QStringLiteral("线"), QColor(0x2e, 0x7d, 0x32)));
    cmdAddRecordAll = namedButton(QStringLiteral("cmdAddRecordAll"), QStringLiteral("批量添加线[&A]"), buttons);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("删除断面线[&D]"), buttons);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("完      成[&X]"), buttons);
    auto *buttonColumn = new QVBoxLayout(buttons);
    for (QPushButton *button : {cmdAddRecord, cmdAddRecordAll, Command3, Command1})
        buttonColumn->addWidget(button);

    auto *top = new QHBoxLayout;
    top->addLayout(boxes, 1);
    top->addWidget(buttons);

    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), this);
    SetGrid();
    DataGrid1->setModel(&m_lines);
    DataGrid1->setMinimumSize(420, 200);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DataGrid1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both boxes are still empty here. Later fills block their signals, so these handlers answer
    // the user's choices, and code that fills a box has to refresh the grid itself.
    connect(cbStation_name, &QComboBox::currentIndexChanged, this, &frmLine::chooseStation);
    connect(cbLine_Name, &QComboBox::currentIndexChanged, this, [this] { refreshLineType(); });
    connect(cmdAddRecord, &QPushButton::clicked, this, &frmLine::addLine);
    connect(cmdAddRecordAll, &QPushButton::clicked, this, &frmLine::addLineAtEveryStation);
    connect(Command3, &QPushButton::clicked, this, &frmLine::deleteLine);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
}

// The hidden line type column is needed although nobody sees it: refreshLineType reads it from the
// rows to find which types the station already has.
void frmLine::SetGrid()
{
    // A line's type and name belong together: lines are made and deleted here, not edited in place.
    m_lines.setColumns({GridColumn::hide(QStringLiteral("LINE_ID")), GridColumn::hide(QStringLiteral("STATION_ID")),
                        GridColumn::hide(kLineTypeId),
                        GridColumn::show(kLineName, QStringLiteral("断面线线名称")).readOnly(),
                        GridColumn::show(QStringLiteral("LINE_DATE"), QStringLiteral("断面线日期"))
                            .readOnly()
                            .formatDate(lineDateFormat())});
}

void frmLine::load()
{
    SetTopMost(1, this);
    TerravolMain &m = terravolMain();
    // The base data window takes precedence when both are loaded. The point window's callback
    // reads CurLineTypeName when it runs, not when it is handed over here.
    if (m.ProBaseLoaded)
        m_opener.open(&frmProBase::instance());
    else if (m.PointFormLoaded)
        m_opener.open(loadedPointWindow(), [] { queryPointLineType(terravolMain().CurLineTypeName); });
    LineDTPicker->setDate(QDate::currentDate());
    DatabaseFailures failures(this);
    // Without its connection every step below would fail again: told once, the window stays empty.
    if (!m_db.open(m.ConnectString) && failures.tell(m_db.lastError())) {
        for (QPushButton *button : {cmdAddRecord, cmdAddRecordAll, Command3})
            button->setEnabled(false);
        return;
    }

    ContractsAndProjects catalog(m_db);
    // Three outcomes are kept apart below: a project that was found, a read that failed and is
    // told as such, and a read that worked but found no project, which gets its own message.
    const DbResult<std::optional<ProjectRow>> project = catalog.projectById(m.ProjectID);
    if (project && *project)
        cbProject_Name->setEditText((*project)->name);
    else if (!failures.tell(project))
        showMessage(QStringLiteral("没有工程 ！"), MsgIcon::Exclamation);
    {
        // Adding the first item to an empty box changes its index and would run refreshLineType
        // before the stations are there. The single refresh at the end of load serves both boxes.
        const QSignalBlocker quiet(cbLine_Name);
        for (const LineTypeRow &type : failures.told(LinesAndPoints(m_db).lineTypes()).valueOr({}))
            cbLine_Name->addItem(type.name);
        cbLine_Name->setCurrentIndex(cbLine_Name->count() > 0 ? 0 : -1);
    }
    Init();
    // Init has chosen the first station; the index remembered from earlier replaces it only if it
    // still fits. With 3 stations an index of 2 is taken, while 5 or -1 leaves the first one
    // chosen.
    if (m.StationIndex >= 0 && m.StationIndex < cbStation_name->count()) {
        const QSignalBlocker quiet(cbStation_name);
        cbStation_name->setCurrentIndex(m.StationIndex);
    }
    // The button that adds one line is not among these, because refreshLineType decides on it from
    // the rows of the grid.
    const bool chosen = !cbStation_name->currentText().isEmpty() && !cbLine_Name->currentText().isEmpty();
    for (QPushButton *button : {cmdAddRecordAll, Command3})
        button->setEnabled(chosen);
    refreshLineType();
}

void frmLine::onUnload()
{
    // The trapezoid-mode window disables itself before it shows this one; whoever opened this one, it
    // takes keys again.
    enableTrapezoidWindow();
    m_opener.close();
}

void frmLine::Init()
{
    // Without the block, clear() and the first addItem would run chooseStation, which overwrites
    // terravolMain().StationIndex, and load reads that index right after this call. In return the
    // caller has to refresh the grid.
    const QSignalBlocker quiet(cbStation_name);
    cbStation_name->clear();
    for (const StationRow &station : valueOrTold(StationsAndBreaks(m_db).stationsOf(terravolMain().ProjectID), this))
        cbStation_name->addItem(station.name);
    cbStation_name->setCurrentIndex(cbStation_name->count() > 0 ? 0 : -1);
}

// The arguments are written only when a key is found, so callers must pass them in as 0. If the
// station is missing or cannot be read, the line type is not looked up and both stay as they were.
void frmLine::Query(qint64 &stationId, qint64 &lineTypeId)
{
    DatabaseFailures failures(this);
    const DbResult<std::optional<StationRow>> station =
        failures.told(StationsAndBreaks(m_db).stationNamed(terravolMain().ProjectID, cbStation_name->currentText()));
    if (!station)
        return;
    if (!*station) {
        showMessage(QStringLiteral("当前工程无桩号"), MsgIcon::Exclamation);
        return;
    }
    stationId = (*station)->id;
    const DbResult<std::optional<LineTypeRow>> type =
        failures.told(LinesAndPoints(m_db).lineTypeNamed(cbLine_Name->currentText()));
    if (type && *type)
        lineTypeId = (*type)->id;
}

void frmLine::chooseStation(int index)
{
    // The refresh goes by the text in the box and not by StationIndex, so the index can be stored
    // after it. An emptied list stores -1.
    refreshLineType();
    terravolMain().StationIndex = index;
}

// The grid shows the chosen station's lines; a line of the chosen type may be added where it lacks one.
void frmLine::refreshLineType()
{
    DatabaseFailures failures(this);
    qint64 stationId = 0, lineTypeId = 0;
    Query(stationId, lineTypeId);
    failures.tell(m_lines.load(LinesAndPoints::lineGrid(stationId)));
    bool hasType = false;
    // If the station has lines of types 1 and 3, choosing 3 sets hasType and disables the button,
    // while choosing 2 enables it.
    for (int row = 0; row < m_lines.rowCount(); ++row)
        hasType = hasType || m_lines.value(row, kLineTypeId).toLongLong() == lineTypeId;
    cmdAddRecord->setEnabled(stationId != 0 && lineTypeId != 0 && !hasType);
}

QDateTime frmLine::pickedDate() const
{
    // The picker holds a date alone, so lines are dated at midnight.
    return QDateTime(LineDTPicker->date(), QTime(0, 0));
}

void frmLine::addLine()
{
    if (chosenStationGone())
        return;
    DatabaseFailures failures(this);
    qint64 stationId = 0, lineTypeId = 0;
    Query(stationId, lineTypeId);
    failures.tell(LinesAndPoints(m_db).addLine(stationId, lineTypeId, cbLine_Name->currentText(), pickedDate()));
    // reload() below rereads the rows without deciding on the button again, so it is switched off
    // by hand. The next choice of station or type runs refreshLineType, which sets it anew.
    cmdAddRecord->setEnabled(false);
    failures.tell(m_lines.reload());
}

void frmLine::addLineAtEveryStation()
{
    // Taken once, so that the type named in the question is the type that is looked up and added.
    const QString typeName = cbLine_Name->currentText();
    // Asked first because the batch also changes what is there: a station that already has a line
    // of this type gets the picked date in place of its own.
    if (showMessage(QStringLiteral("本操作将增加本工程中所有桩号 [") + typeName
                        + QStringLiteral("] 的资料，如果资料己存在，则更新原有的日期。是否继续？"),
                    MsgIcon::Exclamation, MsgButtons::YesNo)
        != MsgAnswer::Yes)
        return;
    LinesAndPoints lines(m_db);
    DatabaseFailures failures(this);
    const DbResult<std::optional<LineTypeRow>> type = failures.told(lines.lineTypeNamed(typeName));
    if (type && *type) {
        MessageReporter reporter(WindowMessages(this));
        LongRun run(noRunProgress(), reporter, {}, LongRun::Keeps::Nothing);
        const RunResult result = lines.addLineTypeAtEveryStation(terravolMain().ProjectID, **type, pickedDate(), run);
        // An empty item means the stations could not be read at all; otherwise it is the name of
        // the station at which the batch stopped, and the message names it.
        if (result.failed()) {
            // A failure of the database as a whole is told by the run.
            if (!run.stoppedByDatabase())
                showMessage((result.failure.item.isEmpty()
                                 ? QStringLiteral("读取桩号失败")
                                 : QStringLiteral("桩号[%1]添加断面线失败").arg(result.failure.item))
                                + QStringLiteral(",本次批量添加未作改动: ") + result.failure.why,
                            MsgIcon::Critical);
            // Nothing was stored. Only another copy's change makes the grid show what is no longer so; after any
            // other failure a read now would tell it again.
            if (result.failure.database.kind == DbErrorKind::ChangedMeanwhile)
                refreshLineType();
            return;
        }
    }
    refreshLineType();
}

void frmLine::deleteLine()
{
    if (m_lines.rowCount() > 0) {
        const int row = DataGrid1->currentRowOrFirst();
        // Checked before the question, so that the user is not asked to confirm the deletion of a
        // line that is already gone.
        if (shownLineGone(row))
            return;
        if (showMessage(QStringLiteral("如果要删除 [") + m_lines.value(row, kLineName).toString()
                            + QStringLiteral("]，则将删除该断面线上所有点,及线间组成的面积"),
                        MsgIcon::None, MsgButtons::YesNo)
            != MsgAnswer::Yes)
            return;
        const DbError failed = LinesAndPoints(m_db).deleteLineWithAll(m_lines.key(row));
        if (failed.isError())
            showMessage(QStringLiteral("删除断面线失败,未作任何删除: ") + failed.text, MsgIcon::Critical);
    }
    // A full refresh and not just a reload: with the line deleted, its type may be free at this
    // station, and then the add button has to come back. It also runs after a failed delete.
    refreshLineType();
}

// Another copy of the program may have deleted or renamed the chosen station, or deleted a line the grid
// shows, since the window read them: rather than act on what is gone, the action says so and the window shows
// what is stored.
bool frmLine::chosenStationGone()
{
    const ChosenStation chosen =
        checkChosenStation(m_db, terravolMain().ProjectID, cbStation_name->currentText(), this);
    // Init fills the list with signals blocked, so chooseStation is called by hand to bring the
    // grid and the shared station index in line with the new choice.
    if (chosen == ChosenStation::Gone) {
        Init();
        chooseStation(cbStation_name->currentIndex());
    }
    // Any answer but Stored stops the caller, so a check that could not be completed counts like a
    // station that is gone.
    return chosen != ChosenStation::Stored;
}

bool frmLine::shownLineGone(int row)
{
    // This comes before the row is used: when the station is gone the grid is loaded again, and
    // the row number may then stand for another line.
    if (chosenStationGone())
        return true;
    const DbResult<std::optional<LineRow>> line = LinesAndPoints(m_db).line(m_lines.key(row));
    // A failed read also returns true. Whether the line still exists is unknown then, and the
    // delete must not go ahead.
    if (tellDatabaseFailure(line.error(), this))
        return true;
    if (*line)
        return false;
    showMessage(kLineGoneText, MsgIcon::Exclamation);
    refreshLineType();
    return true;
}

} // namespace terravol
