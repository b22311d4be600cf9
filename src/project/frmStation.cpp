/*
 * Shows the current project's stations in a grid and keeps the rule that a station's chainage
 * follows from its name. An edited name goes through checkName, which rewrites it and fills in the
 * chainage, and then through nameFree, which looks for a duplicate as the row is written. The
 * button handlers write through StationsAndBreaks instead of the grid model, then append to or
 * reload the model so that it matches the database. Deleting, recalculating and closing first
 * submit the pending edit. The project key is read from the shared ProjectID at each use, not kept
 * in the window.
 */
#include "project/frmStation.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ContractsAndProjects.h"
#include "data/LongRun.h"
#include "data/ProjectSchema.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "project/frmProBase.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/MessageReporter.h"
#include "ui/TerravolMain.h"
#include "ui/UniqueName.h"
#include "ui/WindowControls.h"
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

const QString kStationName = QStringLiteral("STATION_NAME");
const QString kStation = QStringLiteral("STATION");

} // namespace

frmStation::frmStation() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("桩号管理"));

    Label2 = namedLabel(QStringLiteral("Label2"), QStringLiteral("当前合同段"), this);
    cbContract_name = disabledNameBox(QStringLiteral("cbContract_name"), this);
    Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("当前工程名称"), this);
    cbProject_name = disabledNameBox(QStringLiteral("cbProject_name"), this);
    auto *header = new QGridLayout;
    header->addWidget(Label2, 0, 0);
    header->addWidget(cbContract_name, 0, 1);
    header->addWidget(Label1, 1, 0);
    header->addWidget(cbProject_name, 1, 1);

    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), this);
    SetGrid();
    // checkName may change the row under edit, while nameFree gets it const and can only accept or
    // refuse it.
    m_stations.setRowCheck([this](GridRowEdit &edit) { return checkName(edit); });
    m_stations.setGuardedCheck([this](const GridRowEdit &edit) { return nameFree(edit); });
    DataGrid1->setModel(&m_stations);
    // This limits the typed text only; checkName measures the name again once it is in canonical
    // form.
    DataGrid1->limitText({kStationName}, ProjectSchema::kNameLength);
    DataGrid1->setMinimumSize(320, 360);

    auto *buttons = new QFrame(this);
    buttons->setFrameShape(QFrame::StyledPanel);
    cmdAddRecord = namedButton(QStringLiteral("cmdAddRecord"), QStringLiteral("增加桩号 [&A]"), buttons);
    cmdDeleteRecord = namedButton(QStringLiteral("cmdDeleteRecord"), QStringLiteral("删除桩号 [&D]"), buttons);
    cmdBreakCalc = namedButton(QStringLiteral("cmdBreakCalc"), QStringLiteral("里程计算 [&C]"), buttons);
    cmdQuit = namedButton(QStringLiteral("cmdQuit"), QStringLiteral("完    成 [&X]"), buttons);
    auto *buttonColumn = new QVBoxLayout(buttons);
    for (QPushButton *button : {cmdAddRecord, cmdDeleteRecord, cmdBreakCalc})
        buttonColumn->addWidget(button);
    buttonColumn->addStretch();
    buttonColumn->addWidget(cmdQuit);

    auto *body = new QHBoxLayout;
    body->addWidget(DataGrid1, 1);
    body->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(body, 1);
    // The user cannot resize the window: it follows the layout's size hint, to which the grid's
    // minimum size contributes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdAddRecord, &QPushButton::clicked, this, &frmStation::addStation);
    connect(DataGrid1, &DataGrid::enterPastLastRow, this, &frmStation::addStation);
    connect(cmdDeleteRecord, &QPushButton::clicked, this, &frmStation::deleteStation);
    connect(cmdBreakCalc, &QPushButton::clicked, this, &frmStation::recalculateChainages);
    connect(cmdQuit, &QPushButton::clicked, this, &QWidget::close);
    // nameFree shows nothing when it finds a duplicate, so the refusal is told here; checkName
    // tells its own.
    connect(&m_stations, &GridModel::guardedCheckRefused, this,
            [] { showMessage(QStringLiteral("桩号重复!"), MsgIcon::Critical); });
}

