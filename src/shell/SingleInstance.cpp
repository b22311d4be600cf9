#include "shell/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace terravol {

namespace {

std::unique_ptr<QLockFile> heldLock;

QString lockPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("terravol.lock"));
}

} // namespace

bool claimSingleInstance()
{
    if (heldLock)
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath());
    // A copy that died without releasing leaves a lock that names no running process; that one is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock())
        return false;
    heldLock = std::move(lock);
    return true;
}

void releaseSingleInstance()
{
    heldLock.reset();
}

} // namespace terravol
