/*
 * Reads and writes the connection section of the settings, filling in defaults for absent keys on
 * reading. Saving goes through one key after another and keeps the first failure while still
 * trying the rest.
 */
#include "data/ConnectSetting.h"

#include <QCoreApplication>

#include "platform/db/Database.h"
#include "platform/settings/SettingsStore.h"

namespace terravol {

namespace {

QString connectSetting(const QString &key, const QString &defaultValue)
{
    return getSetting(kConnectSection, key, defaultValue);
}

} // namespace

// The values fill ConnectSettingValues by position, so they must stay in the order of its fields;
// five strings in another order would still compile.
ConnectSettingValues readConnectSetting()
{
    return {
        connectSetting(QStringLiteral("DATABASE_TYPE"), kAccessType),
        connectSetting(QStringLiteral("DATABASE_NAME"), QString()),
        connectSetting(QStringLiteral("BKDATABASE_PATH"), QCoreApplication::applicationDirPath()),
        connectSetting(QStringLiteral("SERVER_NAME"), kLocalServerName),
        connectSetting(QStringLiteral("USER_NAME"), QStringLiteral("sa")),
    };
}

SettingsSaveError saveConnectSetting(const QString &key, const QString &value)
{
    return saveSetting(kConnectSection, key, value);
}

SettingsSaveError SaveConnectSetting(const ConnectSettingBoxes &boxes)
{
    SettingsSaveError failure = saveConnectSetting(QStringLiteral("DATABASE_NAME"), boxes.cbDataBase);
    // The save runs before keepFirst sees its result, so a key that fails does not stop the later
    // ones from being written.
    failure.keepFirst(saveConnectSetting(QStringLiteral("SERVER_NAME"), boxes.cbServer_name));
    failure.keepFirst(saveConnectSetting(QStringLiteral("USER_NAME"), boxes.cbUser_name));
    failure.keepFirst(saveConnectSetting(QStringLiteral("DATABASE_TYPE"), boxes.cbDatabase_type));
    failure.keepFirst(saveConnectSetting(QStringLiteral("BKDATABASE_PATH"), boxes.BKDBPath));
    // The password does not go through saveConnectSetting, which would store it as plain typed
    // text.
    failure.keepFirst(saveProtectedSetting(kConnectSection, QStringLiteral("PASSWORD"), boxes.txtPassWord));
    // Tests for presence, not content: an empty text that is present is still written.
    if (boxes.txtAccess)
        failure.keepFirst(saveConnectSetting(QStringLiteral("CDACCESS"), *boxes.txtAccess));
    return failure;
}

} // namespace terravol
