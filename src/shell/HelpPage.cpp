/*
 * Finds the help page and hands it to a desktop program for HTML, with separate messages for a
 * missing page and a missing browser.
 */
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
    // Built from the program's own folder, so the directory it was started from doesn't matter.
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);
    const QString shownPath = QDir::toNativeSeparators(page);
    if (!QFileInfo::exists(page))
        showMessage(QStringLiteral("无法打开帮助文件 ") + shownPath, MsgIcon::Critical);
    else if (!openWithDesktopProgram(page, QStringLiteral("text/html")))
        showMessage(QStringLiteral("帮助文件在 %1，但桌面上没有可以打开它的网页浏览器").arg(shownPath),
                    MsgIcon::Information);
}

} // namespace terravol
