#include "shell/HelpPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/messages/MessageService.h"

namespace terravol {

namespace {
const QString kHelpFile = QStringLiteral("terravol.html");
}

void openHelpPage()
{
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);
    if (!QFileInfo::exists(page) || !QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        showMessage(QStringLiteral("无法打开帮助文件 ") + QDir::toNativeSeparators(page), MsgIcon::Critical);
}

} // namespace terravol
