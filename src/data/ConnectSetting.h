#pragma once

#include <QString>
#include <optional>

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

// Writes the boxes as typed, the password protected.
void SaveConnectSetting(const ConnectSettingBoxes &boxes);

} // namespace terravol
