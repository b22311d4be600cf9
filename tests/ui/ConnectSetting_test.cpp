/*
 * Checks how the connection settings travel between the settings store and the program-wide
 * TerravolMain: the defaults from an empty store, a full round trip, and a save that leaves one
 * value out. The tests read the store directly where a value does not reach TerravolMain.
 */
#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include "data/ConnectSetting.h"
#include "platform/settings/SettingsStore.h"
#include "ui/TerravolMain.h"

namespace terravol {
namespace {

class ConnectSettingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The stored section and TerravolMain both outlast a test, so each starts from cleared
        // ones.
        QSettings("PROJECT").remove(kConnectSection);
        TerravolMain::reset();
    }
};

TEST_F(ConnectSettingTest, AnEmptyStoreGivesTheDefaults)
{
    GetConnectSetting();
    const TerravolMain &main = terravolMain();
    EXPECT_EQ(main.DatabaseType, "ACCESS");
    EXPECT_EQ(main.DatabaseName, "");
    EXPECT_EQ(main.BKDatabasePath, QCoreApplication::applicationDirPath());
    EXPECT_EQ(main.ServerName, "(Local)");
    EXPECT_EQ(main.UserName, "sa");
}

TEST_F(ConnectSettingTest, SavedBoxesComeBackAsTypedAndThePasswordDoesNot)
{
    // In order: database name, server, user, type, file path, password, transfer file. The outer
    // spaces and the lower-case type must survive unchanged.
    EXPECT_FALSE((SaveConnectSetting(
                      {"tv_项目", " server-1 ", "Admin", "sql server", "/data/项目.db", "geheim-42", "/data/copy.db"})
                      .isError()));
    GetConnectSetting();
    const TerravolMain &main = terravolMain();
    EXPECT_EQ(main.DatabaseType, "sql server");
    EXPECT_EQ(main.DatabaseName, "tv_项目");
    EXPECT_EQ(main.BKDatabasePath, "/data/项目.db");
    EXPECT_EQ(main.ServerName, " server-1 ");
    EXPECT_EQ(main.UserName, "Admin");
    EXPECT_EQ(getSetting(kConnectSection, "CDACCESS"), "/data/copy.db");

    const QString stored = getSetting(kConnectSection, "PASSWORD");
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("geheim"));
    EXPECT_TRUE(protectedSettingMatches(kConnectSection, "PASSWORD", "geheim-42"));
}

TEST_F(ConnectSettingTest, WithoutTheTransferFileTheStoredOneStays)
{
    EXPECT_FALSE(saveSetting(kConnectSection, "CDACCESS", "/kept.db").isError());
    // No value in the last place means leave the stored path alone.
    EXPECT_FALSE((SaveConnectSetting({"", "(Local)", "sa", "ACCESS", "/p.db", "", std::nullopt}).isError()));
    EXPECT_EQ(getSetting(kConnectSection, "CDACCESS"), "/kept.db");
}

} // namespace
} // namespace terravol
