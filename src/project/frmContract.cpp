/*
 * Lets the user add, rename and delete contract sections in a grid over one database connection.
 * load links the window to its opener, opens the connection and fills the grid; names are edited
 * in the grid and checked by the model's row check. Adding stores a section first and then shows
 * its stored row, and deleting goes through the model and rereads the list. On closing, the
 * pending row is written before the opener link is closed, so that the projects window reads the
 * final names.
 */
#include "project/frmContract.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ContractsAndProjects.h"
#include "data/ProjectSchema.h"
#include "platform/messages/MessageService.h"
#include "project/frmProSet.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/TerravolMain.h"
#include "ui/TopMost.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

const QString kContractName = QStringLiteral("CONTRACT_NAME");
const QString kTakenName = QStringLiteral("合同段名称 [%1] 已经存在，请另取名称");
const QString kNewContractName = QStringLiteral("新增合同段");

} // namespace

frmContract::frmContract() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("合同段设置"));

    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), this);
    m_contracts.setColumns({GridColumn::hide(QStringLiteral("CONTRACT_ID")),
                            GridColumn::show(kContractName, QStringLiteral("合同段名称"))});
    // The check asks the database and not the rows on display, so a name stored after the grid was
    // read counts as well.
    m_contracts.setRowCheck(OwnName{kContractName,
                                    [this](const QString &name, qint64 except) {
                                        return ContractsAndProjects(m_db).contractNameTaken(name, except);
                                    },
                                    QStringLiteral("请输入合同段名称 ！"), kTakenName});
    DataGrid1->setModel(&m_contracts);
    DataGrid1->limitText({kContractName}, ProjectSchema::kNameLength);
    DataGrid1->setMinimumSize(260, 220);

    auto *buttons = new QFrame(this);
    buttons->setFrameShape(QFrame::StyledPanel);
    cmdAddRecord = namedButton(QStringLiteral("cmdAddRecord"), QStringLiteral("增加记录 [&A]"), buttons);
    cmdDelRecord = namedButton(QStringLiteral("cmdDelRecord"), QStringLiteral("删除记录 [&D]"), buttons);
    cmdQuit = namedButton(QStringLiteral("cmdQuit"), QStringLiteral("完    成 [&X]"), buttons);
    auto *buttonColumn = new QVBoxLayout(buttons);
    for (QPushButton *button : {cmdAddRecord, cmdDelRecord, cmdQuit})
        buttonColumn->addWidget(button);
    buttonColumn->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(DataGrid1, 1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdAddRecord, &QPushButton::clicked, this, &frmContract::addContract);
    connect(cmdDelRecord, &QPushButton::clicked, this, &frmContract::deleteContract);
    connect(cmdQuit, &QPushButton::clicked, this, &QWidget::close);

    adjustSize();
    centreOnScreen();
}

void frmContract::load()
{
    SetTopMost(1, this);
    // Closing hands the projects window the contract sections as they are then, and chooses the last one.
    QPointer<frmProSet> projects = frmProSet::isLoaded() ? &frmProSet::instance() : nullptr;
    // Linked before the connection is tried, so the early return below still leaves onUnload a
    // link to close. The callback reads through m_db and therefore has to run while this window
    // exists.
    m_opener.open(projects, [this, projects] {
        const DbResult<QList<ContractRow>> contracts = ContractsAndProjects(m_db).contracts();
        tellDatabaseFailure(contracts.error(), projects);
        projects->fillContractList(contracts.valueOr({}));
        // Three sections give index 2; an empty list gives -1, which in a QComboBox means no
        // choice.
        projects->cbContract_name->setCurrentIndex(projects->cbContract_name->count() - 1);
    });
    if (!m_db.open(terravolMain().ConnectString) || m_contracts.load(ContractsAndProjects::contractGrid()).isError()) {
        showMessage(QStringLiteral("请检查数据库连接情况"), MsgIcon::Critical);
        DataGrid1->setEnabled(false);
        return;
    }
    DataGrid1->setEnabled(m_contracts.rowCount() > 0);
}

void frmContract::onUnload()
{
    // Must come before the link is closed: the callback reads the list from the database, and a
    // rename still pending would be missing from it.
    passOver(m_contracts.submitPending()); // told by the grid
    m_opener.close();
}

void frmContract::addContract()
{
    ContractsAndProjects catalog(m_db);
    DatabaseFailures failures(this);
    const DbResult<std::optional<QString>> name =
        failures.told(freeName(kNewContractName, NameCounter,
                               [&catalog](const QString &candidate) { return catalog.contractNameTaken(candidate); }));
    // With the counter at its end, the last suffixed name is taken too.
    if (name && !*name)
        showMessage(kTakenName.arg(kNewContractName + QString::number(terravol::NameCounter::kMost)),
                    MsgIcon::Exclamation);
    // The search for a name can fail, find every candidate taken, or yield a name. Only a name
    // leads to an insert; the other two have been told above and leave 0 here.
    const DbResult<qint64> added = name && *name ? failures.told(catalog.addContract(**name)) : DbResult<qint64>(0);
    // load disables an empty grid, and a disabled widget cannot take the focus set at the end.
    DataGrid1->setEnabled(true);
    // Keys start at 1: 0 is a contract section that was not added.
    if (added.valueOr(0) > 0) {
        const DbResult<int> row = failures.told(m_contracts.appendStoredRow(*added));
        if (row)
            DataGrid1->goToRow(*row);
    }
    DataGrid1->setFocus();
}

void frmContract::deleteContract()
{
    const QModelIndex current = DataGrid1->currentIndex();
    if (m_contracts.rowCount() == 0)
        return;
    // Without a current row the first one is deleted.
    const DbError refused = m_contracts.removeStoredRow(current.isValid() ? current.row() : 0);
    // Read again whether or not the delete went through, but its failure is told last, so the user
    // hears first why the delete was refused.
    const DbError reread = m_contracts.reload();
    DatabaseFailures failures(this);
    if (refused.kind == DbErrorKind::ForeignKey)
        showMessage(QStringLiteral("请先清除该合同段下其它信息"));
    else
        failures.tell(refused);
    failures.tell(reread);
}

} // namespace terravol
