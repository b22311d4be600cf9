#include "platform/settings/SettingsStore.h"
#include "shell/ConnectSetting.h"
#include "shell/InstallationSettings.h"
#include "support/ProgramWindows.h"

namespace terravol::test {
namespace {

using InstallationSettingsTest = ProgramWindowTest;

TEST_F(InstallationSettingsTest, ADesktopDatabaseIsAdoptedOnlyWhenNoneIsNamed)
{
    const QString file = QStringLiteral("/data/terravol.db");
    for (const char *key : {"DATABASE_TYPE", "BKDATABASE_PATH"}) {
        SetUp();
        saveSetting(kConnectSection, QString::fromLatin1(key), QString());
        EXPECT_FALSE(adoptDesktopDatabaseWhenUnset(file)) << key;
        EXPECT_EQ(readConnectSetting().bkDatabasePath == file, false) << key;
    }

    SetUp();
    saveSetting(kConnectSection, QStringLiteral("SERVER_NAME"), QStringLiteral("db.example"));
    EXPECT_TRUE(adoptDesktopDatabaseWhenUnset(file));
    const ConnectSettingValues values = readConnectSetting();
    EXPECT_EQ(values.databaseType, kAccessType);
    EXPECT_EQ(values.bkDatabasePath, file);
    EXPECT_EQ(values.serverName, QStringLiteral("db.example"));
    EXPECT_FALSE(adoptDesktopDatabaseWhenUnset(QStringLiteral("/elsewhere.db")));
    EXPECT_EQ(readConnectSetting().bkDatabasePath, file);
}

TEST_F(InstallationSettingsTest, AdministratorPasswordIsKeptAsAHash)
{
    EXPECT_FALSE(isAdministrator(QString(), QString()));
    setAdministrator(QStringLiteral("Admin"), QStringLiteral("s3cret"));
    EXPECT_FALSE(getSetting(QStringLiteral("ADMIN"), QStringLiteral("PASSWORD_HASH")).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(isAdministrator(QStringLiteral("Admin"), QStringLiteral("s3cret")));
    EXPECT_FALSE(isAdministrator(QStringLiteral("ADMIN"), QStringLiteral("s3cret")));
}

} // namespace
} // namespace terravol::test
