#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/StationsAndBreaks.h"
#include "project/frmProSet.h"
#include "sections/frmPoint.h"
#include "support/FaultMakers.h"
#include "support/GridTyping.h"
#include "support/ProgramWindows.h"
#include "ui/DataGrid.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

// Two contract sections with projects and a third without; the second project of the first is current.
class ProjectsWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        first = *catalog.addContract("一标");
        second = *catalog.addContract("二标");
        empty = *catalog.addContract("三标");
        mainLine = *catalog.addProject(first, "主线");
        branch = *catalog.addProject(first, "支线");
        link = *catalog.addProject(second, "连接线");
        EXPECT_FALSE(saveCurrentProjectSetting(branch, first).isError());
        frmProSet::NameCounter = {};
    }

    frmProSet &open()
    {
        frmProSet &window = frmProSet::instance();
        window.show();
        QApplication::setActiveWindow(&window);
        return window;
    }

    QStringList namesOf(qint64 contract)
    {
        QStringList names;
        for (const ProjectRow &project : catalog.projectsOf(contract).valueOr({}))
            names << project.name;
        return names;
    }

    QStringList gridNames(frmProSet &window)
    {
        QStringList names;
        const GridModel *model = test::gridModelOf(window.DataGrid1);
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->value(row, "PROJECT_NAME").toString();
        return names;
    }

    // Types a new name into a row of the grid and leaves the grid, which writes the row.
    void rename(frmProSet &window, int row, const QString &name)
    {
        typeIntoCell(window.DataGrid1, row, "PROJECT_NAME", name);
        leaveTo(window.txtProject_Name);
    }

    ContractsAndProjects catalog{db};
    qint64 first = 0, second = 0, empty = 0, mainLine = 0, branch = 0, link = 0;
};

