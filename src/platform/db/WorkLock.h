#pragma once

#include <QLockFile>
#include <memory>

#include "platform/db/Database.h"

namespace terravol {

// Work on a project that one connection at a time may do, whatever program holds the others (two copies of
// the program on one desktop file, two users of one server database): held from construction until the
// object goes, and given up by an ending connection or program too, so a killed program never leaves it held.
// On the server a session's advisory lock; beside a desktop file a lock file that names its process.
class WorkLock
{
public:
    enum class Work { AreaRun = 1 };

    WorkLock(Database &db, Work work, qint64 projectId);
    ~WorkLock();
    WorkLock(const WorkLock &) = delete;
    WorkLock &operator=(const WorkLock &) = delete;

    // False when another connection holds the work; also when whether one does could not be read, with
    // failure() saying why.
    bool held() const { return m_held; }
    const DbError &failure() const { return m_failure; }

private:
    Database &m_db;
    int m_work;
    qint64 m_projectId;
    std::unique_ptr<QLockFile> m_file;
    bool m_held = false;
    DbError m_failure;
};

} // namespace terravol
