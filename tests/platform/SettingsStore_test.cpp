#include <QSettings>
#include <gtest/gtest.h>

#include "platform/settings/SettingsStore.h"

namespace terravol {
namespace {

TEST(SettingsStore, KeepsTextsBySectionAndKeyUnderTheApplication)
{
    EXPECT_EQ(getSetting("SECTION_A", "ABSENT", "默认"), "默认");
    saveSetting("SECTION_A", "KEY", " 原样 保存 ");
    saveSetting("SECTION_B", "KEY", "other");
    EXPECT_EQ(getSetting("SECTION_A", "KEY", "x"), " 原样 保存 ");
    EXPECT_EQ(QSettings("PROJECT").value("SECTION_B/KEY").toString(), "other");
    EXPECT_FALSE(hasSetting("SECTION_A", "ABSENT"));
    saveSetting("SECTION_A", "EMPTY", "");
    EXPECT_TRUE(hasSetting("SECTION_A", "EMPTY"));
}

TEST(SettingsStore, ASecretIsStoredAsAHashThatOnlyTheSameTextMatches)
{
    const QString secret = "s3cret-口令";
    saveProtectedSetting("SECTION_P", "SECRET", secret);
    const QString stored = getSetting("SECTION_P", "SECRET");
    EXPECT_FALSE(stored.contains(secret));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_TRUE(stored.startsWith("$argon2"));
    EXPECT_TRUE(protectedSettingMatches("SECTION_P", "SECRET", secret));
    EXPECT_FALSE(protectedSettingMatches("SECTION_P", "SECRET", "s3cret"));
    EXPECT_FALSE(protectedSettingMatches("SECTION_P", "ABSENT", ""));
}

} // namespace
} // namespace terravol