// Chainages show two decimals and a third only when it is needed: 12.5 appears as 12.50, 12.345 in
// full.
void frmStation::SetGrid()
{
    // The chainage comes from the name: it is never typed.
    m_stations.setColumns(
        {GridColumn::hide(QStringLiteral("STATION_ID")), GridColumn::hide(QStringLiteral("PROJECT_ID")),
         GridColumn::show(kStationName, QStringLiteral("桩号名称")),
         GridColumn::show(kStation, QStringLiteral("桩号里程")).readOnly().format(QStringLiteral("0.00#"))});
}

void frmStation::load()
{
    // The opener is linked before the database is opened, so the early return below still leaves
    // onUnload a link to close. The base data window takes precedence when it is loaded; only the
    // point window gets a refill function.
    TerravolMain &m = terravolMain();
    if (m.ProBaseLoaded)
        m_opener.open(&frmProBase::instance());
    else
        m_opener.open(loadedPointWindow(), refillPointStationList);
    DatabaseFailures failures(this);
    // Without its connection every step below would fail again: told once, the window stays empty.
    if (!m_db.open(m.ConnectString) && failures.tell(m_db.lastError()))
        return;
    ContractsAndProjects catalog(m_db);
    const DbResult<std::optional<ContractRow>> contract = failures.told(catalog.contract(m.ContractID));
    // Two tests: the first that the lookup worked, the second that it found a row. Failing either
    // leaves the box empty and loading goes on.
    if (contract && *contract)
        cbContract_name->setEditText((*contract)->name);
    const DbResult<std::optional<ProjectRow>> project = failures.told(catalog.projectById(m.ProjectID));
    if (project && *project)
        cbProject_name->setEditText((*project)->name);
    failures.tell(m_stations.load(StationsAndBreaks::stationGrid(m.ProjectID)));
}

void frmStation::onUnload()
{
    // Must come before the clearing: a name typed but not yet written would otherwise leave its
    // row nameless in the database, and the row would be deleted.
    passOver(m_stations.submitPending()); // told by the grid
    ClearEmptyStation();
    // Last, so that a station list refilled on closing no longer holds the nameless rows.
    m_opener.close();
}

void frmStation::ClearEmptyStation()
{
    tellDatabaseFailure(StationsAndBreaks(m_db).deleteNamelessStations(terravolMain().ProjectID), this);
}

// A name is stored in canonical form with its chainage; a name that cannot be placed is refused and the row
// keeps what it holds. Whether another station has it is asked when the row is written (nameFree).
bool frmStation::checkName(GridRowEdit &edit)
{
    QString name = edit.value(kStationName).toString();
    // An empty name is accepted with the chainage untouched, so a newly added row can stay unnamed
    // until the window closes.
    if (name.isEmpty())
        return true;
    const qint64 projectId = terravolMain().ProjectID;
    ProjectBreakRows breaks(m_db, projectId);
    MessageReporter reporter(WindowMessages(this));
    const double chainage = StaNameToStation(name, breaks, reporter);
    // Asked before the chainage is looked at, so that a failed read of the breaks is not reported
    // as a badly formed name.
    if (tellDatabaseFailure(breaks.readFailure(), this))
        return false;
    // Only a negative result means the name could not be placed; a chainage of 0 is valid.
    if (chainage < 0) {
        showMessage(QStringLiteral("桩号[%1]不符合桩号命名规则").arg(name), MsgIcon::Critical);
        return false;
    }
    const QString canonical = canonicalStationName(name);
    // The canonical form may be longer than what was typed.
    if (!namesFit({canonical}, MsgIcon::Critical))
        return false;
    // Both values are set only after every refusal above, so name and chainage change together or
    // not at all.
    edit.setValue(kStationName, canonical);
    edit.setValue(kStation, chainage);
    return true;
}

