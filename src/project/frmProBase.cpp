/*
 * Edits the base data of the current project on four tabs: chainage breaks, line types, soil and
 * rock classes, and stations. The constructor builds the tabs; load takes the project from the
 * settings, closes the window again if it cannot be read or is missing, and otherwise fills the
 * break grid, while switchTab rereads a grid when its tab is shown. The three grid models share
 * one connection, and the actions store or delete a row in the database and then bring the grid in
 * line. Stations are entered in a batch, which is planned and checked first and then stored in one
 * run.
 */
#include "project/frmProBase.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ChainageBreaks.h"
#include "core/LineTypeNames.h"
#include "core/NumberText.h"
#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/LongRun.h"
#include "data/ProjectSchema.h"
#include "data/StationBatch.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "project/frmLine.h"
#include "project/frmProSet.h"
#include "project/frmStation.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/KeyFilters.h"
#include "ui/MessageReporter.h"
#include "ui/ShellLinks.h"
#include "ui/StatusPanels.h"
#include "ui/TerravolMain.h"
#include "ui/UniqueName.h"
#include "ui/WindowControls.h"
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

// The titles also identify the tabs: switchTab compares the shown title with these constants, so
// they must differ from one another and be the very texts given to addTab.
const QString kBreakTab = QStringLiteral("断链编辑");
const QString kLineTypeTab = QStringLiteral("断面线分类");
const QString kAreaTypeTab = QStringLiteral("土石方分类");
const QString kStationTab = QStringLiteral("桩号编辑");
const QString kFinish = QStringLiteral("完    成 [&X]");

const QString kStationName1 = QStringLiteral("STATION_NAME1");
const QString kStationName2 = QStringLiteral("STATION_NAME2");
const QString kLineName = QStringLiteral("LINE_NAME");
const QString kFillCut = QStringLiteral("FILL_CUT_ID");
const QString kAreaTypeName = QStringLiteral("AREA_TYPE_NAME");
// The name given to a newly added line type or class, and also the one that replaces a reserved
// name typed into another row.
const QString kNewName = QStringLiteral("NEW");

// The delete-all question comes after the press and five ticks of 400 ms: the two seconds the button's
// tooltip promises.
constexpr int kTickMs = 400;
constexpr int kCountThatAsks = 6;
constexpr int kLongestStationName = 30;
constexpr int kLongestStep = 10;
// 160 pixels, at 15 twips to the pixel.
constexpr int kClassNameWidth = 2400 / 15; // twips
// Has to follow the column order set in buildAreaTypeTab, counting from 0 with the hidden key
// included. The delegate, the chooser and the key filter all go by it.
constexpr int kFillCutColumn = 2;          // FILL_CUT_ID, after the key and the name

bool isReservedLineName(const QString &name)
{
    // An exact comparison: a name that differs in case or has an extra space is not reserved.
    return name == QString::fromUtf8(GroundLineName) || name == QString::fromUtf8(DesignLineName);
}

// A cell whose value is chosen elsewhere opens no editor.
class NoEditor : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // With no editor the view leaves the cell as it is, yet the cell can still be current, and
        // writeFillCutChoice can still set it through the model.
        return nullptr;
    }
};

// A tab of a grid with its buttons in a column beside it, the finish button last.
QWidget *gridPage(QWidget *page, DataGrid *grid, const QList<QPushButton *> &buttons)
{
    auto *column = new QVBoxLayout;
    for (QPushButton *button : buttons) {
        // The stretch goes in just before the last button and pushes it to the bottom, so the
        // order of the list decides which button stands apart.
        if (button == buttons.last())
            column->addStretch();
        column->addWidget(button);
    }
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(grid, 1);
    layout->addLayout(column);
    return page;
}

} // namespace

