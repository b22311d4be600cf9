/*
 * Checks the main toolbar as a user meets it: its keys, the windows they open, the strip shape it
 * snaps to, the tray and the exit question. The tests trigger actions by object name, then read
 * the toolbar, the program's global flags, the recorded messages or the count of program ends. One
 * rule recurs: the toolbar is disabled while a window opened from it is up, and enabled again when
 * that window closes. Answers to questions are queued before the step that raises them, because
 * the question is met during that step.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "database/frmDatabase.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "project/frmProSet.h"
#include "quantities/frmHdmDwg.h"
#include "shell/frmAbout.h"
#include "shell/frmToolBars.h"
#include "support/ProgramWindows.h"
#include "ui/TerravolMain.h"
#include "ui/TopMost.h"

namespace terravol::test {
namespace {

class ToolbarTest : public ProgramWindowTest
{
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        toolBars = &frmToolBars::instance();
        toolBars->show();
    }

    // Triggers the action directly, with no mouse event, so the key's place on screen does not
    // matter. A failed ASSERT_NE leaves only this helper: the calling test records the failure and
    // goes on.
    void click(const QString &key)
    {
        QAction *action = toolBars->Toolbar1->findChild<QAction *>(key);
        ASSERT_NE(action, nullptr) << key.toStdString();
        action->trigger();
    }

    frmToolBars *toolBars = nullptr;
};

// Keys that open their window only when DBConnected and ProjectReady are both set. OutSystem is in
// neither list, since it raises the exit question instead of opening a window.
const QStringList kGatedKeys = {QStringLiteral("SetProject"), QStringLiteral("probase"), QStringLiteral("HdmSgx"),
                                QStringLiteral("HdmSgx_Nv"),  QStringLiteral("HdmCalc"), QStringLiteral("HdmDwg"),
                                QStringLiteral("HdmExcel")};
const QStringList kOpenKeys = {QStringLiteral("SetDataBase"), QStringLiteral("prohelp")};

// Separators become "|" in the joined string, so one comparison checks the names, their order and
// the grouping together.
TEST_F(ToolbarTest, TenKeysInFourGroupsWithTheirTooltips)
{
    QStringList keys, tips;
    for (QAction *action : toolBars->Toolbar1->actions()) {
        keys << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        if (!action->isSeparator())
            tips << action->toolTip();
    }
    EXPECT_EQ(keys.join(QLatin1Char(' ')),
              QStringLiteral(
                  "SetDataBase SetProject | probase HdmSgx HdmSgx_Nv | HdmCalc HdmDwg HdmExcel | OutSystem prohelp"));
    // The comparison is exact, down to the space that ends the tooltip of HdmDwg.
    EXPECT_EQ(tips, (QStringList{QStringLiteral("工程库设置维护"), QStringLiteral("工程项目管理"),
                                 QStringLiteral("基础资料编辑"), QStringLiteral("通用横断面点数据录入"),
                                 QStringLiteral("梯形方式横断面点录入"), QStringLiteral("路基土石数量计算"),
                                 QStringLiteral("路基施工横断面图形绘制 "), QStringLiteral("数量计算表绘制"),
                                 QStringLiteral("退出系统"), QStringLiteral("关于本软件")}));
    EXPECT_EQ(toolBars->windowTitle(), QStringLiteral("Halvo路基工程量计算软件"));
}

TEST_F(ToolbarTest, GatedKeysOpenTheirWindowOnlyWithBothFlags)
{
    QWidget workWindow;
    QStringList opened;
    // The list is a temporary that lives only as long as this loop, so each opener keeps its own
    // copy of the key. The record and the window are captured by reference and outlive the clicks.
    for (const QString &key : kGatedKeys + kOpenKeys)
        toolBars->setKeyWindow(key, [&opened, &workWindow, key] {
            opened << key;
            // The window has to be visible: a key whose window stays hidden leaves the toolbar
            // enabled, and the check on isEnabled() below would fail.
            workWindow.show();
            return &workWindow;
        });

    for (const bool connected : {false, true}) {
        for (const bool ready : {false, true}) {
            terravolMain().DBConnected = connected;
            terravolMain().ProjectReady = ready;
            for (const QString &key : kGatedKeys + kOpenKeys) {
                opened.clear();
                // workWindow is never closed here, so nothing gives the toolbar back after a key
                // has opened it. Each click therefore starts from a toolbar enabled by hand.
                toolBars->Toolbar1->setEnabled(true);
                click(key);
                // With connected true and ready false, "prohelp" still opens and disables the
                // toolbar, while "HdmCalc" opens nothing and leaves it enabled.
                const bool opens = kOpenKeys.contains(key) || (connected && ready);
                EXPECT_EQ(opened, opens ? QStringList{key} : QStringList{}) << key.toStdString();
                EXPECT_EQ(toolBars->Toolbar1->isEnabled(), !opens) << key.toStdString();
            }
        }
    }
}

TEST_F(ToolbarTest, PointEntryKeyNamesTheGroundLineEvenWithTheGateClosed)
{
    // Neither flag is raised in this test: the name has to be set whether or not the key goes on
    // to open its window.
    click(QStringLiteral("HdmSgx"));
    EXPECT_EQ(terravolMain().CurLineTypeName, QStringLiteral("地面线"));
}

TEST_F(ToolbarTest, AKeyWhoseWindowDidNotOpenLeavesTheToolbarEnabled)
{
    terravolMain().DBConnected = terravolMain().ProjectReady = true;
    // Three ways of not opening are tried: an opener that answers null, one that answers a window
    // never shown, and an empty opener.
    QWidget staysHidden;
    toolBars->setKeyWindow(QStringLiteral("probase"), [] { return nullptr; });
    toolBars->setKeyWindow(QStringLiteral("HdmDwg"), [&staysHidden] { return &staysHidden; });
    toolBars->setKeyWindow(QStringLiteral("HdmExcel"), {});
    for (const QString &key : {QStringLiteral("probase"), QStringLiteral("HdmDwg"), QStringLiteral("HdmExcel")}) {
        click(key);
        EXPECT_TRUE(toolBars->Toolbar1->isEnabled()) << key.toStdString();
    }
}

TEST_F(ToolbarTest, SettingsAndAboutWindowsGiveTheToolbarBackWhenTheyClose)
{
    click(QStringLiteral("SetDataBase"));
    // Asking isLoaded() before instance() shows that the click made the form. The ASSERT stops the
    // test here if it did not.
    ASSERT_TRUE(frmDatabase::isLoaded());
    EXPECT_TRUE(frmDatabase::instance().isVisible());
    EXPECT_FALSE(toolBars->Toolbar1->isEnabled());
    frmDatabase::instance().close();
    EXPECT_FALSE(frmDatabase::isLoaded());
    EXPECT_TRUE(toolBars->Toolbar1->isEnabled());

    click(QStringLiteral("prohelp"));
    ASSERT_TRUE(frmAbout::isLoaded());
    EXPECT_FALSE(toolBars->Toolbar1->isEnabled());
    QTest::keyClick(&frmAbout::instance(), Qt::Key_Escape);
    EXPECT_FALSE(frmAbout::isLoaded());
    EXPECT_TRUE(toolBars->Toolbar1->isEnabled());
}

TEST_F(ToolbarTest, WorkWindowsOpenFromTheirKeysAndGiveTheToolbarBack)
{
    terravolMain().ConnectString = ConnectString::desktopFile(desktopFile(DesktopFile::Project));
    terravolMain().DBConnected = terravolMain().ProjectReady = true;
    // Functions stand here instead of pointers because closing destroys the form. Each asks
    // isLoaded() first, so that after close() it answers null and does not touch a form that is
    // gone.
    const std::pair<QString, std::function<QWidget *()>> keys[] = {
        {QStringLiteral("SetProject"), [] { return frmProSet::isLoaded() ? &frmProSet::instance() : nullptr; }},
        {QStringLiteral("HdmDwg"), [] { return frmHdmDwg::isLoaded() ? &frmHdmDwg::instance() : nullptr; }}};
    for (const auto &[key, window] : keys) {
        click(key);
        ASSERT_NE(window(), nullptr) << key.toStdString();
        EXPECT_TRUE(window()->isVisible());
        EXPECT_FALSE(toolBars->Toolbar1->isEnabled());
        window()->close();
        EXPECT_EQ(window(), nullptr);
        EXPECT_TRUE(toolBars->Toolbar1->isEnabled());
    }
    // Opening and closing both windows on a working project file must raise no message at all.
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ToolbarTest, LoadOfAnOpenedDatabaseOpensTheGate)
{
    // The load under test happens when the toolbar is made, so the fixture's one has to go first
    // and DBConnected must be set before instance() makes the next. The toolBars pointer is not to
    // be used after this line.
    delete toolBars;
    terravolMain().DBConnected = true;
    frmToolBars::instance();
    EXPECT_TRUE(terravolMain().ProjectReady);
}

TEST_F(ToolbarTest, SnapsToAHorizontalOrAVerticalStrip)
{
    // 3500 twips lie between 233 and 234 pixels. Widths and strips are outer sizes, borders included.
    const QSize horizontal(427, 67), vertical(43, 433);
    // resize() takes the inner width while the cases give outer ones, so the borders are measured
    // once and taken off each case.
    const int borders = toolBars->frameGeometry().width() - toolBars->width();
    const struct
    {
        // The widths 234 and 233 sit on either side of the limit. The last case, 300, follows a
        // vertical strip and so checks the way back to a horizontal one.
        int width;
        QSize strip;
    } cases[] = {{600, horizontal}, {234, horizontal}, {233, vertical}, {120, vertical}, {300, horizontal}};
    for (const auto &c : cases) {
        // The height of 200 belongs to neither strip, so a right size afterwards can only come
        // from the snapping.
        toolBars->resize(c.width - borders, 200);
        EXPECT_EQ(toolBars->frameGeometry().size(), c.strip) << c.width;
        EXPECT_EQ(toolBars->Toolbar1->orientation(), c.strip == horizontal ? Qt::Horizontal : Qt::Vertical) << c.width;
    }
}

TEST_F(ToolbarTest, EveryWayOutAsksFirst)
{
    // Each way out is taken twice: Cancel must leave the program running with its toolbar visible,
    // and Ok must end it exactly once.
    const std::function<void()> ways[] = {
        [this] { click(QStringLiteral("OutSystem")); },
        [this] { QTest::keyClick(toolBars, Qt::Key_Escape); },
        [this] { toolBars->close(); },
    };
    for (const auto &wayOut : ways) {
        messages.clear();
        programEnds = 0;
        messages.answerNext(MsgAnswer::Cancel);
        wayOut();
        ASSERT_EQ(messages.messages().size(), 1);
        const Message &question = messages.messages().first();
        EXPECT_EQ(question.text, QStringLiteral("是否退出系统"));
        EXPECT_EQ(question.title, QStringLiteral("提示"));
        EXPECT_EQ(question.icon, MsgIcon::Question);
        EXPECT_EQ(question.buttons, MsgButtons::OkCancel);
        EXPECT_EQ(programEnds, 0);
        EXPECT_TRUE(toolBars->isVisible());

        messages.answerNext(MsgAnswer::Ok);
        wayOut();
        EXPECT_EQ(programEnds, 1);
        // The next way out has to start from a visible toolbar, whatever this one did to it.
        toolBars->show();
    }
}

// The drawing window stands for a CAD program, which would not let a changed drawing go unasked. The save
// question follows the exit question at once, before the window manager has made any window active again: it
// stands where that one stood.
TEST_F(ToolbarTest, ExitingAsksToSaveAChangedDrawing)
{
    const std::unique_ptr<DrawingWindow> drawing(new DrawingWindow);
    drawing->show();
    // The added line is what makes the drawing count as changed.
    drawing->ActiveDocument()->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    QApplication::setActiveWindow(toolBars);
    // Clears the active window at each message, so the save question cannot find its owner there.
    // Both questions must still name the toolbar as owner.
    messages.watch([](const Message &) { QApplication::setActiveWindow(nullptr); });
    // Answers are used in the order queued: Ok goes to the exit question, Cancel to the save
    // question, and that Cancel alone keeps the program running.
    messages.answerNext(MsgAnswer::Ok);
    messages.answerNext(MsgAnswer::Cancel);
    click(QStringLiteral("OutSystem"));
    EXPECT_EQ(messages.texts(), (QStringList{"是否退出系统", "断面图已修改，是否保存？"}));
    EXPECT_EQ(messages.owners(), (QList<QWidget *>{toolBars, toolBars}));
    EXPECT_EQ(programEnds, 0);

    messages.answerNext(MsgAnswer::Ok);
    // No declines the saving but not the exit, so the program ends this time.
    messages.answerNext(MsgAnswer::No);
    click(QStringLiteral("OutSystem"));
    EXPECT_EQ(programEnds, 1);
}

TEST_F(ToolbarTest, TrayHidesEveryShownWindowAndShowsThemAgain)
{
    click(QStringLiteral("SetDataBase"));
    // A form that exists but was never shown: bringing the windows back must not show it as well.
    frmAbout &neverShown = frmAbout::instance();
    const std::function<void()> toggles[] = {
        [this] { emit toolBars->AniTray1->activated(QSystemTrayIcon::DoubleClick); },
        [this] { toolBars->AniTray1->contextMenu()->actions().first()->trigger(); },
    };
    // Each toggle runs twice, once to hide and once to show, so the second way starts from the
    // same state as the first.
    for (const auto &toggle : toggles) {
        toggle();
        EXPECT_FALSE(toolBars->isVisible());
        EXPECT_FALSE(frmDatabase::instance().isVisible());
        toggle();
        EXPECT_TRUE(toolBars->isVisible());
        EXPECT_TRUE(frmDatabase::instance().isVisible());
        EXPECT_FALSE(neverShown.isVisible());
    }
}

// Once the toolbar is up, the program ends through its question alone: closing the drawing window while the
// tray hides every other window leaves it running.
TEST_F(ToolbarTest, ClosingTheDrawingWindowNeverEndsTheProgram)
{
    const std::unique_ptr<DrawingWindow> drawing(new DrawingWindow);
    drawing->show();
    emit toolBars->AniTray1->activated(QSystemTrayIcon::DoubleClick);
    ASSERT_FALSE(toolBars->isVisible());
    // Queued, so that the closing happens inside the event loop that exec() starts below.
    QTimer::singleShot(0, drawing.get(), [&] {
        drawing->close();
        // The exit code tells the two endings apart. If closing the last visible window ended the
        // loop, exec() would answer 0 before these 100 ms were over; 1 means the loop was still
        // running.
        QTimer::singleShot(100, [] { QCoreApplication::exit(1); });
    });
    EXPECT_EQ(QApplication::exec(), 1);
    EXPECT_FALSE(drawing->isVisible());
    EXPECT_EQ(programEnds, 0);
}

TEST_F(ToolbarTest, TopMostTakesOnlyTheFlagsZeroAndOne)
{
    // Changing the window flags of a shown widget makes Qt hide it, so the test also checks that
    // the toolbar is visible again and has kept its place.
    const QRect geometry = toolBars->geometry();
    EXPECT_TRUE(toolBars->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A value other than 0 or 1 is refused with false, and the flag stays as it was.
    EXPECT_FALSE(SetTopMost(2, toolBars));
    EXPECT_TRUE(toolBars->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(SetTopMost(0, toolBars));
    EXPECT_FALSE(toolBars->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(toolBars->isVisible());
    EXPECT_EQ(toolBars->geometry(), geometry);
}

} // namespace
} // namespace terravol::test
