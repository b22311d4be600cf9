#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "data/ConnectSetting.h"
#include "platform/settings/SettingsStore.h"
#include "shell/Main.h"
#include "shell/frmToolBars.h"
#include "support/ProgramWindows.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

class EmbeddedDefaultTest : public ProgramWindowTest
{
protected:
    // Runs one of the program's companion tools with this test's settings store.
    int runTool(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QFileInfo(QSettings(QStringLiteral("PROJECT")).fileName()).absolutePath());
        process.setProcessEnvironment(environment);
        process.start(QDir(QStringLiteral(TERRAVOL_PROGRAM_DIR)).filePath(tool), arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString();
        return process.exitCode();
    }
};

TEST_F(EmbeddedDefaultTest, ANewUserReachesTheToolbarOnANewDesktopFile)
{
    const QString file = dir.filePath(QStringLiteral("terravol.db"));
    ASSERT_EQ(runTool(QStringLiteral("terravol-newdb"), {file}), 0);
    ASSERT_EQ(runTool(QStringLiteral("terravol-setup"), {QStringLiteral("--default-database"), file}), 0);

    ASSERT_TRUE(Main());

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据库连接成功")});
    EXPECT_TRUE(frmToolBars::isLoaded() && frmToolBars::instance().isVisible());
    EXPECT_TRUE(terravolMain().DBConnected && terravolMain().ProjectReady);
}

TEST_F(EmbeddedDefaultTest, TheSetupToolLeavesANamedDatabaseAlone)
{
    saveSetting(kConnectSection, QStringLiteral("DATABASE_TYPE"), kServerType);
    ASSERT_EQ(
        runTool(QStringLiteral("terravol-setup"), {QStringLiteral("--default-database"), QStringLiteral("/x.db")}), 0);
    const ConnectSettingValues values = readConnectSetting();
    EXPECT_EQ(values.databaseType, kServerType);
    EXPECT_NE(values.bkDatabasePath, QStringLiteral("/x.db"));
}

} // namespace
} // namespace terravol::test