TEST_P(ProjectsWindowTest, OpensOnTheCurrentProjectAndFollowsTheChosenContractSection)
{
    frmProSet &window = open();
    EXPECT_EQ(window.windowTitle(), "工程项目管理");
    EXPECT_EQ(window.cbContract_name->currentText(), "一标");
    EXPECT_EQ(window.cbContract_name->count(), 3);
    EXPECT_EQ(window.txtProject_Name->text(), "支线");
    EXPECT_EQ(window.txtProject_Name->maxLength(), 50);
    EXPECT_EQ(gridNames(window), (QStringList{"主线", "支线"}));
    const GridModel *model = test::gridModelOf(window.DataGrid1);
    for (int column = 0; column < model->columnCount(); ++column)
        EXPECT_EQ(window.DataGrid1->isColumnHidden(column), column != model->columnOf("PROJECT_NAME"));
    EXPECT_EQ(model->headerData(model->columnOf("PROJECT_NAME"), Qt::Horizontal).toString(), "工程项目名");
    EXPECT_TRUE(window.DataGrid1->isEnabled());

    window.cbContract_name->setCurrentIndex(1);
    EXPECT_EQ(gridNames(window), QStringList{"连接线"});
    EXPECT_EQ(window.txtProject_Name->text(), "连接线");

    // Typing into the contract box chooses nothing.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, "三");
    QCoreApplication::sendEvent(window.cbContract_name, &typed);
    EXPECT_EQ(window.cbContract_name->currentText(), "二标");

    window.cbContract_name->setCurrentIndex(2);
    EXPECT_TRUE(gridNames(window).isEmpty());
    EXPECT_TRUE(window.txtProject_Name->text().isEmpty());
    EXPECT_FALSE(window.DataGrid1->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Finishing on a contract section without projects saves that there is no current project, and leaves the
// toolbar's gate as it was.
TEST_P(ProjectsWindowTest, FinishingWithoutAProjectLeavesTheGateAsItWas)
{
    frmProSet &window = open();
    window.cbContract_name->setCurrentIndex(2);
    window.cmdQuit->click();
    EXPECT_FALSE(frmProSet::isLoaded());
    EXPECT_EQ(currentProjectIdSetting(), -1);
    EXPECT_EQ(currentContractIdSetting(), empty);
    EXPECT_EQ(terravolMain().ProjectID, -1);
    EXPECT_FALSE(terravolMain().ProjectReady);
}

// Keys travel, not names: of two projects that share a name (as an older database may hold them), the one
// chosen in the grid becomes current.
TEST_P(ProjectsWindowTest, FinishingMakesTheChosenProjectCurrentByItsKey)
{
    const qint64 twin = *catalog.addProject(first, "主线");
    frmProSet &window = open();
    window.DataGrid1->setCurrentIndex(
        window.DataGrid1->model()->index(2, test::gridModelOf(window.DataGrid1)->columnOf("PROJECT_NAME")));
    EXPECT_EQ(window.txtProject_Name->text(), "主线");
    window.cmdQuit->click();
    EXPECT_EQ(currentProjectIdSetting(), twin);
    EXPECT_EQ(currentContractIdSetting(), first);
    EXPECT_EQ(terravolMain().ProjectID, twin);
    EXPECT_EQ(terravolMain().ContractID, first);
    EXPECT_TRUE(terravolMain().ProjectReady);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A choice the settings cannot keep is told once, with the file and the reason, and holds for the run: the
// point window opens on the project chosen, not on one the file names.
TEST_P(ProjectsWindowTest, AChoiceTheSettingsCannotKeepIsToldOnceAndHoldsForTheRun)
{
    UnsavableSettings unsavable(UnsavableSettings::Kind::FolderInPlace);
    ASSERT_TRUE(unsavable.error().isEmpty()) << unsavable.error().toStdString();
    frmProSet &window = open();
    window.cbContract_name->setCurrentIndex(1);
    ASSERT_EQ(window.txtProject_Name->text(), "连接线");
    window.cmdQuit->click();
    open().cmdQuit->click();

    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith("设置无法保存：设置文件的位置上是一个文件夹。"));
    EXPECT_TRUE(messages.texts().first().contains(unsavable.file()));
    EXPECT_EQ(terravolMain().ProjectID, link);
    EXPECT_EQ(terravolMain().ContractID, second);
    EXPECT_TRUE(terravolMain().ProjectReady);
    EXPECT_EQ(frmPoint::instance().cbProject_name->currentText(), "连接线");
}

TEST_P(ProjectsWindowTest, NewProjectsGetNamesNoOtherProjectCarries)
{
    // The server read of the duplicate check goes through the window's own connection, whatever the server
    // string of the login holds.
    terravolMain().SqlConnectString.password = "not the password";
    ASSERT_TRUE(catalog.addProject(second, "Road"));
    ASSERT_TRUE(catalog.addProject(second, "Ramp"));
    ASSERT_TRUE(catalog.addProject(second, "Ramp0"));
    frmProSet &window = open();

    const struct
    {
        int counter;
        QString typed, stored;
        int counterAfter;
    } cases[] = {
        {2, "Road", "Road2", 3}, // a name of another contract section takes the counter's digits
        {0, "Ramp", "Ramp1", 2}, // and so does a suffixed name that is taken too
        {5, "新线", "新线", 5},
    };
    for (const auto &c : cases) {
        frmProSet::NameCounter.value = c.counter;
        window.txtProject_Name->setText(c.typed);
        window.cmdAddRecord->click();
        EXPECT_EQ(window.txtProject_Name->text(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(frmProSet::NameCounter.value, c.counterAfter) << c.typed.toStdString();
    }
    window.txtProject_Name->setText("Road");
    QTest::keyClick(window.txtProject_Name, Qt::Key_Return);
    EXPECT_EQ(window.txtProject_Name->text(), "Road5");
    EXPECT_EQ(namesOf(first), (QStringList{"主线", "支线", "Road2", "Ramp1", "新线", "Road5"}));
    EXPECT_EQ(window.DataGrid1->currentIndex().row(), 5);
    EXPECT_TRUE(messages.texts().isEmpty());

    window.txtProject_Name->setText("  ");
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"请输入工程项目名称 ！"});
    EXPECT_EQ(namesOf(first).size(), 6);

    // The counter at its end, and its name taken too: nothing is added, and the user is told why.
    messages.clear();
    ASSERT_TRUE(catalog.addProject(second, "Road32767"));
    frmProSet::NameCounter.value = NameCounter::kMost;
    window.txtProject_Name->setText("Road");
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"工程项目名称 [Road32767] 已经存在，请另取名称"});
    EXPECT_EQ(namesOf(first).size(), 6);
}

