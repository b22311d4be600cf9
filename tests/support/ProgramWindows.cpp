/*
 * Puts the process-wide state that windows depend on (settings, the shared main object, start-up
 * waits, handlers) into a known condition before each test and clears the handlers afterwards; it
 * also makes the database files and expected message texts. The project fixture runs this base
 * set-up first, then opens a scratch database, enters its connect string in the shared object and
 * only then calls seed(). The handlers capture the fixture, so tear-down has to replace them
 * before the fixture is destroyed.
 */
#include "support/ProgramWindows.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "data/ConnectSetting.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "platform/settings/SettingsStore.h"
#include "shell/Main.h"
#include "shell/ProgramEnd.h"
#include "shell/SingleInstance.h"
#include "ui/FileChooser.h"
#include "ui/ProgramWindow.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"

namespace terravol::test {

QString lacksProjectTables(const QString &path)
{
    return QStringLiteral(
               "所选数据库不是本软件的项目数据库（缺少数据表 DBPROJECT、DBSTATION、DBBREAKSTATION、DBHDM_LINE、"
               "DBLINE_TYPE、DBPOINT_TYPE、DBHDM_SUBAREA、DBAREA_TYPE、DBHDM_AREA、DBHDM_POINT）：\n")
           + path;
}

QString lacksElevationColumn(const QString &name)
{
    return QStringLiteral("所选数据库不是本软件的项目数据库（缺少数据列 DBHDM_POINT.ELEVATION）：\n") + name;
}

QList<LoginRights> loginRightsCases()
{
    const QString readAll = QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1");
    // The statements of a case depend on their order: the broad GRANT comes first and the REVOKE
    // then takes one table back. For the elevations the whole table is revoked and six columns are
    // granted again, because in PostgreSQL a table-wide SELECT covers every column and revoking a
    // single one would change nothing.
    return {
        {"no rights",
         {},
         QStringLiteral("不能读取数据表 DBUSER_MANAGE、DBCONTRACT、DBPROJECT、DBSTATION、DBBREAKSTATION、DBHDM_LINE、"
                        "DBLINE_TYPE、DBPOINT_TYPE、DBHDM_SUBAREA、DBAREA_TYPE、DBHDM_AREA、DBHDM_POINT")},
        {"all but the stations",
         {readAll, QStringLiteral("REVOKE SELECT ON DBSTATION FROM %1")},
         QStringLiteral("不能读取数据表 DBSTATION")},
        {"all but the points' elevations",
         {readAll, QStringLiteral("REVOKE SELECT ON DBHDM_POINT FROM %1"),
          QStringLiteral("GRANT SELECT (DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, DELTA) "
                         "ON DBHDM_POINT TO %1")},
         QStringLiteral("不能读取数据列 DBHDM_POINT.ELEVATION")},
        {"every table", {readAll}, QString()},
    };
}

QString lacksRights(const QString &withheld, const QString &database)
{
    // Both arguments go into one arg() call, which replaces them in a single pass, so a percent
    // sign and digit inside the first text cannot be taken for a place marker.
    return QStringLiteral("当前登录用户没有读写该数据的权限（%1）：\n%2").arg(withheld, database);
}

void ProgramWindowTest::SetUp()
{
    clearSettings();
    messages.clear();
    TerravolMain::reset();
    startupWaits() = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    // The single-instance lock of this test program is its own, whatever runs beside it.
    qputenv("XDG_RUNTIME_DIR", m_runtimeDir.path().toLocal8Bit());
    installShellLinks();
    setProgramEndHandler([this] { ++programEnds; });
    // The answer is read when a dialog opens, not here, so a test may set it after set-up; it then
    // serves every later dialog until it is replaced.
    setFileChooser([this](const QString &title, const QString &filter) {
        fileDialogTitles.append(title);
        fileDialogFilters.append(filter);
        return m_fileAnswer;
    });
}

void ProjectWindowTest::SetUp()
{
    // This comes first because it resets the shared object, whose connect string and database type
    // are filled in below.
    ProgramWindowTest::SetUp();
    // Skipping returns from here with scratch empty; GoogleTest then leaves out the test body but
    // still runs TearDown.
    if (GetParam() == Engine::Server && !testServerConfigured())
        GTEST_SKIP() << "no test server (TERRAVOL_TEST_PG_HOST is not set)";
    scratch.emplace(GetParam());
    ASSERT_TRUE(scratch->error().isEmpty()) << scratch->error().toStdString();
    ASSERT_TRUE(db.open(scratch->connectString())) << db.lastError().text.toStdString();
    TerravolMain &m = terravolMain();
    m.ConnectString = scratch->connectString();
    if (GetParam() == Engine::Server) {
        m.DatabaseType = kServerType;
        m.SqlConnectString = m.ConnectString;
    } else {
        m.DatabaseType = kAccessType;
    }
    seed();
}

void ProjectWindowTest::addCurrentProject(const QString &name)
{
    ContractsAndProjects catalog(db);
    contract = *catalog.addContract(QStringLiteral("一标"));
    project = *catalog.addProject(contract, name);
    EXPECT_FALSE(saveCurrentProjectSetting(project, contract).isError());
}

void ProgramWindowTest::TearDown()
{
    // Windows go first, while the test's handlers are still installed, so whatever a window does
    // as it is destroyed still meets those.
    for (ProgramWindow *window : ProgramWindow::loadedWindows())
        delete window;
    // Objects given to deleteLater() would otherwise wait for an event loop that may not run
    // before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    releaseSingleInstance();
    setProgramEndHandler({});
    setFileChooser({});
    setShellLinks({});
    // The toolbar takes the end of the program to itself; the next case starts as a program does.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void ProgramWindowTest::answerFileDialog(const QString &file)
{
    m_fileAnswer = file;
}

QString ProgramWindowTest::desktopFile(DesktopFile kind)
{
    switch (kind) {
    // A further call ends the scratch database of the earlier one. LacksColumn and Truncated come
    // through here too, so they replace it as well.
    case DesktopFile::Project: m_project.emplace(Engine::Desktop); return m_project->connectString().filePath;
    case DesktopFile::Foreign:
        return foreignDatabaseFile(QStringLiteral("foreign.db"),
                                   QStringLiteral("CREATE TABLE NOTES (ID INTEGER PRIMARY KEY)"));
    case DesktopFile::ContractsOnly:
        return foreignDatabaseFile(QStringLiteral("contracts.db"),
                                   QStringLiteral("CREATE TABLE DBCONTRACT (CONTRACT_ID INTEGER PRIMARY KEY, "
                                                  "CONTRACT_NAME VARCHAR(60) NOT NULL)"));
    case DesktopFile::LacksColumn: {
        const QString path = desktopFile(DesktopFile::Project);
        Database project;
        EXPECT_TRUE(project.open(ConnectString::desktopFile(path)));
        EXPECT_TRUE(project.exec(QStringLiteral("ALTER TABLE DBHDM_POINT DROP COLUMN ELEVATION")));
        return path;
    }
    case DesktopFile::Truncated: {
        const QString path = dir.filePath(QStringLiteral("truncated.db"));
        // QFile::copy does not overwrite, so a test can ask for this kind only once.
        EXPECT_TRUE(QFile::copy(desktopFile(DesktopFile::Project), path));
        QFile file(path);
        // The front half keeps the SQLite header, so the file still passes for a database and the
        // damage shows only when its content is read.
        EXPECT_TRUE(file.resize(file.size() / 2));
        return path;
    }
    case DesktopFile::Missing: return missingFile();
    case DesktopFile::Empty: break;
    }
    return {};
}

QString ProgramWindowTest::foreignDatabaseFile(const QString &name, const QString &table)
{
    const QString path = dir.filePath(name);
    {
        // The inner block makes the connection object go out of scope before removeDatabase, which
        // Qt requires: a copy still alive there would leave the connection in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        EXPECT_TRUE(QSqlQuery(db).exec(table));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    return path;
}

QString ProgramWindowTest::missingFile() const
{
    return dir.filePath(QStringLiteral("missing.db"));
}

} // namespace terravol::test