frmProBase::frmProBase() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("当前工程基础资料编辑"));

    auto *header = new QGridLayout;
    cbContract_name = nameDisplay(QStringLiteral("cbContract_name"), this);
    cbProject_name = nameDisplay(QStringLiteral("cbProject_name"), this);
    header->addWidget(new QLabel(QStringLiteral("当前合同段"), this), 0, 0);
    header->addWidget(cbContract_name, 1, 0);
    header->addWidget(new QLabel(QStringLiteral("当前工程名称"), this), 0, 1);
    header->addWidget(cbProject_name, 1, 1);

    SSTab1 = namedControl<QTabWidget>(QStringLiteral("SSTab1"), this);
    SSTab1->addTab(buildBreakTab(), kBreakTab);
    SSTab1->addTab(buildLineTypeTab(), kLineTypeTab);
    SSTab1->addTab(buildAreaTypeTab(), kAreaTypeTab);
    SSTab1->addTab(buildStationTab(), kStationTab);
    SSTab1->setMinimumSize(560, 380);

    StatusBar = namedControl<QStatusBar>(QStringLiteral("StatusBar"), this);
    StatusBar->setSizeGripEnabled(false);
    Panel1 = namedControl<QLabel>(QStringLiteral("Panel1"), StatusBar);
    Panel2 = namedControl<QLabel>(QStringLiteral("Panel2"), StatusBar);
    Panel1->setMinimumWidth(120);
    StatusBar->addWidget(Panel1);
    StatusBar->addWidget(Panel2, 1);

    // The press and release handlers made in buildBreakTab use Timer1, which does not exist at
    // that point. They run on a mouse press, and by then the timer is in place.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMs);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(SSTab1, 1);
    layout->addWidget(StatusBar);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the tabs are added, because the first addTab already changes the current tab
    // and would run switchTab before the database is open. load reads the first tab itself.
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmProBase::switchTab);
    connect(Timer1, &QTimer::timeout, this, &frmProBase::Timer1_Timer);
    for (QPushButton *finish : {Command4, Command5, Command6, Command7})
        connect(finish, &QPushButton::clicked, this, &QWidget::close);
}

QWidget *frmProBase::buildBreakTab()
{
    auto *page = new QWidget(this);
    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), page);
    m_breaks.setColumns(
        {GridColumn::hide(QStringLiteral("BREAK_ID")), GridColumn::hide(QStringLiteral("PROJECT_ID")),
         GridColumn::show(kStationName1, QStringLiteral("断点前段桩号")),
         GridColumn::show(kStationName2, QStringLiteral("断点后段桩号")),
         GridColumn::show(QStringLiteral("STATION"), QStringLiteral("断点实际里程")).format(QStringLiteral("0.00#"))});
    // Both names are tested, since a break has one for the stretch before it and one for the
    // stretch after it; the row is refused if either does not fit.
    m_breaks.setRowCheck([](GridRowEdit &edit) {
        return namesFit({edit.value(kStationName1).toString(), edit.value(kStationName2).toString()});
    });
    DataGrid1->setModel(&m_breaks);
    DataGrid1->limitText({kStationName1, kStationName2}, ProjectSchema::kNameLength);
    DataGrid1->horizontalHeader()->setDefaultSectionSize(130);
    cmdAddRecord = namedButton(QStringLiteral("cmdAddRecord"), QStringLiteral("增加断链 [&A]"), page);
    cmdDeleteRecord = namedButton(QStringLiteral("cmdDeleteRecord"), QStringLiteral("删除断链 [&D]"), page);
    cmdDeleteRecord->setToolTip(QStringLiteral("按下鼠标左键两秒钟删除全部"));
    cmdBreakCalc = namedButton(QStringLiteral("cmdBreakCalc"), QStringLiteral("断链计算 [&C]"), page);
    Command4 = namedButton(QStringLiteral("Command4"), kFinish, page);

    connect(cmdAddRecord, &QPushButton::clicked, this, &frmProBase::addBreak);
    connect(DataGrid1, &DataGrid::enterPastLastRow, this, &frmProBase::addBreak);
    // The press itself counts as 1 and the timer adds the rest; Timer1_Timer asks its question
    // when the count reaches kCountThatAsks.
    connect(cmdDeleteRecord, &QPushButton::pressed, this, [this] {
        m_pressCount = 1;
        Timer1->start();
    });
    // QPushButton emits released before clicked, so after a short press the timer has stopped
    // before deleteCurrentBreak deletes the one row.
    connect(cmdDeleteRecord, &QPushButton::released, this, [this] {
        Timer1->stop();
        m_pressCount = 0;
    });
    connect(cmdDeleteRecord, &QPushButton::clicked, this, &frmProBase::deleteCurrentBreak);
    connect(cmdBreakCalc, &QPushButton::clicked, this, &frmProBase::calculateBreaks);
    // The list is read again in its order whenever the grid is left; the grid has written its row by then.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        // A cell editor is a child of the grid and counts as part of it, so moving between cells
        // causes no reread. Either widget may be null when the focus comes from or goes to another
        // program.
        const auto inGrid = [this](const QWidget *w) { return w && (w == DataGrid1 || DataGrid1->isAncestorOf(w)); };
        if (inGrid(from) && !inGrid(to))
            rereadBreaksKeepingCurrent();
    });
    return gridPage(page, DataGrid1, {cmdAddRecord, cmdDeleteRecord, cmdBreakCalc, Command4});
}

