#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <limits>

#include "data/ConnectSetting.h"
#include "database/frmDTS.h"
#include "database/frmDatabase.h"
#include "platform/settings/SettingsStore.h"
#include "support/FaultMakers.h"
#include "support/ProgramWindows.h"
#include "support/ProjectRows.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

void saveConnectSetting(const QString &key, const QString &value)
{
    EXPECT_FALSE(saveSetting(kConnectSection, key, value).isError());
}

class TransferWindowTest : public ProgramWindowTest
{
protected:
    // The settings window as saved, with the transfer window opened from it.
    frmDTS &openFromSettings(const QString &password = {})
    {
        frmDatabase &settings = frmDatabase::instance();
        settings.txtPassWord->setText(password);
        settings.show();
        settings.cmdDT->setEnabled(true);
        settings.cmdDT->click();
        messages.clear();
        return frmDTS::instance();
    }

    // Clicks the start button as a user would, with the progress bar's values recorded.
    QList<int> start(frmDTS &window)
    {
        QList<int> values;
        const auto recording =
            QObject::connect(window.pgbDTS, &QProgressBar::valueChanged, [&](int value) { values << value; });
        window.cmdDts->click();
        QObject::disconnect(recording);
        return values;
    }
};

struct LoadCase
{
    const char *name;
    std::optional<QString> savedType;
    bool exportChosen;
    bool directionsEnabled;
    QString caption;
};

void PrintTo(const LoadCase &c, std::ostream *out)
{
    *out << c.name;
}

class TransferWindowLoadTest : public TransferWindowTest, public testing::WithParamInterface<LoadCase>
{
};

