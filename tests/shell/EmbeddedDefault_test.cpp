/*
 * Runs the companion tools as separate processes, then checks from their exit codes, the settings
 * and a real start through Main() what they left behind. Tool and test meet in two places: the
 * settings file, which runTool() makes common to both, and the database file in the test folder. A
 * tool must have finished before its result is read, which runTool() sees to by waiting for it.
 */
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
    int runTool(const QString &tool, const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QSettings keeps PROJECT in a file directly inside the configuration folder, so naming
        // that file's folder here makes the tool resolve the same file as the test.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QFileInfo(QSettings(QStringLiteral("PROJECT")).fileName()).absolutePath());
        process.setProcessEnvironment(environment);
        process.start(QDir(QStringLiteral(TERRAVOL_PROGRAM_DIR)).filePath(tool), arguments);
        process.write(input);
        // Gives the tool an end of input, without which one that reads to the end would wait until
        // the time limit.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString();
        return process.exitCode();
    }
};

TEST_F(EmbeddedDefaultTest, ANewUserReachesTheToolbarOnANewDesktopFile)
{
    const QString file = dir.filePath(QStringLiteral("terravol.db"));
    // The file has to exist before start-up opens it: the first tool creates it, the second enters
    // it in the settings.
    ASSERT_EQ(runTool(QStringLiteral("terravol-newdb"), {file}), 0);
    ASSERT_EQ(runTool(QStringLiteral("terravol-setup"), {QStringLiteral("--default-database"), file}), 0);

    ASSERT_TRUE(Main());

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据库连接成功")});
    EXPECT_TRUE(frmToolBars::isLoaded() && frmToolBars::instance().isVisible());
    EXPECT_TRUE(terravolMain().DBConnected && terravolMain().ProjectReady);
}

TEST_F(EmbeddedDefaultTest, TheSetupToolLeavesANamedDatabaseAlone)
{
    // With a server already chosen, the tool still exits with 0 but changes neither the type nor
    // the path.
    EXPECT_FALSE(saveSetting(kConnectSection, QStringLiteral("DATABASE_TYPE"), kServerType).isError());
    ASSERT_EQ(
        runTool(QStringLiteral("terravol-setup"), {QStringLiteral("--default-database"), QStringLiteral("/x.db")}), 0);
    const ConnectSettingValues values = readConnectSetting();
    EXPECT_EQ(values.databaseType, kServerType);
    EXPECT_NE(values.bkDatabasePath, QStringLiteral("/x.db"));
}

// An installer must not take a setting that never reached its file for one that did.
TEST_F(EmbeddedDefaultTest, TheSetupToolFailsWhenItsSettingsCannotBeSaved)
{
    const QString settingsFile = QSettings(QStringLiteral("PROJECT")).fileName();
    // A folder cannot be made while a file of that name exists.
    QFile::remove(settingsFile);
    ASSERT_TRUE(QDir().mkpath(settingsFile)); // a folder where the file belongs
    const int adopted =
        runTool(QStringLiteral("terravol-setup"), {QStringLiteral("--default-database"), QStringLiteral("/x.db")});
    const int administrator = runTool(QStringLiteral("terravol-setup"),
                                      {QStringLiteral("--administrator"), QStringLiteral("Admin")}, "s3cret\n");
    // The folder is removed before the exit codes are judged, so the place of the settings file is
    // free again whatever they are.
    QDir(settingsFile).removeRecursively();

    EXPECT_EQ(adopted, 1);
    EXPECT_EQ(administrator, 1);
}

} // namespace
} // namespace terravol::test
