/*
 * Checks that settings are kept as texts by section and key, that a secret is kept only as a hash,
 * and that a failed save is reported while its text still holds for the run. The fixture clears
 * the settings around each test, so no case sees what another stored. Results are read through the
 * store and also from the file, because the two differ after a failed save.
 */
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "platform/settings/SettingsStore.h"
#include "support/FaultMakers.h"

namespace terravol {
namespace {

using test::UnsavableSettings;

class SettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }

    // Read as the next run would: the bytes of the file.
    QByteArray fileText() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // QSettings itself names the path, so the fixture reads the file that belongs to the same
    // application name on each platform.
    const QString m_file = QSettings("PROJECT").fileName();
};

TEST_F(SettingsStoreTest, KeepsTextsBySectionAndKeyUnderTheApplication)
{
    EXPECT_EQ(getSetting("SECTION_A", "ABSENT", "默认"), "默认");
    EXPECT_FALSE(saveSetting("SECTION_A", "KEY", " 原样 保存 ").isError());
    EXPECT_FALSE(saveSetting("SECTION_B", "KEY", "other").isError());
    EXPECT_EQ(getSetting("SECTION_A", "KEY", "x"), " 原样 保存 ");
    EXPECT_EQ(QSettings("PROJECT").value("SECTION_B/KEY").toString(), "other");
    EXPECT_FALSE(hasSetting("SECTION_A", "ABSENT"));
    EXPECT_FALSE(saveSetting("SECTION_A", "EMPTY", "").isError());
    // An empty text counts as stored, which tells it apart from a key that was never saved.
    EXPECT_TRUE(hasSetting("SECTION_A", "EMPTY"));
}

TEST_F(SettingsStoreTest, ASecretIsStoredAsAHashThatOnlyTheSameTextMatches)
{
    const QString secret = "s3cret-口令";
    EXPECT_FALSE(saveProtectedSetting("SECTION_P", "SECRET", secret).isError());
    const QString stored = getSetting("SECTION_P", "SECRET");
    EXPECT_FALSE(stored.contains(secret));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_TRUE(stored.startsWith("$argon2"));
    EXPECT_TRUE(protectedSettingMatches("SECTION_P", "SECRET", secret));
    EXPECT_FALSE(protectedSettingMatches("SECTION_P", "SECRET", "s3cret"));
    // A secret that was never stored does not match the empty text either, so a missing entry is
    // not the same as an empty password.
    EXPECT_FALSE(protectedSettingMatches("SECTION_P", "ABSENT", ""));
}

// A save the file cannot take says why, and the text holds for the rest of the run, but only for this run.
TEST_F(SettingsStoreTest, ATextTheFileCannotTakeIsToldAndHoldsForTheRun)
{
    const struct
    {
        UnsavableSettings::Kind kind;
        QString reason;
    } cases[] = {{UnsavableSettings::Kind::ReadOnlyFile, "设置文件只读"},
                 {UnsavableSettings::Kind::FolderInPlace, "设置文件的位置上是一个文件夹"},
                 {UnsavableSettings::Kind::ReadOnlyFolder, "设置文件所在的文件夹不可写"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        clearSettings();
        // Each case starts with a text the file did take, so that the later check can tell an
        // untouched file from one that was emptied.
        ASSERT_TRUE(saveSetting("SECTION_A", "KEY", "saved").reason.isEmpty());
        {
            // The fault lasts for this block only, since the same key must save without error
            // after it.
            UnsavableSettings unsavable(c.kind);
            ASSERT_TRUE(unsavable.error().isEmpty()) << unsavable.error().toStdString();
            const SettingsSaveError failure = saveSetting("SECTION_A", "KEY", "chosen");
            EXPECT_EQ(failure.file, unsavable.file());
            EXPECT_EQ(failure.reason, c.reason);
            EXPECT_TRUE(saveProtectedSetting("SECTION_A", "SECRET", "s3cret").isError());
            EXPECT_EQ(getSetting("SECTION_A", "KEY"), "chosen");
            EXPECT_TRUE(protectedSettingMatches("SECTION_A", "SECRET", "s3cret"));
        }
        // The file never took the text, which the next run would read.
        EXPECT_FALSE(fileText().contains("chosen"));
        EXPECT_TRUE(fileText().contains("saved"));
        EXPECT_FALSE(saveSetting("SECTION_A", "KEY", "again").isError());
        EXPECT_TRUE(fileText().contains("again"));
    }
}

} // namespace
} // namespace terravol