QWidget *frmProBase::buildLineTypeTab()
{
    auto *page = new QWidget(this);
    DataGrid2 = new DataGrid(QStringLiteral("DataGrid2"), page);
    m_lineTypes.setColumns(
        {GridColumn::hide(QStringLiteral("LINE_TYPE_ID")), GridColumn::show(kLineName, QStringLiteral("线型名称"))});
    // A name of a reserved line type is taken by no other type.
    m_lineTypes.setRowCheck([](GridRowEdit &edit) {
        const QString name = edit.value(kLineName).toString();
        if (!namesFit({name}))
            return false;
        // A row that already holds the reserved name may be written unchanged. Any other row that
        // is given it gets "NEW" instead and is still stored, since the check returns true.
        if (isReservedLineName(name) && name != edit.storedValue(kLineName).toString()) {
            showMessage(QStringLiteral("[%1] 只能存在一个").arg(name), MsgIcon::Exclamation);
            edit.setValue(kLineName, kNewName);
        }
        return true;
    });
    DataGrid2->setModel(&m_lineTypes);
    DataGrid2->limitText({kLineName}, ProjectSchema::kNameLength);
    // Asked before an editor opens, so a reserved name cannot be changed at all; the row check
    // above covers the opposite case, another name being turned into a reserved one.
    DataGrid2->setEditCheck([this](const QModelIndex &cell) { return mayEditLineType(cell); });
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("添加线名 [&A]"), page);
    cmdDelRecord = namedButton(QStringLiteral("cmdDelRecord"), QStringLiteral("删除线名 [&D]"), page);
    Command5 = namedButton(QStringLiteral("Command5"), kFinish, page);
    connect(Command1, &QPushButton::clicked, this, &frmProBase::addLineType);
    connect(cmdDelRecord, &QPushButton::clicked, this, &frmProBase::deleteLineType);
    return gridPage(page, DataGrid2, {Command1, cmdDelRecord, Command5});
}

QWidget *frmProBase::buildAreaTypeTab()
{
    auto *page = new QWidget(this);
    DataGrid3 = new DataGrid(QStringLiteral("DataGrid3"), page);
    m_areaTypes.setColumns({GridColumn::hide(QStringLiteral("AREA_TYPE_ID")),
                            GridColumn::show(kAreaTypeName, QStringLiteral("土石分类")),
                            GridColumn::show(kFillCut, QStringLiteral("填挖类型"))});
    m_areaTypes.setRowCheck([](GridRowEdit &edit) { return namesFit({edit.value(kAreaTypeName).toString()}); });
    DataGrid3->setModel(&m_areaTypes);
    DataGrid3->limitText({kAreaTypeName}, ProjectSchema::kNameLength);
    DataGrid3->setItemDelegateForColumn(kFillCutColumn, new NoEditor(DataGrid3));
    // The grid and the chooser are both filtered here: the grid's keys can put the chooser away,
    // and the chooser's own keys take the choice.
    DataGrid3->installEventFilter(this);
    cbFillCut = namedControl<QComboBox>(QStringLiteral("cbFillCut"), page);
    // The order of the entries is the stored code: the index, 0 for fill and 1 for cut, is what
    // writeFillCutChoice puts into FILL_CUT_ID.
    cbFillCut->addItems({QStringLiteral("填"), QStringLiteral("挖")});
    cbFillCut->hide();
    cbFillCut->installEventFilter(this);
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("添加类型 [&A]"), page);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("删除类型 [&D]"), page);
    Command6 = namedButton(QStringLiteral("Command6"), kFinish, page);

    // Has to follow setModel, which gives the view a new selection model; a connection to the one
    // before would not see the grid's current cell change.
    connect(DataGrid3->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmProBase::ShowAreaTypeText);
    // A click on the cell that is already current does not emit currentChanged, so this brings the
    // chooser back after it was put away. The pending row is stored first.
    connect(DataGrid3, &QAbstractItemView::clicked, this, [this] {
        passOver(m_areaTypes.submitPending()); // told by the grid
        ShowAreaTypeText();
    });
    // QComboBox emits activated for the user's choice and not for setCurrentIndex, so setting the
    // box to the cell's value in ShowAreaTypeText writes nothing back.
    connect(cbFillCut, &QComboBox::activated, this, &frmProBase::writeFillCutChoice);
    connect(Command2, &QPushButton::clicked, this, &frmProBase::addAreaType);
    connect(Command3, &QPushButton::clicked, this, &frmProBase::deleteAreaType);
    return gridPage(page, DataGrid3, {Command2, Command3, Command6});
}

