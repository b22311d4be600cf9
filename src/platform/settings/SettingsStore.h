#pragma once

#include <QString>

namespace terravol {

// Why a save did not reach the store's file: the file, and what stood in the way, for the user.
struct [[nodiscard]] SettingsSaveError
{
    QString file;
    QString reason; // empty after a save that reached the file

    bool isError() const { return !reason.isEmpty(); }
    // What the user reads of it: that the settings were not saved, why, and which file.
    QString text() const { return QStringLiteral("设置无法保存：%1。\n设置文件：%2").arg(reason, file); }
    // Of several saves, the first failure is the one told.
    void keepFirst(const SettingsSaveError &later)
    {
        if (!isError())
            *this = later;
    }
};

// Why the store's file cannot be read: the file, and what stands in the way, for the user. Every read then
// answers its default.
struct SettingsReadError
{
    QString file;
    QString reason; // empty when the file reads, or when there is none yet

    bool isError() const { return !reason.isEmpty(); }
    QString text() const { return QStringLiteral("设置无法读取：%1。\n设置文件：%2").arg(reason, file); }
};
SettingsReadError settingsReadError();

// The per-user settings store: texts by section and key of the application "PROJECT". A missing key reads
// as the default that the reader names.
QString getSetting(const QString &section, const QString &key, const QString &defaultValue = {});
// Writes through to the file at once. A text the file cannot take (the file read-only, a folder in its place,
// the disk full) still holds for the rest of the run: reads see it, and only the next run has lost it.
SettingsSaveError saveSetting(const QString &section, const QString &key, const QString &value);
// Whether the key holds a text, an empty one included.
bool hasSetting(const QString &section, const QString &key);
// Removes every text, those that only this run holds included.
void clearSettings();

// Secrets are kept as Argon2 hashes: the store never holds them in the clear, and nobody reads them back;
// a typed text can only be checked against the stored hash.
SettingsSaveError saveProtectedSetting(const QString &section, const QString &key, const QString &secret);
bool protectedSettingMatches(const QString &section, const QString &key, const QString &typed);

} // namespace terravol
