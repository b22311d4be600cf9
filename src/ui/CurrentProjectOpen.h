#pragma once

#include <QString>
#include <optional>

#include "data/ContractsAndProjects.h"
#include "data/DbResult.h"

namespace terravol {

// The first load step of the work windows that read the project database: the current project and contract
// come from the settings into the shared state (ProjectID, ContractID), db opens on the program's connection
// and read runs on it. When the connection or the read fails, the failure message (when one is given) is
// shown, then the database settings window, and the failure is answered.
//
//     const DbResult<QList<AreaTypeRow>> areaTypes =
//         openCurrentProject(m_db, [this] { return AreasAndClasses(m_db).areaTypes(); });
//     if (!areaTypes)
//         return;
//
// read answers a DbResult or a DbError.
template<class Read>
auto openCurrentProject(Database &db, Read read, const QString &failureMessage = {}) -> decltype(read());
// The same, reading the current project's row (none when the database has no project of that key).
DbResult<std::optional<ProjectRow>> openCurrentProject(Database &db);

// The steps of openCurrentProject.
bool openOnCurrentProject(Database &db);
void sendToDatabaseSettings(const QString &failureMessage);
inline bool readFailed(const DbError &error)
{
    return error.isError();
}
template<class T> bool readFailed(const DbResult<T> &result)
{
    return !result;
}

template<class Read>
auto openCurrentProject(Database &db, Read read, const QString &failureMessage) -> decltype(read())
{
    using Answer = decltype(read());
    Answer answer = openOnCurrentProject(db) ? read() : Answer(db.lastError());
    if (readFailed(answer))
        sendToDatabaseSettings(failureMessage);
    return answer;
}

} // namespace terravol