QWidget *frmProBase::buildStationTab()
{
    auto *page = new QWidget(this);
    auto *range = new QGroupBox(QStringLiteral("桩号范围"), page);
    txtStaStart = namedControl<QLineEdit>(QStringLiteral("txtStaStart"), range);
    txtStaStart->setText(QStringLiteral("K0+000.00"));
    txtStaEnd = namedControl<QLineEdit>(QStringLiteral("txtStaEnd"), range);
    txtStaEnd->setText(QStringLiteral("K1+000.00"));
    txtStation = namedControl<QLineEdit>(QStringLiteral("txtStation"), range);
    txtStaStart->setMaxLength(kLongestStationName);
    txtStaEnd->setMaxLength(kLongestStationName);
    txtStation->setMaxLength(kLongestStep);
    keepDigits(txtStation);
    auto *boxes = new QFormLayout(range);
    boxes->addRow(QStringLiteral("起始桩号"), txtStaStart);
    boxes->addRow(QStringLiteral("终止桩号"), txtStaEnd);
    boxes->addRow(QStringLiteral("桩号步长"), txtStation);

    cmdAddMore = namedButton(QStringLiteral("cmdAddMore"), QStringLiteral("批量添加 [&A]"), page);
    cmdStation = namedButton(QStringLiteral("cmdStation"), QStringLiteral("桩号管理 [&S]"), page);
    cmdLine = namedButton(QStringLiteral("cmdLine"), QStringLiteral("线号管理 [&L]"), page);
    Command7 = namedButton(QStringLiteral("Command7"), kFinish, page);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {cmdAddMore, cmdStation, cmdLine})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(Command7);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(range, 1, Qt::AlignTop);
    layout->addLayout(buttons);

    connect(cmdAddMore, &QPushButton::clicked, this, &frmProBase::addStationBatch);
    connect(cmdStation, &QPushButton::clicked, this, [] { frmStation::showInstance(); });
    connect(cmdLine, &QPushButton::clicked, this, [] { frmLine::showInstance(); });
    return page;
}

void frmProBase::load()
{
    TerravolMain &m = terravolMain();
    m.ProBaseLoaded = true;
    Timer1->stop();
    // The settings are copied into the shared state, which the queries here, the break grid and
    // the station batch then read.
    m.ProjectID = currentProjectIdSetting();
    m.ContractID = currentContractIdSetting();
    // A database that cannot be read is told as such, not as a project that is missing, and the window goes
    // without handing over to the projects window, which could read no more of it.
    DatabaseFailures failures(this);
    bool unread = !m_db.open(m.ConnectString) && failures.tell(m_db.lastError());
    if (!unread) {
        ContractsAndProjects catalog(m_db);
        const DbResult<std::optional<ContractRow>> contract = catalog.contract(m.ContractID);
        unread = failures.tell(contract);
        // A contract that was read but does not exist skips the project lookup. Both names then
        // stay empty, and the check further down treats that as a project that is not set up.
        if (!unread && *contract) {
            cbContract_name->setText((*contract)->name);
            const DbResult<std::optional<ProjectRow>> project = catalog.projectById(m.ProjectID);
            unread = failures.tell(project);
            if (!unread && *project)
                cbProject_name->setText((*project)->name);
        }
    }
    if (unread) {
        unloadTrapezoidWindow();
        close();
        return;
    }
    // The two fields double as the record of what was found: each is filled only from a stored
    // row, so an empty one means the row is missing or has no name.
    if (cbContract_name->text().isEmpty() || cbProject_name->text().isEmpty()) {
        showMessage(QStringLiteral("请先设置合同内容或工程内容"), MsgIcon::Critical);
        frmProSet::instance().show();
        unloadTrapezoidWindow();
        close();
        return;
    }
    // Done only once the project is known to exist, because the branch above needs the projects
    // window to let the user set one up.
    frmProSet::unload();
    BeforeBreakStation();
    unloadTrapezoidWindow();
}

void frmProBase::onUnload()
{
    Timer1->stop();
    // All three grids are asked, whichever tab is shown, since an edited row may still be waiting
    // in a grid whose tab was left.
    for (GridModel *grid : {&m_breaks, &m_lineTypes, &m_areaTypes})
        passOver(grid->submitPending()); // told by the grid
    terravolMain().ProBaseLoaded = false;
    enableMainToolbar();
}

