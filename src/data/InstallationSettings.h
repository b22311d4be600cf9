#pragma once

#include <QString>

namespace terravol {

// The administrator of the installation: a failed login with these exact texts still reaches the settings
// window. Nothing is built in; until set, nobody is the administrator.
void setAdministrator(const QString &userName, const QString &password);
bool isAdministrator(const QString &userName, const QString &password);

// Names a desktop database file as the project database when the connection settings name none yet;
// answers whether it did. Settings that exist are never touched.
bool adoptDesktopDatabaseWhenUnset(const QString &filePath);

// The organisation that makes the quantity tables and drawings: the first text of their maker boxes. Empty
// until it is set.
QString organisationName();

} // namespace terravol
