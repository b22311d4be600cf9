/*
 * Asks the system about the file first, then its folder, and words the first refusal as a message
 * naming the path concerned.
 */
#include "platform/db/DesktopFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace terravol {

namespace {

bool writable(const QString &path, int mode)
{
    // Without AT_EACCESS, faccessat would judge by the real user and group ids.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

} // namespace

QString desktopFileWriteProblem(const QString &filePath)
{
    const QFileInfo file(filePath);
    if (!file.isFile())
        return {};
    const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
    if (!writable(path, W_OK))
        return QStringLiteral("项目数据库文件只读，本软件无法写入：\n%1").arg(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    // Making an entry in a folder takes search permission (X_OK) as well as write.
    if (!writable(folder, W_OK | X_OK))
        return QStringLiteral(
                   "项目数据库文件所在的文件夹不可写，本软件写入时要在其中建立日志文件：\n%1\n数据库文件：%2")
            .arg(folder, path);
    return {};
}

} // namespace terravol