void frmProBase::switchTab()
{
    // The chooser floats over its grid, so it is put away before the grid underneath changes. The
    // station tab has no grid and needs no read.
    cbFillCut->hide();
    const QString shown = SSTab1->tabText(SSTab1->currentIndex());
    if (shown == kBreakTab)
        BeforeBreakStation();
    else if (shown == kLineTypeTab)
        loadLineTypes();
    else if (shown == kAreaTypeTab)
        loadAreaTypes();
}

void frmProBase::mousePressEvent(QMouseEvent *event)
{
    cbFillCut->hide();
    OnceWindow::mousePressEvent(event);
}

// ---- Chainage breaks

void frmProBase::BeforeBreakStation()
{
    // An empty list disables the grid, and it stays disabled until addBreak enables it again.
    tellDatabaseFailure(m_breaks.load(StationsAndBreaks::breakGrid(terravolMain().ProjectID)), this);
    if (m_breaks.rowCount() == 0)
        DataGrid1->setEnabled(false);
}

void frmProBase::rereadBreaksKeepingCurrent()
{
    const QModelIndex current = DataGrid1->currentIndex();
    // The row is remembered by its key, because the reread may put it at another position: a break
    // that moves from row 3 to row 1 stays current there. If it is gone, or nothing was current,
    // the choice is left as the reload made it.
    const qint64 key = current.isValid() ? m_breaks.key(current.row()) : 0;
    tellDatabaseFailure(m_breaks.reload(), this);
    const int row = m_breaks.rowOfKey(key);
    if (row >= 0)
        DataGrid1->setCurrentIndex(m_breaks.index(row, current.column()));
}

void frmProBase::addBreak()
{
    // The row is stored at once with the bare prefix "K" for both names and chainage 0, for the
    // user to complete in the grid. The leading 0 is not its key; addBreak returns the real one.
    const ChainageBreakRow added{0, terravolMain().ProjectID, QStringLiteral("K"), QStringLiteral("K"), 0.0};
    const DbResult<qint64> key = StationsAndBreaks(m_db).addBreak(added);
    if (tellDatabaseFailure(key.error(), this))
        return;
    DataGrid1->setEnabled(true);
    const DbResult<int> row = m_breaks.appendStoredRow(*key);
    // Puts the user on the first name. The column is looked up by field because the hidden key
    // columns count as well.
    if (!tellDatabaseFailure(row.error(), this))
        DataGrid1->setCurrentIndex(m_breaks.index(*row, m_breaks.columnOf(kStationName1)));
    DataGrid1->setFocus();
}

void frmProBase::deleteCurrentBreak()
{
    if (m_breaks.rowCount() == 0)
        return;
    // Without a current row the first one is deleted. The count is taken again afterwards, so
    // removing the last break also disables the grid.
    tellDatabaseFailure(m_breaks.removeStoredRow(DataGrid1->currentRowOrFirst()), this);
    if (m_breaks.rowCount() == 0)
        DataGrid1->setEnabled(false);
}

void frmProBase::Timer1_Timer()
{
    // The press set the count to 1, so the ticks bring it to 2, 3, 4, 5 and 6, and the question
    // comes at 5 * 400 ms = 2000 ms.
    if (++m_pressCount < kCountThatAsks)
        return;
    // Stopped before the question, because a message box runs its own event loop and further ticks
    // would ask again on top of it.
    Timer1->stop();
    // The question takes the rest of the press: its release is no click that deletes a row as well.
    cmdDeleteRecord->setDown(false);
    if (showMessage(QStringLiteral("是否删除全部断链"), MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("警告"))
        == MsgAnswer::Yes) {
        DatabaseFailures failures(this);
        failures.tell(StationsAndBreaks(m_db).deleteBreaksOf(terravolMain().ProjectID));
        failures.tell(m_breaks.reload());
    }
    m_pressCount = 0;
    raise();
    activateWindow();
}