TEST_P(TransferWindowLoadTest, PresetsTheDirectionFromTheSavedType)
{
    const LoadCase &c = GetParam();
    if (c.savedType)
        saveConnectSetting("DATABASE_TYPE", *c.savedType);
    saveConnectSetting("DATABASE_NAME", "road");
    saveConnectSetting("BKDATABASE_PATH", "/data/site.db");
    saveConnectSetting("CDACCESS", "/data/elsewhere.db");
    frmDatabase::instance().cbDataBase->setEditText("typed");
    const frmDTS &window = frmDTS::instance();

    EXPECT_EQ(window.windowTitle(), "数据导入导出");
    EXPECT_EQ(window.txtDataName->text(), "typed");
    EXPECT_FALSE(window.txtDataName->isEnabled());
    EXPECT_EQ(window.txtAccess->text(), "/data/site.db");
    EXPECT_EQ(window.opSqlToAccess->isChecked(), c.exportChosen);
    EXPECT_EQ(window.opAccessToSQL->isChecked(), !c.exportChosen);
    EXPECT_EQ(window.opSqlToAccess->isEnabled(), c.directionsEnabled);
    EXPECT_EQ(window.opAccessToSQL->isEnabled(), c.directionsEnabled);
    EXPECT_EQ(window.cmdDts->text(), c.caption);
    EXPECT_TRUE(window.ClsData->isChecked());
    EXPECT_EQ(window.SaveData->isEnabled(), c.exportChosen);
    EXPECT_EQ(window.pgbDTS->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SavedTypes, TransferWindowLoadTest,
    testing::Values(LoadCase{"Server", QStringLiteral("SQL SERVER"), true, true, QStringLiteral("数据导出 [&E]")},
                    LoadCase{"Desktop", QStringLiteral("ACCESS"), false, false, QStringLiteral("数据导入")},
                    LoadCase{"NoneSaved", std::nullopt, false, true, QStringLiteral("数据导入")}),
    [](const testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

TEST_F(TransferWindowTest, AnImportAlwaysEmptiesTheServerDatabase)
{
    saveConnectSetting("DATABASE_TYPE", kServerType);
    frmDTS &window = frmDTS::instance();
    window.SaveData->click();
    window.opAccessToSQL->click();
    EXPECT_EQ(window.cmdDts->text(), "数据导入");
    EXPECT_TRUE(window.ClsData->isChecked());
    EXPECT_FALSE(window.SaveData->isEnabled());

    window.opSqlToAccess->click();
    EXPECT_EQ(window.cmdDts->text(), "数据导出");
    EXPECT_TRUE(window.ClsData->isChecked());
    EXPECT_TRUE(window.SaveData->isEnabled());
    EXPECT_TRUE(window.existingRowsFrame->isEnabled());
}

TEST_F(TransferWindowTest, ADatabaseBoxThatIsNotTheSavedDatabaseStopsTheRunBeforeAnything)
{
    const QString file = desktopFile(DesktopFile::Project);
    saveConnectSetting("DATABASE_TYPE", kServerType);
    saveConnectSetting("DATABASE_NAME", "road");
    saveConnectSetting("BKDATABASE_PATH", file);
    Database db;
    ASSERT_TRUE(db.open(ConnectString::desktopFile(file)));
    ASSERT_FALSE(seedProjectRows(db, 100).isError());
    const ProjectContent before = projectContent(db);
    frmDatabase::instance().cbDataBase->setEditText("other");
    frmDTS &window = openFromSettings();

    window.cmdDts->click();

    ASSERT_EQ(messages.texts(), QStringList{"当前 SQL SERVER 数据库没登录或不存在，请查证！"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_EQ(window.pgbDTS->value(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(projectContent(db), before);
}

TEST_F(TransferWindowTest, BrowseSavesTheChosenFileOrRereadsTheSettings)
{
    saveConnectSetting("BKDATABASE_PATH", "/data/site.db");
    frmDatabase::instance().cbUser_name->setEditText("surveyor");
    frmDTS &window = frmDTS::instance();
    answerFileDialog("/data/chosen.db");
    window.cmdMdbDir->click();
    EXPECT_EQ(window.txtAccess->text(), "/data/chosen.db");
    EXPECT_EQ(fileDialogFilters, QStringList{kDesktopFileFilter});
    EXPECT_EQ(getSetting(kConnectSection, "CDACCESS"), "/data/chosen.db");
    EXPECT_EQ(readConnectSetting().userName, "surveyor");
    EXPECT_EQ(readConnectSetting().bkDatabasePath, "/data/site.db");

    answerFileDialog(QString());
    window.cmdMdbDir->click();
    EXPECT_TRUE(window.txtAccess->text().isEmpty());
    EXPECT_EQ(getSetting(kConnectSection, "CDACCESS"), "/data/chosen.db");
}

// Also when the window is closed through its title bar, which would otherwise leave the settings window hidden.
TEST_F(TransferWindowTest, ClosingShowsTheSettingsWindowAgain)
{
    for (const bool finishButton : {true, false}) {
        frmDTS &window = openFromSettings();
        EXPECT_FALSE(frmDatabase::instance().isVisible());
        EXPECT_TRUE(window.isVisible());
        if (finishButton)
            window.cmdCancel->click();
        else
            window.close();
        EXPECT_FALSE(frmDTS::isLoaded());
        EXPECT_TRUE(frmDatabase::instance().isVisible());
    }
}

// Runs against a project database on the test server, named in the settings as the settings window saves it.
class ServerTransferTest : public TransferWindowTest
{
protected:
    void SetUp() override
    {
        TransferWindowTest::SetUp();
        if (!testServerConfigured())
            GTEST_SKIP() << "no test server";
        server.emplace(Engine::Server);
        ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        const ConnectString &where = server->connectString();
        ASSERT_TRUE(serverDb.open(where));
        ASSERT_FALSE(seedProjectRows(serverDb, 70000).isError());
        saveConnectSetting("DATABASE_TYPE", kServerType);
        saveConnectSetting("DATABASE_NAME", where.database);
        saveConnectSetting("SERVER_NAME", where.server);
        saveConnectSetting("USER_NAME", where.login);
    }

    frmDTS &openWindow() { return openFromSettings(server->connectString().password); }

    // A desktop file whose rows a test lays; open as long as the test runs.
    Database &projectFile(std::optional<ScratchProjectDatabase> &scratch, Database &db)
    {
        scratch.emplace(Engine::Desktop);
        EXPECT_TRUE(db.open(scratch->connectString()));
        return db;
    }

    // The copy to the server of a generated project file in which spoil has changed a row; what the window
    // told of it.
    QStringList copySpoiledFile(const QString &spoil, const QVariantList &values = {})
    {
        std::optional<ScratchProjectDatabase> siteScratch;
        Database site;
        EXPECT_FALSE(seedProjectRows(projectFile(siteScratch, site), 40000).isError());
        EXPECT_TRUE(site.exec(spoil, values)) << site.lastError().text.toStdString();
        frmDTS &window = openWindow();
        window.txtAccess->setText(siteScratch->connectString().filePath);
        window.opAccessToSQL->click();
        start(window);
        return messages.texts();
    }

    std::optional<ScratchProjectDatabase> server;
    Database serverDb;
};

QStringList storedDates(Database &db)
{
    QStringList dates;
    const std::optional<DbRows> rows = db.query("SELECT LINE_DATE FROM DBHDM_LINE ORDER BY LINE_DATE");
    for (const QSqlRecord &row : rows.value_or(DbRows{}))
        dates << row.value(0).toString();
    return dates;
}

// A file goes to the server and comes back as it was, every row under the copies of its own parents; the
// copies keep the days and times of their lines, and a day gains no time. Kept rows gain a second copy, but
// the reserved line types and the classes are taken over by name.
TEST_F(ServerTransferTest, AFileGoesToTheServerAndBackUnchanged)
{
    std::optional<ScratchProjectDatabase> siteScratch, backScratch;
    Database site, back;
    ASSERT_FALSE(seedProjectRows(projectFile(siteScratch, site), 40000).isError());
    projectFile(backScratch, back);
    const ProjectContent original = projectContent(site);
    frmDTS &window = openWindow();

    window.txtAccess->setText(siteScratch->connectString().filePath);
    window.opAccessToSQL->click();
    EXPECT_EQ(start(window), (QList<int>{10, 20, 40, 50, 80, 100}));
    ASSERT_EQ(messages.texts(), QStringList{"数据导入完成"});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Information);
    EXPECT_EQ(projectContent(serverDb), original);

    messages.clear();
    window.txtAccess->setText(backScratch->connectString().filePath);
    window.opSqlToAccess->click();
    EXPECT_EQ(start(window), (QList<int>{0, 10, 20, 40, 50, 80, 100}));
    ASSERT_EQ(messages.texts(), QStringList{"数据导出完成"});
    EXPECT_EQ(projectContent(back), original);
    EXPECT_EQ(storedDates(back), (QStringList{"2024-03-05", "2024-03-05", "2024-03-06T08:30:00.000", "2024-04-01"}));

    messages.clear();
    window.SaveData->click();
    EXPECT_EQ(start(window), (QList<int>{0, 10, 20, 40, 50, 80, 100}));
    ASSERT_EQ(messages.texts(), QStringList{"数据导出完成"});
    ProjectContent twice = original;
    for (auto table = twice.tables.begin(); table != twice.tables.end(); ++table) {
        if (table.key() == "DBAREA_TYPE")
            continue;
        for (const QString &row : original.tables[table.key()])
            if (table.key() != "DBLINE_TYPE" || (row != "地面线" && row != "设计线"))
                table->append(row);
        table->sort();
    }
    EXPECT_EQ(projectContent(back), twice);
}

// The destination is emptied only in the run's own transaction, once both ends are open and hold the project
// tables: a source that cannot be read leaves the server database as it was, and the run says it failed.
TEST_F(ServerTransferTest, ASourceThatCannotBeOpenedLeavesTheServerDatabaseAlone)
{
    const ProjectContent before = projectContent(serverDb);
    frmDTS &window = openWindow();
    const struct
    {
        DesktopFile file;
        QString failure;
    } cases[] = {{DesktopFile::Missing, "数据导入失败: 源数据库无法打开，无法连接数据库: "},
                 {DesktopFile::Empty, "数据导入失败: 源数据库无法打开，无法连接数据库: "},
                 {DesktopFile::Foreign, "数据导入失败: 源数据库不是本软件数据库: "}};
    for (const auto &c : cases) {
        messages.clear();
        window.txtAccess->setText(desktopFile(c.file));
        window.opAccessToSQL->click();
        window.cmdDts->click();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(c.failure)) << messages.texts().first().toStdString();
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        EXPECT_EQ(projectContent(serverDb), before);
    }
}

// A row the server would refuse (a chainage too long for it) is named by table, station and value, and undoes
// the whole run, the emptying included.
TEST_F(ServerTransferTest, ARefusedRowRollsTheRunBack)
{
    const ProjectContent before = projectContent(serverDb);
    const QStringList told = copySpoiledFile("UPDATE DBSTATION SET STATION = 2e9 WHERE STATION_ID = 40003");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith("数据导入失败: 服务器无法保存的数值: DBSTATION.STATION = 2000000000 (桩号 K"))
        << told.first().toStdString();
    EXPECT_EQ(projectContent(serverDb), before);
}

// A file that takes no writes fails the export as a database that fails as a whole: the run tells it in one
// message, after the table it met where the copy had reached one, and the file stays as it was.
TEST_F(ServerTransferTest, AnExportToAFileThatTakesNoWritesIsToldByTheRun)
{
    const struct
    {
        bool keepExisting;
        QString told;
    } cases[] = {{false, "数据库为只读，无法写入，运行已停止，本次数据均未保存。\n数据导出: "},
                 {true, "数据库为只读，无法写入，运行已停止，本次数据均未保存。\n数据导出: DBCONTRACT: "}};
    std::optional<ScratchProjectDatabase> siteScratch;
    Database site;
    ASSERT_FALSE(seedProjectRows(projectFile(siteScratch, site), 40000).isError());
    const ProjectContent before = projectContent(site);
    frmDTS &window = openWindow();
    window.txtAccess->setText(siteScratch->connectString().filePath);
    window.opSqlToAccess->click();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keepExisting);
        messages.clear();
        (c.keepExisting ? window.SaveData : window.ClsData)->click();
        {
            UnwritableFile unwritable(siteScratch->connectString().filePath);
            ASSERT_TRUE(unwritable.error().isEmpty()) << unwritable.error().toStdString();
            start(window);
        }
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(c.told)) << messages.texts().first().toStdString();
        EXPECT_EQ(projectContent(site), before);
    }
}

// A value that is no number, which an older build could store in the file, is named by its station and line,
// and the server database stays as it was.
TEST_F(ServerTransferTest, AnInfiniteValueInTheFileIsNamedByItsStation)
{
    const ProjectContent before = projectContent(serverDb);
    const QStringList told = copySpoiledFile("UPDATE DBHDM_POINT SET ELEVATION = ? WHERE DBHDM_POINT_ID = 40002",
                                             {std::numeric_limits<double>::infinity()});
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains("桩号 K0+000.00 地面线 第 2 点的 ELEVATION 不是有限数值"))
        << told.first().toStdString();
    EXPECT_EQ(projectContent(serverDb), before);
}

} // namespace
} // namespace terravol::test
