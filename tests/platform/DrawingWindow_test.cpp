#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "support/ScriptedMessages.h"

namespace terravol {
namespace {

const QString kSaveQuestion = QStringLiteral("断面图已修改，是否保存？");

// A drawing window prepared as every attach prepares it, with the save dialog answered from a list (an empty
// answer cancels it) and the folders it opened in recorded.
class DrawingWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DrawingWindow::setSaveChooser([this](const QString &folder) {
            dialogFolders << folder;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        DrawingDocument &document = *window.ActiveDocument();
        document.SetVariable(QStringLiteral("LTSCALE"), 1);
        document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin"));
        document.SendCommand(QStringLiteral("-style\rZelmut\r宋体\r\r\r\r\r\r"));
    }
    void TearDown() override { DrawingWindow::setSaveChooser({}); }

    void draw() { window.ActiveDocument()->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0}); }

    test::ScriptedMessages &messages = test::ScriptedMessages::instance();
    QTemporaryDir dir;
    QStringList answers;
    QStringList dialogFolders;
    DrawingWindow window;
};

TEST_F(DrawingWindowTest, KnowsWhetherWhatIsDrawnChangedSinceItWasSaved)
{
    EXPECT_FALSE(window.isModified()); // the set-up is no change of the drawing
    draw();
    EXPECT_TRUE(window.isModified());
    answers << dir.filePath(QStringLiteral("sheets"));
    ASSERT_TRUE(window.saveAsDxf());
    EXPECT_FALSE(window.isModified());
    window.ActiveDocument()->ModelSpace().entities().front()->Update();
    EXPECT_TRUE(window.isModified());
    window.ActiveDocument()->SendCommand(QStringLiteral("Erase\rAll\r\r"));
    EXPECT_FALSE(window.saveAsDxf()); // the dialog cancelled
    EXPECT_TRUE(window.isModified());
}

// The dialog opens among the program's documents, then where the last drawing went; a name typed without
// the DXF ending gets it.
TEST_F(DrawingWindowTest, SavesUnderTheDxfEndingStartingInTheDocumentsFolder)
{
    draw();
    answers << dir.filePath(QStringLiteral("一号")) << dir.filePath(QStringLiteral("二号.DXF"))
            << dir.filePath(QStringLiteral("三号.dwg"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(window.saveAsDxf());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"一号.dxf", "三号.dwg.dxf", "二号.DXF"}));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(dialogFolders, (QStringList{QDir(documents).filePath(QStringLiteral("Terravol")),
                                          QDir(dir.path()).absolutePath(), QDir(dir.path()).absolutePath()}));
    EXPECT_TRUE(QFileInfo(dialogFolders.first()).isDir());
}

TEST_F(DrawingWindowTest, ClosingAChangedDrawingAsksToSaveIt)
{
    window.show();
    window.close();
    EXPECT_TRUE(messages.messages().isEmpty()); // nothing drawn, nothing to ask
    window.show();
    draw();

    messages.answerNext(MsgAnswer::Cancel);
    EXPECT_FALSE(window.close());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().text, kSaveQuestion);
    EXPECT_EQ(messages.messages().first().buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(messages.owners().first(), &window);
    EXPECT_TRUE(window.isVisible());

    messages.answerNext(MsgAnswer::Yes); // and the dialog cancelled: the drawing stays
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isModified());

    messages.answerNext(MsgAnswer::Yes);
    answers << dir.filePath(QStringLiteral("kept"));
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("kept.dxf"))));

    window.show();
    draw();
    messages.answerNext(MsgAnswer::No);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(window.ActiveDocument()->ModelSpace().entities().empty());
    EXPECT_FALSE(window.isModified());
}

TEST_F(DrawingWindowTest, MovesBesideAStripItWouldCover)
{
    const QRect screen = window.screen()->availableGeometry();
    window.resize(400, 300);
    const struct
    {
        QRect strip;
        QPoint expected;
    } cases[] = {
        {{screen.left() + 100, screen.top(), 427, 67}, {screen.left(), screen.top() + 67}}, // across the top
        {{screen.left(), screen.top(), 44, 433}, {screen.left() + 44, screen.top()}},       // standing at the left
    };
    for (const auto &c : cases) {
        window.move(screen.topLeft() + QPoint(20, 20));
        window.moveClearOf(c.strip);
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected) << c.strip.x() << "," << c.strip.y();
        EXPECT_FALSE(window.frameGeometry().intersects(c.strip));
    }
    window.move(screen.bottomRight() - QPoint(450, 350));
    const QPoint clear = window.pos();
    window.moveClearOf({screen.left(), screen.top(), 427, 67});
    EXPECT_EQ(window.pos(), clear);
}

// The drawing window of the next start opens where the user left this one, within the screen.
TEST(DrawingWindowPlace, OpensAgainWhereTheUserLeftItWithinTheScreen)
{
    const auto forget = [] { QSettings(QStringLiteral("PROJECT")).remove(QStringLiteral("WINDOWS")); };
    forget();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(free.topLeft() + QPoint(60, 50), QSize(500, 400));
    const auto leave = [](const QRect &place) {
        DrawingWindow window;
        window.show();
        window.resize(place.size());
        window.move(place.topLeft());
        EXPECT_TRUE(window.close()); // nothing drawn, nothing to ask
    };
    const auto opened = [] {
        DrawingWindow window;
        return QRect(window.pos(), window.size());
    };
    leave(left);
    EXPECT_EQ(opened(), left);
    leave(QRect(free.bottomRight() - QPoint(20, 20), free.size() + QSize(300, 300)));
    EXPECT_EQ(opened(), free);
    forget();
}

// Closed and shown again in one run, the drawing window stands where the user left it, wherever it stood
// meanwhile: a window that the program never placed itself (shown first without a kept place) is placed
// anew by the window manager each time it is mapped, unless the program gives it its place again.
TEST(DrawingWindowPlace, ShownAgainStandsAtItsKeptPlace)
{
    const auto forget = [] { QSettings(QStringLiteral("PROJECT")).remove(QStringLiteral("WINDOWS")); };
    forget();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(free.topLeft() + QPoint(60, 50), QSize(500, 400));
    DrawingWindow window;
    window.show();
    window.resize(left.size());
    window.move(left.topLeft());
    EXPECT_TRUE(window.close());
    window.move(free.topLeft() + QPoint(1, 20)); // where the window manager would put it
    window.show();
    EXPECT_EQ(QRect(window.pos(), window.size()), left);
    forget();
}

} // namespace
} // namespace terravol
