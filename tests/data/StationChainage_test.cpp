/*
 * Checks that StaNameToStation turns a typed station name into a chainage through the project's
 * break rows, on both engines. seed stores a contract, a project and one break; each test then
 * reads them through ProjectBreakRows and collects complaints in a RecordingReporter.
 */
#include <gtest/gtest.h>

#include "data/ContractsAndProjects.h"
#include "data/StationChainage.h"
#include "data/StationsAndBreaks.h"
#include "support/ProjectDatabases.h"
#include "support/RecordingReporter.h"
#include "support/ScriptedMessages.h"

namespace terravol {
namespace {

// The break table of the worked example: K10+050 of the first numbering is AK10+000 of the second.
class StationChainageTest : public test::BothDatabasesTest
{
protected:
    void seed() override
    {
        ContractsAndProjects catalog(db);
        const DbResult<qint64> contract = catalog.addContract("一标");
        ASSERT_TRUE(contract);
        const DbResult<qint64> project = catalog.addProject(*contract, "主线");
        ASSERT_TRUE(project);
        projectId = *project;
        ASSERT_TRUE(StationsAndBreaks(db).addBreak({0, projectId, "K10+050", "AK10+000", 10050}));
    }

    qint64 projectId = 0;
};

TEST_P(StationChainageTest, PlacesNamesThroughTheProjectsBreakRows)
{
    struct Case
    {
        QString typed;
        QString normalised;
        double chainage;
    };
    // The break puts AK10+000 at 10050, so AK10+250.5 lies at 10050 + 250.5 = 10300.5. A name
    // without a K gives -1 and no report.
    const Case cases[] = {
        {"k3+120", "K3+120", 3120},
        {" ak10+250.5 ", "AK10+250.5", 10300.5},
        {"BK11+000", "BK11+000", 11050},
        {"12+000", "12+000", -1},
    };
    ProjectBreakRows breaks(db, projectId);
    test::RecordingReporter reporter;
    for (const Case &c : cases) {
        // The call rewrites the name in place, so it gets a copy and the typed text stays
        // available for the failure message.
        QString name = c.typed;
        EXPECT_DOUBLE_EQ(StaNameToStation(name, breaks, reporter), c.chainage) << c.typed.toStdString();
        EXPECT_EQ(name, c.normalised);
    }
    EXPECT_TRUE(reporter.texts.isEmpty());
}

// Told through the caller's reporter: the data layer shows no message box of its own.
TEST_P(StationChainageTest, ANameBeforeItsBreakIsReportedAndCannotBePlaced)
{
    ProjectBreakRows breaks(db, projectId);
    test::RecordingReporter reporter;
    // Ten metres short of AK10+000, where that numbering begins.
    QString name = "AK9+990";
    EXPECT_EQ(StaNameToStation(name, breaks, reporter), -1);
    EXPECT_EQ(reporter.texts, QStringList{" 桩号:AK9+990 有误! 请与断链表核对检查"});
    EXPECT_TRUE(test::ScriptedMessages::instance().messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, StationChainageTest, test::bothEngines(), test::engineName);

} // namespace
} // namespace terravol
