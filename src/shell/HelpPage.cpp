#include "shell/HelpPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/desktop/DesktopPrograms.h"
#include "platform/messages/MessageService.h"

namespace terravol {

namespace {
const QString kHelpFile = QStringLiteral("terravol.html");
}

void openHelpPage()
{
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);
    if (!QFileInfo::exists(page) || !openWithDesktopProgram(page, QStringLiteral("text/html")))
        showMessage(QStringLiteral("无法打开帮助文件 ") + QDir::toNativeSeparators(page), MsgIcon::Critical);
}

} // namespace terravol
