#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/DesktopUrls.h"
#include "support/ScriptedMessages.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // What the program writes for the user (workbooks, drawings) goes below the home folder's documents.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);

    // No test may read or write a real user's settings.
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    // Nor its folders, nor its desktop programs: tests read the files and addresses handed to the desktop.
    QStandardPaths::setTestModeEnabled(true);
    terravol::test::DesktopUrls::instance().install();

    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new terravol::test::MessageEnvironment);
    return RUN_ALL_TESTS();
}
