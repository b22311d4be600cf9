#pragma once

#include <QString>
#include <optional>

#include "platform/settings/SettingsStore.h"

namespace terravol {

// The administrator of the installation: a failed login with these exact texts still reaches the settings
// window. Nothing is built in; until set, nobody is the administrator.
SettingsSaveError setAdministrator(const QString &userName, const QString &password);
bool isAdministrator(const QString &userName, const QString &password);

// Names a desktop database file as the project database when the connection settings name none yet; answers
// how the saving went, or nothing when settings that exist left it alone (they are never touched).
std::optional<SettingsSaveError> adoptDesktopDatabaseWhenUnset(const QString &filePath);

// The organisation that makes the quantity tables and drawings: the first text of their maker boxes. Empty
// until it is set.
QString organisationName();

} // namespace terravol
