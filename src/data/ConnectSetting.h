#pragma once

#include <QString>
#include <optional>

#include "platform/settings/SettingsStore.h"

namespace terravol {

inline const QString kConnectSection = QStringLiteral("CONNECT_CONTENT");
inline const QString kAccessType = QStringLiteral("ACCESS");
inline const QString kServerType = QStringLiteral("SQL SERVER");

// The five connection settings that are read back, each with its default when absent.
struct ConnectSettingValues
{
    QString databaseType;   // "DATABASE_TYPE", default "ACCESS"
    QString databaseName;   // "DATABASE_NAME", default empty
    QString bkDatabasePath; // "BKDATABASE_PATH", default the program folder
    QString serverName;     // "SERVER_NAME", default "(Local)"
    QString userName;       // "USER_NAME", default "sa"
};

ConnectSettingValues readConnectSetting();

// The texts of the settings window's boxes (and of the transfer window's file box) as they are when saved.
struct ConnectSettingBoxes
{
    QString cbDataBase;
    QString cbServer_name;
    QString cbUser_name;
    QString cbDatabase_type;
    QString BKDBPath;
    QString txtPassWord;
    std::optional<QString> txtAccess; // the transfer window's file; absent: "CDACCESS" is not written
};

// Writes the boxes as typed, the password protected; answers the first key the file could not take (each
// such text still holds for this run).
SettingsSaveError SaveConnectSetting(const ConnectSettingBoxes &boxes);
// One key of the section.
SettingsSaveError saveConnectSetting(const QString &key, const QString &value);

} // namespace terravol
