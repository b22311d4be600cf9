/*
 * Keeps installation-wide choices in the settings store: the administrator's login, the desktop
 * database and the organisation's name. Each function reads or writes fixed section and key names,
 * and nothing is cached between calls.
 */
#include "data/InstallationSettings.h"

#include "data/ConnectSetting.h"
#include "platform/settings/SettingsStore.h"

namespace terravol {

namespace {

const QString kAdminSection = QStringLiteral("ADMIN");
const QString kAdminUser = QStringLiteral("USER_NAME");
const QString kAdminPassword = QStringLiteral("PASSWORD_HASH");
const QString kTypeKey = QStringLiteral("DATABASE_TYPE");
const QString kPathKey = QStringLiteral("BKDATABASE_PATH");
const QString kOrganisationSection = QStringLiteral("ORGANIZATION");
const QString kOrganisationName = QStringLiteral("ORGANIZATION_NAME");

} // namespace

SettingsSaveError setAdministrator(const QString &userName, const QString &password)
{
    SettingsSaveError failure = saveSetting(kAdminSection, kAdminUser, userName);
    // Saved even when saving the name failed; one result answers for both.
    failure.keepFirst(saveProtectedSetting(kAdminSection, kAdminPassword, password));
    return failure;
}

bool isAdministrator(const QString &userName, const QString &password)
{
    const QString admin = getSetting(kAdminSection, kAdminUser);
    // Without the test for an empty name, an empty login name would equal an empty setting.
    return !admin.isEmpty() && userName == admin && protectedSettingMatches(kAdminSection, kAdminPassword, password);
}

std::optional<SettingsSaveError> adoptDesktopDatabaseWhenUnset(const QString &filePath)
{
    // Either key alone is enough to leave both untouched, so a half-filled connection is not
    // completed with this path.
    if (hasSetting(kConnectSection, kTypeKey) || hasSetting(kConnectSection, kPathKey))
        return std::nullopt;
    SettingsSaveError failure = saveSetting(kConnectSection, kTypeKey, kAccessType);
    failure.keepFirst(saveSetting(kConnectSection, kPathKey, filePath));
    return failure;
}

QString organisationName()
{
    return getSetting(kOrganisationSection, kOrganisationName);
}

} // namespace terravol
