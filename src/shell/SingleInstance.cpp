#include "shell/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace terravol {

namespace {

std::unique_ptr<QLockFile> heldLock;

// Empty when the user has no runtime folder and none can be made.
QString lockPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("terravol.lock"));
}

// A copy that could not write its number into the lock (its disk full) leaves an empty lock, which a lock that
// is only stale by its age would keep for good: a lock that names no process holds nothing and is taken over.
bool takenOverUnnamed(QLockFile &lock)
{
    qint64 holder = 0;
    return lock.error() == QLockFile::LockFailedError && !lock.getLockInfo(&holder, nullptr, nullptr)
           && lock.removeStaleLockFile() && lock.tryLock();
}

} // namespace

InstanceClaim claimSingleInstance()
{
    if (heldLock)
        return InstanceClaim::Claimed;
    const QString path = lockPath();
    if (path.isEmpty())
        return InstanceClaim::CannotTell;
    auto lock = std::make_unique<QLockFile>(path);
    // A copy that died without releasing leaves a lock that names no running process; that one is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock() && !takenOverUnnamed(*lock))
        return lock->error() == QLockFile::LockFailedError ? InstanceClaim::HeldByAnotherCopy
                                                           : InstanceClaim::CannotTell;
    heldLock = std::move(lock);
    return InstanceClaim::Claimed;
}

void releaseSingleInstance()
{
    heldLock.reset();
}

} // namespace terravol
