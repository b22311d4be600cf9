/*
 * Runs the dialog in which the user picks a contract section, works on its projects in a grid and
 * leaves with one of them as the current project. load() opens the database and restores the
 * stored choice; after that the contract box reloads the grid, and the grid's current row is
 * copied into the project box through showProject(). addProject() takes the box's text as a new
 * name, while proSaveReg() uses the same text together with m_boxProject to decide which project
 * becomes current. Apart from load(), only proSaveReg() writes the program's current ids here, so
 * browsing contracts and rows changes nothing outside the dialog until finish() runs.
 */
#include "project/frmProSet.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/CurrentProject.h"
#include "data/ProjectSchema.h"
#include "platform/messages/MessageService.h"
#include "project/frmContract.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/KeyFilters.h"
#include "ui/ProgramPictures.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

const QString kProjectName = QStringLiteral("PROJECT_NAME");
// Limits what can be typed in the project box; cells edited in the grid have their own limit,
// ProjectSchema::kNameLength.
constexpr int kLongestProjectName = 50;
const QString kEmptyName = QStringLiteral("请输入工程项目名称 ！");
const QString kTakenName = QStringLiteral("工程项目名称 [%1] 已经存在，请另取名称");

// Enter in the project box adds the project the box names.
class EnterRuns : public QObject
{
public:
    // The box is the parent, so it deletes the filter with itself and the caller need not keep the
    // pointer.
    EnterRuns(QWidget *box, std::function<void()> run) : QObject(box), m_run(std::move(run))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return is the main key and Enter the one on the keypad. Returning true ends the
            // event here, so the line edit never handles the key itself.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_run();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_run;
};

QFrame *frame(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

} // namespace

frmProSet::frmProSet() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("工程项目管理"));

    QFrame *boxes = frame(this);
    Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("当前合同段："), boxes);
    cbContract_name = namedControl<QComboBox>(QStringLiteral("cbContract_name"), boxes);
    cbContract_name->setMinimumWidth(200);
    refuseTyping(cbContract_name);
    cmdContract = namedControl<QToolButton>(QStringLiteral("cmdContract"), boxes);
    cmdContract->setToolTip(QStringLiteral("增加合同段"));
    cmdContract->setIcon(glyphIcon(QStringLiteral("合"), QColor(0x1f, 0x5f, 0x8b)));
    Label2 = namedLabel(QStringLiteral("Label2"), QStringLiteral("当前工程："), boxes);
    txtProject_Name = namedControl<QLineEdit>(QStringLiteral("txtProject_Name"), boxes);
    txtProject_Name->setMaxLength(kLongestProjectName);
    auto *boxGrid = new QGridLayout(boxes);
    boxGrid->addWidget(Label1, 0, 0);
    boxGrid->addWidget(cbContract_name, 0, 1);
    boxGrid->addWidget(cmdContract, 0, 2);
    boxGrid->addWidget(Label2, 1, 0);
    boxGrid->addWidget(txtProject_Name, 1, 1, 1, 2);

    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), this);
    m_projects.setColumns({GridColumn::hide(QStringLiteral("PROJECT_ID")),
                           GridColumn::hide(QStringLiteral("CONTRACT_ID")),
                           GridColumn::show(kProjectName, QStringLiteral("工程项目名"))});
    // The grid's name check uses the same lookup and the same two messages as addProject(), so a
    // rule changed for one entry path has to be changed for the other.
    m_projects.setRowCheck(OwnName{kProjectName,
                                   [this](const QString &name, qint64 except) {
                                       return ContractsAndProjects(m_db).projectNameTaken(name, except);
                                   },
                                   kEmptyName, kTakenName});
    // Setting the model gives the view a new selection model, so the currentChanged connection
    // below has to be made after this line.
    DataGrid1->setModel(&m_projects);
    DataGrid1->limitText({kProjectName}, ProjectSchema::kNameLength);
    DataGrid1->setMinimumSize(320, 200);

    QFrame *buttons = frame(this);
    cmdAddRecord = namedButton(QStringLiteral("cmdAddRecord"), QStringLiteral("增加工程 [&A]"), buttons);
    cmdDelRecord = namedButton(QStringLiteral("cmdDelRecord"), QStringLiteral("删除工程 [&D]"), buttons);
    cmdQuit = namedButton(QStringLiteral("cmdQuit"), QStringLiteral("完    成 [&X]"), buttons);
    auto *buttonRow = new QHBoxLayout(buttons);
    for (QPushButton *button : {cmdAddRecord, cmdDelRecord, cmdQuit})
        buttonRow->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(boxes);
    layout->addWidget(DataGrid1, 1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // currentIndexChanged also fires when code moves the index, which is why load() and
    // fillContractList() block the box's signals.
    connect(cbContract_name, &QComboBox::currentIndexChanged, this, &frmProSet::cbContract_name_Click);
    connect(cmdContract, &QToolButton::clicked, this, [] { frmContract::instance().show(); });
    connect(cmdAddRecord, &QPushButton::clicked, this, &frmProSet::addProject);
    new EnterRuns(txtProject_Name, [this] { addProject(); });
    connect(cmdDelRecord, &QPushButton::clicked, this, &frmProSet::deleteProject);
    connect(cmdQuit, &QPushButton::clicked, this, &frmProSet::finish);
    connect(DataGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmProSet::followGrid);
    // Writing a changed name does not move the current cell, so currentChanged stays silent.
    // Without this connection the box would keep the old name, and proSaveReg() would search by
    // it.
    connect(&m_projects, &GridModel::rowWritten, this, &frmProSet::followGrid);
}