// Inside the transaction that writes the name, under the guard every writer of the project's names takes: no
// other copy can give another station the name between this look and the write.
DbResult<bool> frmStation::nameFree(const GridRowEdit &edit)
{
    const QString name = edit.value(kStationName).toString();
    if (name.isEmpty())
        return true;
    const qint64 projectId = terravolMain().ProjectID;
    StationsAndBreaks stations(m_db);
    if (const DbError unguarded = stations.guardStationNames(projectId); unguarded.isError())
        return unguarded;
    // The row's own key goes along so that a station keeping its name is not taken for its own
    // duplicate.
    const DbResult<bool> taken = stations.stationNameTaken(projectId, name, edit.key());
    // A failed lookup is returned as an error, not as false, which would be told as a duplicate
    // name.
    if (!taken)
        return taken.error();
    return !*taken;
}

void frmStation::addStation()
{
    // The row is stored at once with an empty name, so it has a key before the user types; if it
    // is never named, ClearEmptyStation removes it.
    const DbResult<qint64> key = StationsAndBreaks(m_db).addStation(terravolMain().ProjectID, QString(), -1);
    if (tellDatabaseFailure(key.error(), this))
        return;
    const DbResult<int> row = m_stations.appendStoredRow(*key);
    if (!tellDatabaseFailure(row.error(), this))
        DataGrid1->goToRow(*row);
    // Clicking the button took the focus from the grid; it goes back even when the append failed.
    DataGrid1->setFocus();
}

void frmStation::deleteStation()
{
    passOver(m_stations.submitPending()); // told by the grid
    // Taken after the submit; with an empty grid it is not used as a row to delete.
    const int row = DataGrid1->currentRowOrFirst();
    if (m_stations.rowCount() > 0) {
        const QString name = m_stations.value(row, kStationName).toString();
        // A nameless station is deleted without a question; answering anything but Yes for a named
        // one leaves before the reload.
        if (!name.isEmpty()
            && showMessage(QStringLiteral("如果删除该桩号，将删除该桩号上所有线点,及线间组成的面积"), MsgIcon::None,
                           MsgButtons::YesNo)
                   != MsgAnswer::Yes)
            return;
        const DbError failed = StationsAndBreaks(m_db).deleteStationWithAll(m_stations.key(row));
        if (failed.isError())
            showMessage(QStringLiteral("删除桩号失败,未作任何删除: ") + failed.text, MsgIcon::Critical);
    }
    // Runs after a failed deletion too, so the grid shows what the database really holds.
    tellDatabaseFailure(m_stations.reload(), this);
    // Deleting row 4 moves to row 3; deleting row 0 would give -1, so it is held at 0.
    DataGrid1->goToRow(std::max(row - 1, 0));
    activateWindow();
}

void frmStation::recalculateChainages()
{
    passOver(m_stations.submitPending()); // told by the grid
    const QModelIndex current = DataGrid1->currentIndex();
    // The key is remembered because the station may stand on another row after the reload; 0 means
    // no row was current.
    const qint64 key = current.isValid() ? m_stations.key(current.row()) : 0;
    {
        // The block destroys the run and its reporter before the grid is reloaded and a failure of
        // that is told.
        const qint64 projectId = terravolMain().ProjectID;
        MessageReporter reporter(WindowMessages(this));
        LongRun run(noRunProgress(), reporter, {}, LongRun::Keeps::Nothing);
        ProjectBreakRows breaks(m_db, projectId);
        run.item(QStringLiteral("里程计算"),
                 [&] { return StationsAndBreaks(m_db).recomputeStationChainages(projectId, breaks, run.reporter()); });
    }
    tellDatabaseFailure(m_stations.reload(), this);
    DataGrid1->goToRow(m_stations.rowOfKey(key));
}

} // namespace terravol
