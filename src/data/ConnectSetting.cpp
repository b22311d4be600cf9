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

void SaveConnectSetting(const ConnectSettingBoxes &boxes)
{
    saveSetting(kConnectSection, QStringLiteral("DATABASE_NAME"), boxes.cbDataBase);
    saveSetting(kConnectSection, QStringLiteral("SERVER_NAME"), boxes.cbServer_name);
    saveSetting(kConnectSection, QStringLiteral("USER_NAME"), boxes.cbUser_name);
    saveSetting(kConnectSection, QStringLiteral("DATABASE_TYPE"), boxes.cbDatabase_type);
    saveSetting(kConnectSection, QStringLiteral("BKDATABASE_PATH"), boxes.BKDBPath);
    saveProtectedSetting(kConnectSection, QStringLiteral("PASSWORD"), boxes.txtPassWord);
    if (boxes.txtAccess)
        saveSetting(kConnectSection, QStringLiteral("CDACCESS"), *boxes.txtAccess);
}

} // namespace terravol
