/*
 * Works the about window through its buttons, labels and keys, and checks the two things that come
 * out: addresses handed to the desktop, held in recorder, and messages shown to the user. The
 * recorder is one instance shared by the whole process and PATH belongs to the process too, so the
 * fixture clears or saves them before a test and puts them back afterwards. A test then sets up
 * one situation, such as a desktop without a browser, clicks, and reads both lists.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "shell/frmAbout.h"
#include "shell/frmToolBars.h"
#include "support/DesktopUrls.h"
#include "support/ProgramWindows.h"

namespace terravol::test {
namespace {

class AboutTest : public ProgramWindowTest
{
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        // The recorder outlives a test, so without this the sizes expected below would count
        // addresses of earlier tests.
        recorder.urls.clear();
        savedPath = qgetenv("PATH");
    }

    // Runs even when a failed ASSERT ended the test body early, so neither a missing browser nor a
    // narrowed PATH reaches the next test.
    void TearDown() override
    {
        recorder.programsForFiles = true;
        qputenv("PATH", savedPath);
        ProgramWindowTest::TearDown();
    }

    DesktopUrls &recorder = DesktopUrls::instance();
    QByteArray savedPath;
};

TEST_F(AboutTest, ShowsTitleEditionAndVersion)
{
    frmAbout &about = frmAbout::instance();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Halvo路基工程量计算软件（Norvel版）"));
    EXPECT_EQ(about.lblTitle->text(), QStringLiteral("Halvo路基工程量计算软件（Norvel版）"));
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("版本 2.3.2 .260"));
    EXPECT_TRUE(about.lblDisclaimer->text().startsWith(QStringLiteral("警告:")));
    // Three line breaks, so four lines of text.
    EXPECT_EQ(about.lblDisclaimer->text().count(QLatin1Char('\n')), 3);
}

TEST_F(AboutTest, HelpAndLinksGoToTheDesktop)
{
    frmAbout &about = frmAbout::instance();
    about.show();
    // The order of the clicks fixes the indices used below: 0 is the help page, 1 comes from
    // Label1 and 2 from Label2.
    about.Command1->click();
    QTest::mouseClick(about.Label1, Qt::LeftButton);
    QTest::mouseClick(about.Label2, Qt::LeftButton);

    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_TRUE(recorder.urls.at(0).isLocalFile());
    EXPECT_EQ(QFileInfo(recorder.urls.at(0).toLocalFile()).fileName(), QStringLiteral("terravol.html"));
    EXPECT_TRUE(QFileInfo::exists(recorder.urls.at(0).toLocalFile()));
    EXPECT_TRUE(about.Label1->text().endsWith(recorder.urls.at(1).toString()));
    EXPECT_EQ(recorder.urls.at(2).scheme(), QStringLiteral("mailto"));
    // For a mailto URL, path() is the part after the scheme, which is what the label shows at its
    // end.
    EXPECT_TRUE(about.Label2->text().endsWith(recorder.urls.at(2).path()));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The page is there all the same: the user is told where, as for a workbook that no program opens.
TEST_F(AboutTest, WithoutABrowserTheHelpPageIsNamedWhereItLies)
{
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("terravol.html"));
    ASSERT_TRUE(QFileInfo::exists(page));
    recorder.programsForFiles = false;
    frmAbout::instance().Command1->click();
    ASSERT_EQ(
        messages.texts(),
        QStringList{
            QStringLiteral("帮助文件在 %1，但桌面上没有可以打开它的网页浏览器").arg(QDir::toNativeSeparators(page))});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Information);
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(AboutTest, F1OpensTheHelpPageFromEveryWindowOnceTheMainWindowIsUp)
{
    frmAbout &about = frmAbout::instance();
    about.show();
    QApplication::setActiveWindow(&about);
    QTest::keyClick(&about, Qt::Key_F1);
    // F1 does nothing before the main window has been shown, even with the about window active.
    EXPECT_TRUE(recorder.urls.isEmpty());

    frmToolBars::instance().show();
    for (QWidget *window : {static_cast<QWidget *>(&about), static_cast<QWidget *>(&frmToolBars::instance())}) {
        // Emptied for each window, so that a size of 1 proves that this window opened the page,
        // and opened it once.
        recorder.urls.clear();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_F1);
        ASSERT_EQ(recorder.urls.size(), 1) << window->objectName().toStdString();
        EXPECT_EQ(QFileInfo(recorder.urls.first().toLocalFile()).fileName(), QStringLiteral("terravol.html"));
    }
}

TEST_F(AboutTest, SystemInformationRunsWhenInstalledAndIsReportedMissingOtherwise)
{
    // PATH is narrowed to the test folder, where no hardinfo has been written yet, so the result
    // does not depend on what the machine has installed.
    qputenv("PATH", dir.path().toLocal8Bit());
    frmAbout::instance().cmdSysInfo->click();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("此时系统信息不可用")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);

    messages.clear();
    const QString marker = dir.filePath(QStringLiteral("started"));
    QFile program(dir.filePath(QStringLiteral("hardinfo")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The script only creates the empty marker file. The colon is built into the shell, so it runs
    // under the narrowed PATH.
    program.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(marker).toLocal8Bit());
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    frmAbout::instance().cmdSysInfo->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    // The program runs as a process of its own, so the marker may appear after the click has
    // returned. The wait ends as soon as it exists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
}

} // namespace
} // namespace terravol::test
