#include "support/DesktopUrls.h"

#include <QDesktopServices>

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
}

} // namespace terravol::test
