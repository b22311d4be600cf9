/*
 * Checks how InitAutoCAD attaches or starts the drawing window and prepares its drawing, and what
 * DrawHdmLine then adds to the model space. The set-up reports to a recording splash, so its steps
 * can be compared as one ordered list, and its results are read from the references in
 * terravolMain(). Those references and the running window outlive a single test, so the fixture
 * clears them before and after each one. The DrawHdmLine tests need the set-up first, because the
 * function draws into the attached drawing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "support/ScriptedMessages.h"
#include "ui/CadLink.h"
#include "ui/SplashProgress.h"
#include "ui/TerravolMain.h"

namespace terravol {
namespace {

using test::ScriptedMessages;

// Records what the set-up reports, in order.
class RecordingSplash : public SplashProgress
{
public:
    // Texts and bar values go into one list, so the order between the two kinds is checked as
    // well.
    void setStatusText(const QString &text) override { events << QStringLiteral("text ") + text; }
    void setProgress(int value) override
    {
        bar = value;
        events << QStringLiteral("bar %1").arg(value);
    }
    int progress() const override { return bar; }
    // The next set-up gets a new splash, whose bar starts empty.
    void unload() override
    {
        events << QStringLiteral("unload");
        bar = 0;
    }

    QStringList events;
    int bar = 0;
};

// The splash is a member of the fixture and goes away with it, so TearDown uninstalls it first;
// otherwise the installed pointer would outlive it. TearDown also takes back a starter set by a
// test, which would otherwise still be in force for the next one.
class CadLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TerravolMain::reset();
        delete DrawingWindow::running();
        installSplashProgress(&splash);
    }
    void TearDown() override
    {
        installSplashProgress(nullptr);
        DrawingWindow::setStarter({});
        delete DrawingWindow::running();
        TerravolMain::reset();
    }

    RecordingSplash splash;
};

// The drawing's set-up once the window is attached, from the bar at `from`.
QStringList setUpSteps(int from)
{
    QStringList steps;
    for (int bar = from + 10; bar <= from + 50; bar += 10)
        steps << QStringLiteral("bar %1").arg(bar);
    return steps << QStringLiteral("bar 120") << QStringLiteral("unload");
}

TEST_F(CadLinkTest, StartsTheDrawingWindowWhenNoneRunsAndPreparesItsDrawing)
{
    InitAutoCAD();

    // Joined into one string, a failed comparison prints both sequences whole.
    EXPECT_EQ(splash.events.join('|').toStdString(),
              (QStringList({QStringLiteral("text 正在初始化AUTOCAD"), QStringLiteral("bar 10"),
                            QStringLiteral("text 正在启动AUTOCAD"), QStringLiteral("bar 20")})
               + setUpSteps(20))
                  .join('|')
                  .toStdString());
    const TerravolMain &main = terravolMain();
    ASSERT_NE(main.AcadApp, nullptr);
    EXPECT_EQ(main.AcadApp, DrawingWindow::running());
    EXPECT_TRUE(main.AcadApp->isVisible());
    EXPECT_EQ(main.AcadDoc, main.AcadApp->ActiveDocument());
    EXPECT_EQ(main.AcadModelSpace, &main.AcadDoc->ModelSpace());
    EXPECT_EQ(main.AcadPaperSpace, &main.AcadDoc->PaperSpace());
    EXPECT_EQ(main.AcadDoc->ltscale(), 2.0);
    EXPECT_NE(main.AcadDoc->Linetypes().find(QStringLiteral("CENTER")), nullptr);
    EXPECT_NE(main.AcadDoc->Linetypes().find(QStringLiteral("HIDDEN")), nullptr);
    EXPECT_EQ(main.AcadDoc->currentTextStyle().name, QStringLiteral("Zelmut"));
    EXPECT_EQ(main.AcadDoc->currentTextStyle().font, QStringLiteral("宋体"));
    EXPECT_TRUE(ScriptedMessages::instance().messages().isEmpty());
}

TEST_F(CadLinkTest, AttachesTheRunningWindowAndRepeatsTheWholeSetUp)
{
    InitAutoCAD();
    DrawingWindow *first = terravolMain().AcadApp;
    // A value other than the set-up's own 2.0, so that finding 2.0 afterwards proves the second
    // call set it again.
    first->ActiveDocument()->SetVariable(QStringLiteral("LTSCALE"), 5);
    splash.events.clear();

    InitAutoCAD();

    EXPECT_EQ(splash.events.join('|').toStdString(),
              (QStringList({QStringLiteral("text 正在初始化AUTOCAD"), QStringLiteral("bar 10")}) + setUpSteps(10))
                  .join('|')
                  .toStdString());
    EXPECT_EQ(terravolMain().AcadApp, first);
    EXPECT_EQ(first->ActiveDocument()->ltscale(), 2.0);
    // The line types are there already; loading them again fails and is passed over.
    EXPECT_EQ(first->ActiveDocument()->Linetypes().entries().size(), 3u);
    EXPECT_TRUE(ScriptedMessages::instance().messages().isEmpty());
}

// Two calls show that a failure is not remembered: each tries again, tells again and unloads the
// splash. The references are null from SetUp and have to stay so.
TEST_F(CadLinkTest, AWindowThatCannotBeStartedIsReportedEachTimeAndLeavesTheReferences)
{
    DrawingWindow::setStarter([]() -> DrawingWindow * { return nullptr; });

    InitAutoCAD();
    InitAutoCAD();

    const QList<Message> &messages = ScriptedMessages::instance().messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, QStringLiteral("AUTOCAD 启动失败，请尝试手工启动"));
    EXPECT_EQ(messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages[0].buttons, MsgButtons::Ok);
    const QStringList oneCall{QStringLiteral("text 正在初始化AUTOCAD"), QStringLiteral("bar 10"),
                              QStringLiteral("text 正在启动AUTOCAD"), QStringLiteral("bar 20"),
                              QStringLiteral("unload")};
    EXPECT_EQ(splash.events.join('|').toStdString(), (oneCall + oneCall).join('|').toStdString());
    EXPECT_EQ(terravolMain().AcadApp, nullptr);
    EXPECT_EQ(terravolMain().AcadDoc, nullptr);
    EXPECT_EQ(terravolMain().AcadModelSpace, nullptr);
}

// Counts the paints a widget is sent.
class PaintCounter : public QObject
{
public:
    // The filter sees an event before the widget does. Returning false passes it on, so counting
    // does not keep the widget from painting.
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// The first wait lets the opening paint go by, and the added line gives the drawing something new
// to show. The count must stay 0 through the second set-up and rise only when events run again. A
// widget whose updates are left disabled gets no paint events, hence the last check.
TEST_F(CadLinkTest, TheDrawingIsNotRepaintedWhileTheWindowIsAttachedButOnceTheEventsGoOn)
{
    InitAutoCAD();
    DrawingWindow *window = terravolMain().AcadApp;
    PaintCounter paints(*window->centralWidget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }));
    terravolMain().AcadModelSpace->AddLine({0, 0, 0}, {1, 1, 0});
    paints.count = 0;

    // The set-up lets the splash repaint; a run that attaches erases the drawing next.
    InitAutoCAD();
    EXPECT_EQ(paints.count, 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }));
    EXPECT_TRUE(window->centralWidget()->updatesEnabled());
}

class DrawHdmLineTest : public CadLinkTest
{
protected:
    // The base has to come first: it drops the references and the window, which would undo the
    // set-up, and installs the splash that the set-up reports to.
    void SetUp() override
    {
        CadLinkTest::SetUp();
        InitAutoCAD();
    }

    const std::vector<std::unique_ptr<Entity>> &entities() const { return terravolMain().AcadModelSpace->entities(); }
    // A wrong index or a wrong type throws, which fails the test instead of reading a wrong
    // object.
    template<class T> const T &entity(size_t index) const { return dynamic_cast<const T &>(*entities().at(index)); }

    std::vector<DrawingPoint> verticesOf(size_t index) const { return entity<LwPolyline>(index).vertices(); }
};

// The coordinates come from sums such as 1.5 + 0.2, which are not exact in binary, so they are
// compared within a tolerance.
void expectAt(const DrawingPoint &point, double x, double y)
{
    EXPECT_NEAR(point.x, x, 1e-9);
    EXPECT_NEAR(point.y, y, 1e-9);
}

// The size check ends only this helper, not the calling test, and keeps the loop from reading past
// the shorter list.
void expectVertices(const std::vector<DrawingPoint> &vertices, const std::vector<DrawingPoint> &expected)
{
    ASSERT_EQ(vertices.size(), expected.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        expectAt(vertices[i], expected[i].x, expected[i].y);
}

TEST_F(DrawHdmLineTest, DrawsTheLineItsCentreMarkerAndItsCentreElevation)
{
    const HdmxPoints line{{-10, 99}, {0, 101.5}, {10, 99.5}};
    double centreElevation = 0;
    LwPolyline *polyline = nullptr;

    DrawHdmLine({0, 0, 0}, 100, centreElevation, line, polyline);

    EXPECT_EQ(centreElevation, 101.5);
    ASSERT_EQ(entities().size(), 3u);
    EXPECT_EQ(polyline, entities()[0].get());
    // With the base at 0 and a datum of 100, each elevation is drawn 100 lower: 99 becomes -1,
    // 101.5 becomes 1.5 and 99.5 becomes -0.5.
    expectVertices(verticesOf(0), {{-10, -1}, {0, 1.5}, {10, -0.5}});
    EXPECT_FALSE(polyline->isClosed());
    // The marker is a triangle standing on its tip at the centre point, 0.2 high, with the first
    // vertex repeated to close it. The text starts at its upper right corner.
    expectVertices(verticesOf(1), {{0, 1.5}, {-0.2, 1.7}, {0.2, 1.7}, {0, 1.5}});
    const auto &text = entity<Text>(2);
    EXPECT_EQ(text.textString(), QStringLiteral("101.5"));
    expectAt(text.insertionPoint(), 0.2, 1.7);
    EXPECT_EQ(text.height(), 0.5);
    EXPECT_EQ(text.styleName(), QStringLiteral("Zelmut"));
    // The marker and the text keep the drawing's current settings.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(entities()[i]->color(), kColorByLayer);
        EXPECT_EQ(entities()[i]->linetype(), QStringLiteral("ByLayer"));
    }
}

// Of two points at x = 0 the later one wins, 102 over 100.25, and a centre point at the very end
// counts too, unlike in the preview's own datum. Without a centre point the value passed in stays,
// and the marker and text use it.
TEST_F(DrawHdmLineTest, TheLastCentrePointSetsTheCentreElevationAndTheFinalPointTakesPart)
{
    struct Case
    {
        HdmxPoints line;
        double passedIn;
        double expected;
        QString text;
    };
    const Case cases[] = {
        {{{-5, 100}, {0, 100.25}, {0, 102}, {5, 100}}, 0, 102, QStringLiteral("102")},
        {{{-5, 100}, {5, 100}, {0, 99.75}}, 0, 99.75, QStringLiteral("99.75")},
        {{{-5, 100}, {5, 100}}, 98.125, 98.125, QStringLiteral("98.125")},
    };
    for (const Case &c : cases) {
        // The indexes below count from the start of the model space, so the entities of the case
        // before have to go.
        terravolMain().AcadModelSpace->eraseAll();
        double centreElevation = c.passedIn;
        LwPolyline *polyline = nullptr;
        DrawHdmLine({10, 20, 0}, 100, centreElevation, c.line, polyline);
        EXPECT_EQ(centreElevation, c.expected);
        // The marker's tip moves with the base point: for the first case x is 10 and y is 20 - 100
        // + 102 = 22.
        expectAt(verticesOf(1).front(), 10, 20 - 100 + c.expected);
        EXPECT_EQ(entity<Text>(2).textString(), c.text);
    }
}

// The centre elevation is still taken from the single point, 7 becoming 101, although nothing is
// drawn. The polyline stays null, so a caller has to check it before use. The refusal is told
// here, whereas the preview leaves such a line out quietly.
TEST_F(DrawHdmLineTest, AOnePointLineIsRefusedAndDrawsNothing)
{
    double centreElevation = 7;
    LwPolyline *polyline = nullptr;

    DrawHdmLine({0, 0, 0}, 100, centreElevation, {{0, 101}}, polyline);

    EXPECT_EQ(ScriptedMessages::instance().texts(), QStringList{QStringLiteral("线点不够!")});
    EXPECT_EQ(ScriptedMessages::instance().messages()[0].icon, MsgIcon::None);
    EXPECT_TRUE(entities().empty());
    EXPECT_EQ(polyline, nullptr);
    EXPECT_EQ(centreElevation, 101);
}

// DrawHdmLine does not attach a drawing by itself: once the references are dropped it throws, even
// for a line with enough points, and leaves the polyline null.
TEST_F(DrawHdmLineTest, FailsWhenNoDrawingIsAttached)
{
    TerravolMain::reset();
    double centreElevation = 0;
    LwPolyline *polyline = nullptr;
    EXPECT_THROW(DrawHdmLine({0, 0, 0}, 100, centreElevation, {{-1, 100}, {1, 100}}, polyline), DrawingError);
    EXPECT_EQ(polyline, nullptr);
}

} // namespace
} // namespace terravol
