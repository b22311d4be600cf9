/*
 * Exercises the stored installation settings through their free functions: adopting a desktop
 * database file, and setting and checking the administrator. Both tests write to the real settings
 * store, so they rely on it being emptied first.
 */
#include <QSettings>
#include <gtest/gtest.h>

#include "data/ConnectSetting.h"
#include "data/InstallationSettings.h"
#include "platform/settings/SettingsStore.h"

namespace terravol::test {
namespace {

class InstallationSettingsTest : public testing::Test
{
protected:
    // Clears everything under this organization name, so values left by an earlier test or run
    // cannot decide the outcome.
    void SetUp() override { QSettings(QStringLiteral("PROJECT")).clear(); }
};

TEST_F(InstallationSettingsTest, ADesktopDatabaseIsAdoptedOnlyWhenNoneIsNamed)
{
    const QString file = QStringLiteral("/data/terravol.db");
    for (const char *key : {"DATABASE_TYPE", "BKDATABASE_PATH"}) {
        // Without this second clearing, DATABASE_TYPE from the first pass would still be stored
        // while BKDATABASE_PATH is tried alone.
        SetUp();
        // The value is empty on purpose: a key that is present but empty already counts as named
        // and blocks adoption.
        ASSERT_FALSE(saveSetting(kConnectSection, QString::fromLatin1(key), QString()).isError());
        EXPECT_FALSE(adoptDesktopDatabaseWhenUnset(file).has_value()) << key;
        EXPECT_EQ(readConnectSetting().bkDatabasePath == file, false) << key;
    }

    SetUp();
    // A server name alone does not block adoption, and must survive it.
    ASSERT_FALSE(saveSetting(kConnectSection, QStringLiteral("SERVER_NAME"), QStringLiteral("db.example")).isError());
    EXPECT_FALSE(adoptDesktopDatabaseWhenUnset(file)->isError());
    const ConnectSettingValues values = readConnectSetting();
    EXPECT_EQ(values.databaseType, kAccessType);
    EXPECT_EQ(values.bkDatabasePath, file);
    EXPECT_EQ(values.serverName, QStringLiteral("db.example"));
    // The first adoption stored a type and path, so a second file is turned down with an empty
    // optional.
    EXPECT_FALSE(adoptDesktopDatabaseWhenUnset(QStringLiteral("/elsewhere.db")).has_value());
    EXPECT_EQ(readConnectSetting().bkDatabasePath, file);
}

TEST_F(InstallationSettingsTest, AdministratorPasswordIsKeptAsAHash)
{
    // With no administrator stored, an empty name and password must not match.
    EXPECT_FALSE(isAdministrator(QString(), QString()));
    EXPECT_FALSE(setAdministrator(QStringLiteral("Admin"), QStringLiteral("s3cret")).isError());
    EXPECT_FALSE(
        getSetting(QStringLiteral("ADMIN"), QStringLiteral("PASSWORD_HASH")).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(isAdministrator(QStringLiteral("Admin"), QStringLiteral("s3cret")));
    // The name is compared case-sensitively.
    EXPECT_FALSE(isAdministrator(QStringLiteral("ADMIN"), QStringLiteral("s3cret")));
}

} // namespace
} // namespace terravol::test