// The chain is read, checked and written in one transaction, under the guard over the project's names: the rows
// never hold a mix of new and stale chainages, nor chainages of names that another user changed meanwhile. A
// broken chain is told once that transaction is over.
void frmProBase::calculateBreaks()
{
    // The calculation reads the stored rows, so a name still being edited has to be written first
    // or the old one would be used.
    passOver(m_breaks.submitPending()); // told by the grid
    BeforeBreakStation();
    if (m_breaks.rowCount() == 0)
        return;
    // Stays empty when the database failed, which the run has told by then. In that case the fault
    // check is skipped and the list is simply read again.
    std::optional<BreakRecomputation> done;
    {
        MessageReporter reporter(WindowMessages(this));
        LongRun run(noRunProgress(), reporter, {}, LongRun::Keeps::Nothing);
        run.item(QStringLiteral("断链计算"), [&] {
            DbResult<BreakRecomputation> recomputed =
                StationsAndBreaks(m_db).recomputeBreakChainages(terravolMain().ProjectID);
            if (recomputed)
                done = std::move(*recomputed);
            // Just the database error goes to the run. A broken chain is no database failure; it
            // comes back inside `done` and is told after the block.
            return recomputed.error();
        });
    }
    if (done && done->chain.fault) {
        const std::vector<BreakNames> &names = done->rows;
        const std::size_t row = done->chain.fault->row;
        if (done->chain.fault->kind == BreakChainFault::Kind::PrefixMismatch) {
            showMessage(QString::fromStdString(names[row].stationName1)
                        + QStringLiteral("和前一断点桩号不匹配,请检查断链表！"));
        } else {
            // A negative distance lies between two breaks, so the message names the second station
            // of the row before: a fault at row 3 is told with row 2's name. This relies on such a
            // fault not being reported for row 0.
            QString previous = QString::fromStdString(names[row - 1].stationName2);
            StaNamePrefix(previous); // normalises it
            showMessage(previous + QStringLiteral("桩号段距离为负,请检查断链表！"));
        }
        return;
    }
    BeforeBreakStation();
    DataGrid1->goToRow(m_breaks.rowCount() - 1);
}

// A row that others still use is kept with the tab's own message and the list read again; any other failure
// says what happened.
void frmProBase::refusedDelete(GridModel &grid, int row, const QString &stillUsed)
{
    // The delete itself takes place here. A success has no ForeignKey kind either and leaves
    // through the first branch, where there is nothing to tell.
    const DbError refused = grid.removeStoredRow(row);
    if (refused.kind != DbErrorKind::ForeignKey) {
        tellDatabaseFailure(refused, this);
        return;
    }
    showMessage(stillUsed);
    tellDatabaseFailure(grid.reload(), this);
}

// ---- Line types

void frmProBase::loadLineTypes()
{
    // Unlike the breaks, the line types are loaded without a project, so what is changed here is
    // not confined to the current one.
    tellDatabaseFailure(m_lineTypes.load(LinesAndPoints::lineTypeGrid()), this);
}

bool frmProBase::mayEditLineType(const QModelIndex &cell)
{
    // The row alone matters: the name is read from its own column whichever cell is asked about.
    // The grid asks before opening an editor and deleteLineType before deleting, so one rule
    // covers both.
    const QString name = m_lineTypes.value(cell.row(), kLineName).toString();
    if (!isReservedLineName(name))
        return true;
    showMessage(QStringLiteral("[%1]在本软件中是必须的 ！").arg(name), MsgIcon::Exclamation);
    return false;
}

void frmProBase::addLineType()
{
    const DbResult<qint64> key = LinesAndPoints(m_db).addLineType(kNewName);
    if (tellDatabaseFailure(key.error(), this))
        return;
    // The new row is read back by its key, so the grid shows what was stored. If that read fails,
    // the type exists all the same and appears the next time the tab is shown.
    const DbResult<int> row = m_lineTypes.appendStoredRow(*key);
    if (!tellDatabaseFailure(row.error(), this))
        DataGrid2->goToRow(*row);
}

void frmProBase::deleteLineType()
{
    if (m_lineTypes.rowCount() == 0)
        return;
    const int row = DataGrid2->currentRowOrFirst();
    if (!mayEditLineType(m_lineTypes.index(row, m_lineTypes.columnOf(kLineName))))
        return;
    refusedDelete(m_lineTypes, row, QStringLiteral("请先清除该线下其它关联信息"));
}

// ---- Soil/rock classes

void frmProBase::loadAreaTypes()
{
    tellDatabaseFailure(m_areaTypes.load(AreasAndClasses::areaTypeGrid()), this);
    DataGrid3->setColumnWidth(m_areaTypes.columnOf(kAreaTypeName), kClassNameWidth);
    DataGrid3->setEnabled(m_areaTypes.rowCount() > 0);
}

