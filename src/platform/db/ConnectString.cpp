/*
 * Builds the value that Database::open switches on, leaving the other kind's fields empty.
 */
#include "platform/db/ConnectString.h"

namespace terravol {

ConnectString ConnectString::desktopFile(const QString &path)
{
    ConnectString c;
    c.kind = Kind::DesktopFile;
    // Not checked here: Database::openDesktopFile refuses an empty path or a folder.
    c.filePath = path;
    return c;
}

ConnectString ConnectString::serverDatabase(const QString &server, const QString &login, const QString &password,
                                            const QString &database)
{
    ConnectString c;
    c.kind = Kind::Server;
    // Kept as typed, since Database::openServer ignores letter case when matching the local name.
    c.server = server;
    c.login = login;
    c.password = password;
    c.database = database;
    return c;
}

} // namespace terravol