void frmProSet::load()
{
    TerravolMain &m = terravolMain();
    m.ProjectID = currentProjectIdSetting();
    m.ContractID = currentContractIdSetting();
    ContractsAndProjects catalog(m_db);
    // The contract is looked up only once the database is open. A failed open is wrapped in the
    // same result type, so the single test below covers both failures.
    DbResult<std::optional<ContractRow>> contract = m_db.open(m.ConnectString)
                                                        ? catalog.contract(m.ContractID)
                                                        : DbResult<std::optional<ContractRow>>(m_db.lastError());
    if (!contract) {
        showMessage(QStringLiteral("请退出,再检查数据库连接"));
        DataGrid1->setEnabled(false);
        return;
    }
    DatabaseFailures failures(this);
    if (*contract) {
        const DbResult<std::optional<ProjectRow>> project = failures.told(catalog.project(m.ContractID, m.ProjectID));
        if (project && *project)
            showProject((*project)->id, (*project)->name);
    }
    fillContractList(failures.told(catalog.contracts()).valueOr({}));
    if (*contract) {
        // Unblocked, this change would run cbContract_name_Click(), which shows the contract's
        // first project in place of the stored one shown above.
        const QSignalBlocker quiet(cbContract_name);
        cbContract_name->setCurrentIndex(cbContract_name->findData(m.ContractID));
    }
    failures.tell(m_projects.load(ContractsAndProjects::projectGrid(m.ContractID)));
    DataGrid1->setEnabled(m_projects.rowCount() > 0);
}

void frmProSet::onUnload()
{
    enableMainToolbar();
}

void frmProSet::fillContractList(const QList<ContractRow> &contracts)
{
    const QSignalBlocker quiet(cbContract_name);
    cbContract_name->clear();
    for (const ContractRow &contract : contracts)
        cbContract_name->addItem(contract.name, contract.id);
    // A combo box makes its first added item current by itself; -1 undoes that, so no contract
    // counts as chosen until the user or load() picks one.
    cbContract_name->setCurrentIndex(-1);
}

// The contract section chosen in the box, when it is still stored; the lookup's failure when it fails.
DbResult<std::optional<qint64>> frmProSet::chosenContract()
{
    // Callers have three outcomes to tell apart: a failed result, a good result holding nothing,
    // and a good result holding the id. No choice and a contract no longer stored both give the
    // second.
    if (cbContract_name->currentIndex() < 0)
        return std::optional<qint64>();
    const qint64 id = cbContract_name->currentData().toLongLong();
    const DbResult<std::optional<ContractRow>> contract = ContractsAndProjects(m_db).contract(id);
    if (!contract)
        return contract.error();
    return *contract ? std::optional<qint64>(id) : std::nullopt;
}

// Keeps the id and the name in step. Typing afterwards changes only the text, a difference
// proSaveReg() looks for; id 0 stands for no project.
void frmProSet::showProject(qint64 id, const QString &name)
{
    m_boxProject = id;
    txtProject_Name->setText(name);
}

void frmProSet::cbContract_name_Click()
{
    DatabaseFailures failures(this);
    const DbResult<std::optional<qint64>> contract = failures.told(chosenContract());
    if (!contract || !*contract)
        return;
    failures.tell(m_projects.load(ContractsAndProjects::projectGrid(**contract)));
    if (m_projects.rowCount() > 0)
        showProject(m_projects.key(0), m_projects.value(0, kProjectName).toString());
    else
        showProject(0, QString());
    DataGrid1->setEnabled(m_projects.rowCount() > 0);
}