void frmProBase::addAreaType()
{
    // The current cell is about to move to the new row, and the chooser must not stay behind over
    // the old one.
    cbFillCut->hide();
    const DbResult<qint64> key = AreasAndClasses(m_db).addAreaType(kNewName, FillOrCut::Fill);
    if (tellDatabaseFailure(key.error(), this))
        return;
    const DbResult<int> row = m_areaTypes.appendStoredRow(*key);
    // loadAreaTypes disables an empty grid, so the first class added has to enable it before its
    // row can be used.
    DataGrid3->setEnabled(true);
    if (!tellDatabaseFailure(row.error(), this))
        DataGrid3->goToRow(*row);
}

void frmProBase::deleteAreaType()
{
    if (m_areaTypes.rowCount() == 0) {
        cbFillCut->hide();
        return;
    }
    refusedDelete(m_areaTypes, DataGrid3->currentRowOrFirst(),
                  QStringLiteral("不能删除该面积类型名称,因为已有面积数据与此名称关联"));
    // After the delete or a reread another row may lie under the chooser, so it is placed anew,
    // given that row's value, or hidden.
    ShowAreaTypeText();
}

void frmProBase::ShowAreaTypeText()
{
    const QModelIndex current = DataGrid3->currentIndex();
    // The chooser belongs to the fill/cut column alone; with any other cell current, or none, it
    // is put away.
    if (!current.isValid() || current.column() != kFillCutColumn || m_areaTypes.rowCount() == 0) {
        cbFillCut->hide();
        return;
    }
    const QRect cell = DataGrid3->visualRect(current);
    // visualRect answers in viewport coordinates, while the chooser is a child of the tab page, so
    // the corner is converted to the page before the box is placed over the cell.
    const QPoint topLeft = DataGrid3->viewport()->mapTo(cbFillCut->parentWidget(), cell.topLeft());
    cbFillCut->setGeometry(topLeft.x(), topLeft.y(), cell.width(), cbFillCut->sizeHint().height());
    bool isNumber = false;
    const int value = m_areaTypes.value(current.row(), kFillCut).toInt(&isNumber);
    // Only the two known codes are shown. For an empty cell or any other value the box keeps the
    // entry it had.
    if (isNumber && (value == 0 || value == 1))
        cbFillCut->setCurrentIndex(value);
    cbFillCut->show();
    // The chooser and the grid are siblings on the page, so without this the grid could cover it.
    cbFillCut->raise();
}

void frmProBase::writeFillCutChoice()
{
    const QModelIndex current = DataGrid3->currentIndex();
    // The choice is written to the current cell, which may have moved since the box was shown;
    // outside the fill/cut column the value would land in the wrong field.
    if (!current.isValid() || current.column() != kFillCutColumn)
        return;
    m_areaTypes.setData(current, cbFillCut->currentIndex() == 0 ? 0 : 1);
    // Stored at once and not when the row is left, so that a choice made in the box does not wait
    // for the grid to lose its row.
    passOver(m_areaTypes.submitPending()); // told by the grid
}

bool frmProBase::eventFilter(QObject *watched, QEvent *event)
{
    // True from a filter ends the event there. Whatever the two handlers leave alone goes on to
    // the base class and then to the widget itself.
    if (watched == cbFillCut)
        return fillCutKey(event) || OnceWindow::eventFilter(watched, event);
    if (watched == DataGrid3)
        return fillCutGridKey(event) || OnceWindow::eventFilter(watched, event);
    return OnceWindow::eventFilter(watched, event);
}

// Space or Enter takes the choice; so does leaving the chooser, except for its own list.
bool frmProBase::fillCutKey(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Other keys, such as the arrows, go on to the box, so the user can move through the
        // entries before taking one.
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        writeFillCutChoice();
        cbFillCut->hide();
        return true;
    }
    // Opening the box's list takes the focus from it with the popup reason. Treating that as
    // leaving would hide the chooser before anything could be picked.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        writeFillCutChoice();
        cbFillCut->hide();
    }
    return false;
}

// The fill/cut cell takes no typing; a key typed while the chooser shows puts it away.
bool frmProBase::fillCutGridKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrows, Tab and Escape give no printable text, so they keep working in the fill/cut column;
    // letters, digits and spaces are dropped there.
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
    // Decided before the chooser is hidden, and independent of it: a printable key is dropped in
    // this column even when no chooser shows.
    const bool discard = typed && DataGrid3->currentIndex().column() == kFillCutColumn;
    if (cbFillCut->isVisible() || key->key() == Qt::Key_Escape)
        cbFillCut->hide();
    return discard;
}

