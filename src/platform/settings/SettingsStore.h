#pragma once

#include <QString>

namespace terravol {

// The per-user settings store: texts by section and key of the application "PROJECT". A missing key reads
// as the default that the reader names.
QString getSetting(const QString &section, const QString &key, const QString &defaultValue = {});
void saveSetting(const QString &section, const QString &key, const QString &value);
// Whether the key holds a text, an empty one included.
bool hasSetting(const QString &section, const QString &key);

// Secrets are kept as Argon2 hashes: the store never holds them in the clear, and nobody reads them back;
// a typed text can only be checked against the stored hash.
void saveProtectedSetting(const QString &section, const QString &key, const QString &secret);
bool protectedSettingMatches(const QString &section, const QString &key, const QString &typed);

} // namespace terravol
