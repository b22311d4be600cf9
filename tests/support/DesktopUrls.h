#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace terravol::test {

// Takes every address the program hands to the desktop (files, web pages, mail) for the whole test run,
// so that no test starts a desktop program; tests read what was handed over.
class DesktopUrls : public QObject
{
    Q_OBJECT

public:
    static DesktopUrls &instance();
    void install();

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace terravol::test