// ---- Batch station entry

void frmProBase::addStationBatch()
{
    // Read once, so that the breaks, the plan and the storing all concern the same project.
    const qint64 projectId = terravolMain().ProjectID;
    MessageReporter reporter(WindowMessages(this));
    ProjectBreakRows breaks(m_db, projectId);
    // Nothing is stored yet: the range and the step are turned into a plan with the help of the
    // project's breaks, and a plan that cannot be carried out comes back with its reason in
    // `refusal`.
    const StationBatch batch = planStationBatch(txtStaStart->text(), txtStaEnd->text(),
                                                leadingNumber(txtStation->text().toStdString()), breaks, reporter);
    // Looked at before the refusal, because a plan made without the breaks says nothing reliable
    // about the names that were typed.
    if (tellDatabaseFailure(breaks.readFailure(), this))
        return;
    const QString nameRule = QStringLiteral("桩号[%1]不符合桩号命名规则");
    // Every refusal tells its own reason and returns; None alone goes on to the storing below.
    switch (batch.refusal) {
    case StationBatchRefusal::None: break;
    case StationBatchRefusal::StepNotAboveZero:
        showMessage(QStringLiteral("步长必须大于 0"), MsgIcon::Exclamation);
        return;
    case StationBatchRefusal::StartCannotBePlaced:
        showMessage(nameRule.arg(batch.startName), MsgIcon::Exclamation);
        return;
    case StationBatchRefusal::EndCannotBePlaced:
        showMessage(nameRule.arg(batch.endName), MsgIcon::Exclamation);
        return;
    case StationBatchRefusal::PrefixesDiffer:
        showMessage(QStringLiteral("起始桩号和终止桩号的冠号不同,请检查"), MsgIcon::Exclamation);
        return;
    case StationBatchRefusal::NotSteppable:
        showMessage(QStringLiteral("桩号里程过大，无法按步长逐个录入，本批桩号未录入"), MsgIcon::Exclamation);
        return;
    case StationBatchRefusal::TooManyStations:
        showMessage(QStringLiteral("本批将录入 %1 个桩号，超过 %2 个，请缩小桩号范围或加大步长")
                        .arg(QString::fromStdString(plainText(batch.count)),
                             QString::fromStdString(plainText(kMostStationsPerBatch))),
                    MsgIcon::Exclamation);
        return;
    }
    // Declared outside the block because the messages at the end need it after the run and its
    // status panels are gone.
    RunResult result;
    {
        StatusPanels status(Panel1, Panel2);
        // The run shows one of the two texts when it ends. Keeps::Nothing fits the messages below,
        // which tell a failed batch as not stored at all.
        LongRun run(status, reporter, {QStringLiteral("数据录入结束"), QStringLiteral("数据录入失败")},
                    LongRun::Keeps::Nothing);
        // The qualifier is needed: inside the class, the member function of the same name hides
        // the free function that does the storing.
        result =
            terravol::addStationBatch(m_db, projectId, batch, breaks, run, [&run](const QString &name, bool existed) {
                // A station that is already there is no failure. It is mentioned in the status
                // panel, and the callback has no way to stop the batch.
                if (existed) {
                    run.setStatusDetail(QStringLiteral("桩号:") + name + QStringLiteral("已存在！"));
                    return;
                }
                run.setStatusText(QStringLiteral("数据录入....."));
                run.setStatusDetail(QStringLiteral("录入桩号:") + name);
            });
        // A failure of the database as a whole is told by the run.
        if (run.finish() || run.stoppedByDatabase())
            return;
    }
    const QString &why = result.failure.why;
    // The step that failed chooses the wording. At the commit no single station is to blame, so
    // the count of new stations is given; at the start none had been reached; otherwise the
    // message names the station and gives the count too.
    if (result.failedAt == RunResult::Step::Commit)
        showMessage(
            QStringLiteral("本批 %1 个新桩号保存失败,均未录入: %2").arg(QString::number(result.notStored), why),
            MsgIcon::Critical);
    else if (result.failedAt == RunResult::Step::Start)
        showMessage(QStringLiteral("读取桩号失败,本批桩号均未录入: ") + why, MsgIcon::Critical);
    else
        showMessage(QStringLiteral("桩号[%1]录入失败,本批 %2 个新桩号均未录入: %3")
                        .arg(result.failure.item, QString::number(result.notStored), why),
                    MsgIcon::Critical);
}

} // namespace terravol
