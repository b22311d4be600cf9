#pragma once

#include <QString>

namespace terravol {

// Where the project database lives. A value with one field a box, so nothing typed into a box can change
// what the connection reaches; there is no text form that a password could leak through.
struct ConnectString
{
    enum class Kind { None, DesktopFile, Server };

    Kind kind = Kind::None;
    QString filePath; // DesktopFile
    QString server;   // Server: "(Local)" is libpq's default host
    QString login;
    QString password;
    QString database;

    static ConnectString desktopFile(const QString &path);
    static ConnectString serverDatabase(const QString &server, const QString &login, const QString &password,
                                        const QString &database);

    bool isEmpty() const { return kind == Kind::None; }

    bool operator==(const ConnectString &) const = default;
};

} // namespace terravol