TEST_P(ProjectsWindowTest, AProjectNeedsAStoredContractSection)
{
    frmProSet &window = open();
    ASSERT_TRUE(db.exec("DELETE FROM DBPROJECT WHERE CONTRACT_ID = ?", {first}));
    ASSERT_TRUE(db.exec("DELETE FROM DBCONTRACT WHERE CONTRACT_ID = ?", {first}));
    window.txtProject_Name->setText("新线");
    window.cmdAddRecord->click();
    ASSERT_EQ(messages.texts(), QStringList{"请先增加合同段名称 ！"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_FALSE(*catalog.projectNameTaken("新线"));
}

// A contract section or a project name that cannot be looked up is told once as a database failure, not as a
// missing contract section and not without a word, and nothing is added.
TEST_P(ProjectsWindowTest, ALookupThatFailsIsToldAsADatabaseFailure)
{
    const struct
    {
        QString table;
        bool add; // else the contract section is chosen
    } cases[] = {{"DBCONTRACT", true}, {"DBPROJECT", true}, {"DBCONTRACT", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE((c.table + (c.add ? " add" : " choose")).toStdString());
        frmProSet &window = open();
        messages.clear();
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_ELSEWHERE").arg(c.table)));
        if (c.add) {
            window.txtProject_Name->setText("新线");
            window.cmdAddRecord->click();
        } else {
            window.cbContract_name->setCurrentIndex(window.cbContract_name->findData(second));
        }
        EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
        EXPECT_EQ(messages.messages().value(0).icon, MsgIcon::Critical);
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE %1_ELSEWHERE RENAME TO %1").arg(c.table)));
        EXPECT_FALSE(*catalog.projectNameTaken("新线"));
        frmProSet::unload();
    }
}

TEST_P(ProjectsWindowTest, AProjectWithStationsIsNotDeleted)
{
    ASSERT_TRUE(StationsAndBreaks(db).addStation(mainLine, "K0+000.00", 0));
    frmProSet &window = open();
    window.DataGrid1->goToRow(0);
    window.cmdDelRecord->click();
    ASSERT_EQ(messages.texts(), QStringList{"请先清除该工程项下其它信息"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    EXPECT_EQ(gridNames(window), (QStringList{"主线", "支线"}));

    window.DataGrid1->goToRow(1);
    window.cmdDelRecord->click();
    EXPECT_EQ(gridNames(window), QStringList{"主线"});
    EXPECT_EQ(namesOf(first), QStringList{"主线"});
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(currentProjectIdSetting(), branch);
}

// A rename keeps names unique and keeps the current project current.
TEST_P(ProjectsWindowTest, ARenameTakesOnlyANameOfItsOwn)
{
    frmProSet &window = open();
    rename(window, 0, "支线");
    EXPECT_EQ(messages.texts(), QStringList{"工程项目名称 [支线] 已经存在，请另取名称"});
    rename(window, 0, "连接线");
    rename(window, 0, "");
    EXPECT_EQ(messages.texts().mid(1),
              (QStringList{"工程项目名称 [连接线] 已经存在，请另取名称", "请输入工程项目名称 ！"}));
    EXPECT_EQ(gridNames(window), (QStringList{"主线", "支线"}));

    messages.clear();
    rename(window, 0, "干线");
    EXPECT_TRUE(messages.texts().isEmpty());
    // The server returns an updated row after the others.
    QStringList stored = namesOf(first);
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"干线", "支线"}));
    EXPECT_EQ(gridNames(window), (QStringList{"干线", "支线"}));
    EXPECT_EQ(window.txtProject_Name->text(), "干线");
    EXPECT_EQ(currentProjectIdSetting(), branch);
    EXPECT_EQ(terravolMain().ProjectID, branch);
}

TEST_P(ProjectsWindowTest, ADatabaseThatCannotBeReadIsReported)
{
    terravolMain().ConnectString = ConnectString::desktopFile(missingFile());
    frmProSet &window = open();
    EXPECT_EQ(messages.texts(), QStringList{"请退出,再检查数据库连接"});
    EXPECT_EQ(window.cbContract_name->count(), 0);
    EXPECT_TRUE(window.txtProject_Name->text().isEmpty());
    EXPECT_EQ(window.DataGrid1->model()->rowCount(), 0);

    // Finishing cannot look anything up either: it says so and leaves the gate.
    messages.clear();
    window.cmdQuit->click();
    EXPECT_EQ(messages.texts(), QStringList{"请检查数据库连接"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_FALSE(frmProSet::isLoaded());
    EXPECT_FALSE(terravolMain().ProjectReady);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectsWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
