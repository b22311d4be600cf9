/*
 * Catches what the program opens on the desktop: URL handlers record web, mail and file addresses,
 * and the desktop opener records files or answers false when programsForFiles is off.
 */
#include "support/DesktopUrls.h"

#include <QDesktopServices>

#include "platform/desktop/DesktopPrograms.h"

namespace terravol::test {

DesktopUrls &DesktopUrls::instance()
{
    static DesktopUrls recorder;
    return recorder;
}

void DesktopUrls::install()
{
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    setDesktopOpener([this](const QString &path, const QString &) {
        if (!programsForFiles)
            return false;
        open(QUrl::fromLocalFile(path));
        return true;
    });
}

} // namespace terravol::test
