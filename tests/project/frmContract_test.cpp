/*
 * Drives the contract section window through its own buttons and grid, and checks what is stored
 * and what the user is told. Seeding leaves one section, 一标, with one project, so each test starts
 * from a section that cannot be deleted. The window is opened from the projects window, which
 * stays disabled until it closes and then fills its section box anew. Stored names are read back
 * through the catalog, so a change that is only shown does not pass. The name counter is static
 * and outlives a test, which is why seeding resets it.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "project/frmContract.h"
#include "project/frmProSet.h"
#include "support/GridTyping.h"
#include "support/ProgramWindows.h"
#include "ui/DataGrid.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

const QString kNew = QStringLiteral("新增合同段");

class ContractsWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        first = *catalog.addContract("一标");
        ASSERT_TRUE(catalog.addProject(first, "主线"));
        EXPECT_FALSE(saveCurrentProjectSetting(1, first).isError());
        frmContract::NameCounter = {};
    }

    // Opened as the user opens it: from the projects window's contract button.
    frmContract &open()
    {
        frmProSet &projects = frmProSet::instance();
        projects.show();
        projects.cmdContract->click();
        frmContract &window = frmContract::instance();
        // Qt gives keyboard focus only within the active window, and the typing and leaving of
        // cells in these tests depend on focus moving.
        QApplication::setActiveWindow(&window);
        return window;
    }

    // A failed read gives an empty list, so it shows up as a mismatch in the names and does not
    // crash the test.
    QStringList storedNames()
    {
        QStringList names;
        for (const ContractRow &contract : catalog.contracts().valueOr({}))
            names << contract.name;
        return names;
    }

    // The edit is taken when focus leaves the cell. The quit button is only somewhere to go:
    // callers keep using the window afterwards.
    void rename(frmContract &window, int row, const QString &name)
    {
        typeIntoCell(window.DataGrid1, row, "CONTRACT_NAME", name);
        leaveTo(window.cmdQuit);
    }

    ContractsAndProjects catalog{db};
    qint64 first = 0;
};

TEST_P(ContractsWindowTest, NewSectionsAreNamedInTurnAndNeverTwice)
{
    frmContract &window = open();
    EXPECT_EQ(window.windowTitle(), "合同段设置");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    for (int i = 0; i < 3; ++i)
        window.cmdAddRecord->click();
    // The plain name is used first and does not use up a number, so three clicks end at 1, not 2.
    EXPECT_EQ(storedNames(), (QStringList{"一标", kNew, kNew + "0", kNew + "1"}));
    EXPECT_EQ(window.DataGrid1->currentIndex().row(), 3);

    // Once no section carries the plain name, the next one gets it again, whatever the counter says.
    rename(window, 1, "二标");
    window.cmdAddRecord->click();
    EXPECT_EQ(storedNames().last(), kNew);

    // After a restart the counter begins again at 0, and passes over the names already taken.
    frmContract::NameCounter = {};
    // The plain name, 0 and 1 are all taken here, so the search from 0 stops at 2 and leaves the
    // counter at 3.
    window.cmdAddRecord->click();
    EXPECT_EQ(storedNames().last(), kNew + "2");
    EXPECT_EQ(frmContract::NameCounter.value, 3);
    EXPECT_TRUE(messages.texts().isEmpty());

    // The counter at its end, and its name taken too: nothing is added, and the user is told why.
    ASSERT_TRUE(catalog.addContract(kNew + "32767"));
    frmContract::NameCounter.value = NameCounter::kMost;
    const qsizetype before = storedNames().size();
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"合同段名称 [" + kNew + "32767] 已经存在，请另取名称"});
    EXPECT_EQ(storedNames().size(), before);
}

// The seeded project is what blocks deleting 一标; 二标 has none, so the same button removes it. A
// name of one blank counts as no name.
TEST_P(ContractsWindowTest, ASectionWithProjectsIsNotDeletedAndRenamesKeepNamesUnique)
{
    ASSERT_TRUE(catalog.addContract("二标"));
    frmContract &window = open();
    window.DataGrid1->goToRow(0);
    window.cmdDelRecord->click();
    ASSERT_EQ(messages.texts(), QStringList{"请先清除该合同段下其它信息"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    EXPECT_EQ(storedNames(), (QStringList{"一标", "二标"}));

    messages.clear();
    rename(window, 1, "一标");
    rename(window, 1, " ");
    EXPECT_EQ(messages.texts(), (QStringList{"合同段名称 [一标] 已经存在，请另取名称", "请输入合同段名称 ！"}));
    EXPECT_EQ(storedNames(), (QStringList{"一标", "二标"}));

    window.DataGrid1->goToRow(1);
    window.cmdDelRecord->click();
    EXPECT_EQ(storedNames(), QStringList{"一标"});
    EXPECT_EQ(window.DataGrid1->model()->rowCount(), 1);
}

TEST_P(ContractsWindowTest, TheProjectsWindowWaitsAndThenShowsTheLastSection)
{
    frmContract &window = open();
    frmProSet &projects = frmProSet::instance();
    EXPECT_FALSE(projects.isEnabled());
    window.cmdAddRecord->click();
    window.cmdQuit->click();

    EXPECT_FALSE(frmContract::isLoaded());
    EXPECT_TRUE(projects.isEnabled());
    EXPECT_EQ(projects.cbContract_name->count(), 2);
    EXPECT_EQ(projects.cbContract_name->currentText(), kNew);
    // The new section has no projects yet, hence the empty name and disabled grid.
    EXPECT_TRUE(projects.txtProject_Name->text().isEmpty());
    EXPECT_FALSE(projects.DataGrid1->isEnabled());

    // The section chosen is carried by its key: the projects window adds to it.
    projects.txtProject_Name->setText("新线");
    projects.cmdAddRecord->click();
    // Looking under the last section's id shows that the project went there and not to 一标, the
    // current section.
    const std::optional<ProjectRow> added = *catalog.projectNamed(catalog.contracts()->last().id, "新线");
    EXPECT_TRUE(added);
}

// A new section's name that cannot be looked up is told as a database failure, and no section is added.
TEST_P(ContractsWindowTest, ANameThatCannotBeLookedUpIsToldAndNothingIsAdded)
{
    frmContract &window = open();
    ASSERT_TRUE(db.exec("ALTER TABLE DBCONTRACT RENAME TO DBCONTRACT_ELSEWHERE"));
    window.cmdAddRecord->click();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    EXPECT_EQ(messages.messages().value(0).icon, MsgIcon::Critical);
    // The table must be back before the names are read, or the list would be empty for the wrong
    // reason.
    ASSERT_TRUE(db.exec("ALTER TABLE DBCONTRACT_ELSEWHERE RENAME TO DBCONTRACT"));
    EXPECT_EQ(storedNames(), QStringList{"一标"});
}

TEST_P(ContractsWindowTest, ADatabaseThatCannotBeReadIsReported)
{
    frmProSet::instance().show();
    terravolMain().ConnectString = ConnectString::desktopFile(missingFile());
    messages.clear();
    frmProSet::instance().cmdContract->click();
    ASSERT_EQ(messages.texts(), QStringList{"请检查数据库连接情况"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    // The section window opens even though its read failed, so it still has to be closed to
    // release the projects window.
    EXPECT_FALSE(frmProSet::instance().isEnabled());
    frmContract::instance().close();
    EXPECT_TRUE(frmProSet::instance().isEnabled());
    // Closing makes the projects window read again, from the same missing file, so its box ends up
    // empty.
    EXPECT_EQ(frmProSet::instance().cbContract_name->count(), 0);
}

// Runs each test above once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, ContractsWindowTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