// Does nothing without a current row, leaving the box's text as it is.
void frmProSet::followGrid()
{
    const QModelIndex current = DataGrid1->currentIndex();
    if (current.isValid() && m_projects.rowCount() > 0)
        showProject(m_projects.key(current.row()), m_projects.value(current.row(), kProjectName).toString());
}

void frmProSet::addProject()
{
    const QString wanted = txtProject_Name->text();
    ContractsAndProjects catalog(m_db);
    DatabaseFailures failures(this);
    const DbResult<std::optional<qint64>> contract = failures.told(chosenContract());
    if (contract && !*contract) {
        showMessage(QStringLiteral("请先增加合同段名称 ！"), MsgIcon::Exclamation);
    } else if (contract && wanted.trimmed().isEmpty()) {
        showMessage(kEmptyName, MsgIcon::Exclamation);
    } else if (contract) {
        // As in chosenContract(), a database failure and an empty answer differ: the first has
        // been told by failures, the second means that no free name was found.
        const DbResult<std::optional<QString>> name =
            failures.told(freeName(wanted, NameCounter, [&catalog](const QString &candidate) {
                return catalog.projectNameTaken(candidate);
            }));
        // With the counter at its end, the last suffixed name is taken too.
        if (name && !*name)
            showMessage(kTakenName.arg(wanted + QString::number(terravol::NameCounter::kMost)), MsgIcon::Exclamation);
        const DbResult<qint64> added =
            name && *name ? failures.told(catalog.addProject(**contract, **name)) : DbResult<qint64>(0);
        // Keys start at 1: 0 is a project that was not added.
        if (added.valueOr(0) > 0) {
            const DbResult<int> row = failures.told(m_projects.appendStoredRow(*added));
            if (row)
                DataGrid1->goToRow(*row);
        }
    }
    // Runs after a refused add as well, so typed text gives way to the current row's name if there
    // is one.
    followGrid();
    DataGrid1->setEnabled(true);
}

void frmProSet::deleteProject()
{
    const QModelIndex current = DataGrid1->currentIndex();
    if (m_projects.rowCount() == 0)
        return;
    // With no current cell, row 0 is the one removed.
    const DbError refused = m_projects.removeStoredRow(current.isValid() ? current.row() : 0);
    // A foreign key refusal means other stored rows still refer to the project. Every other
    // outcome, success included, goes to tellDatabaseFailure().
    if (refused.kind != DbErrorKind::ForeignKey) {
        tellDatabaseFailure(refused, this);
        return;
    }
    showMessage(QStringLiteral("请先清除该工程项下其它信息"));
    tellDatabaseFailure(m_projects.reload(), this);
}

// Returns false only when a lookup fails. Finding no matching project is a valid outcome that sets
// ProjectID to -1 and returns true.
bool frmProSet::proSaveReg()
{
    TerravolMain &m = terravolMain();
    ContractsAndProjects catalog(m_db);
    if (cbContract_name->currentIndex() >= 0) {
        const qint64 id = cbContract_name->currentData().toLongLong();
        const DbResult<std::optional<ContractRow>> contract = catalog.contract(id);
        if (!contract)
            return false;
        if (*contract)
            m.ContractID = id;
    }
    const QString name = txtProject_Name->text();
    DbResult<std::optional<ProjectRow>> project = catalog.project(m.ContractID, m_boxProject);
    // The id counts only while the box still shows its stored name. If m_boxProject is 7, stored
    // as A, and the box now reads B, the contract is searched for a project named B; if there is
    // none, no project is current.
    if (project && (!*project || (*project)->name != name))
        project = catalog.projectNamed(m.ContractID, name);
    if (!project)
        return false;
    m.ProjectID = *project ? (*project)->id : -1;
    // Settings that cannot be kept are told, not taken for a database failure: the choice holds for the run.
    tellUnsavedSettings(saveCurrentProjectSetting(m.ProjectID, m.ContractID));
    return true;
}

void frmProSet::finish()
{
    if (!proSaveReg())
        showMessage(QStringLiteral("请检查数据库连接"), MsgIcon::Exclamation);
    else if (terravolMain().ProjectID != -1)
        terravolMain().ProjectReady = true;
    close();
}

} // namespace terravol
