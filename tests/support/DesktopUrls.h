#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace terravol::test {

// Takes every address the program hands to the desktop (files, web pages, mail) for the whole test run,
// so that no test starts a desktop program; tests read what was handed over. Files are taken as by a desktop
// that has a program for each, unless a test says it has none.
class DesktopUrls : public QObject
{
    Q_OBJECT

public:
    static DesktopUrls &instance();
    void install();

    QList<QUrl> urls;
    bool programsForFiles = true;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace terravol::test
