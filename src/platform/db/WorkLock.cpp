#include "platform/db/WorkLock.h"

#include <QFileInfo>

namespace terravol {

WorkLock::WorkLock(Database &db, Work work, qint64 projectId)
    : m_db(db), m_work(static_cast<int>(work)), m_projectId(projectId)
{
    if (db.isServer()) {
        const std::optional<DbRows> taken =
            db.query(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"), {m_work, qint32(projectId)});
        m_held = taken && taken->first().value(0).toBool();
        if (!taken)
            m_failure = db.lastError();
        return;
    }
    m_file = std::make_unique<QLockFile>(QStringLiteral("%1.work-%2-%3.lock")
                                             .arg(QFileInfo(db.where().filePath).absoluteFilePath(),
                                                  QString::number(m_work), QString::number(projectId)));
    // Only a process that ended gives the lock up, however long the work takes.
    m_file->setStaleLockTime(0);
    m_held = m_file->tryLock(0);
    // A folder where no lock file can be made leaves nothing to fall out with: the work goes on unguarded.
    if (!m_held && m_file->error() != QLockFile::LockFailedError)
        m_held = true;
}

WorkLock::~WorkLock()
{
    if (m_held && m_db.isServer())
        m_db.exec(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), {m_work, qint32(m_projectId)});
}

} // namespace terravol
