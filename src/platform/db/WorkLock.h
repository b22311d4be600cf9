#pragma once

#include <QDateTime>
#include <QString>

#include "platform/db/Database.h"

namespace terravol {

// Who holds a work, as the holder declared it when it took the work: the computer it runs on and since
// when. Empty, or without a time, where that is not known.
struct WorkHolder
{
    QString computer;
    QDateTime since;
};

// Work on a project that one connection at a time may do, whatever program holds the others (two copies of
// the program on one desktop file, on one computer or on two sharing a network folder; two users of one
// server database): held from construction until the object goes, and given up with the connection or the
// process that holds it, so a copy that died, on whichever computer, never keeps it held. On the server a
// session's advisory lock; beside a desktop file a lock on a file of its own, which stays on disk.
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
    // Who holds the work where it is not held here.
    const WorkHolder &holder() const { return m_holder; }

private:
    void takeOnServer(const QString &declaration);
    void takeBesideFile(const QString &declaration);

    Database &m_db;
    int m_work;
    qint64 m_projectId;
    int m_file = -1;
    bool m_held = false;
    DbError m_failure;
    WorkHolder m_holder;
};

} // namespace terravol
