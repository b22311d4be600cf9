/*
 * Checks the drawing document, the canvas that shows it, the index that finds items by area, and
 * the step that turns a plan into entities. Document tests drive it by command texts and direct
 * calls, then look at its state and count its changed signal. Canvas tests grab the widget as an
 * image and count pixels by colour, finding the places to look with the canvas's own toScreen. The
 * index is compared with a plain search over the same boxes.
 */
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "platform/drawing/DrawingCanvas.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/PlanDrawing.h"
#include "platform/drawing/SpatialIndex.h"

namespace terravol {
namespace {

const QChar kEnter(13);

// Ends each answer with Enter, the last one included, so {"ltscale", "2"} becomes "ltscale",
// Enter, "2", Enter. An empty answer becomes a lone Enter, such as the one that ends the selection
// in Erase.
QString command(std::initializer_list<QString> answers)
{
    QString text;
    for (const QString &answer : answers)
        text += answer + kEnter;
    return text;
}

TEST(DrawingDocumentTest, UnderstandsTheStyleLtscaleAndEraseCommands)
{
    DrawingDocument document;
    document.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    document.ModelSpace().AddText(QStringLiteral("甲"), {0, 0, 0}, 1);

    document.SendCommand(command({"-style", "Zelmut", "宋体", "", "", "", "", ""}));
    EXPECT_EQ(document.currentTextStyle().name, QStringLiteral("Zelmut"));
    EXPECT_EQ(document.currentTextStyle().font, QStringLiteral("宋体"));
    // A text takes the style that is current when it is added, so this one carries the style the
    // command has just made.
    EXPECT_EQ(document.ModelSpace().AddText(QStringLiteral("乙"), {0, 0, 0}, 1)->styleName(),
              QStringLiteral("Zelmut"));
    // Running the style command again changes the style instead of adding a second one.
    document.SendCommand(command({"-STYLE", "zelmut", "黑体", "", "", "", "", ""}));
    // The two styles are Standard, which a new document starts with, and Zelmut. The second
    // command wrote both names in another case and still found the same style.
    EXPECT_EQ(document.textStyles().size(), 2u);
    EXPECT_EQ(document.currentTextStyle().font, QStringLiteral("黑体"));

    document.SendCommand(command({"ltscale", "2"}));
    EXPECT_EQ(document.ltscale(), 2.0);

    // A line in paper space shows that Erase All reaches the model space alone.
    document.PaperSpace().AddLine({0, 0, 0}, {1, 1, 0});
    document.SendCommand(command({"Erase", "All", ""}));
    EXPECT_TRUE(document.ModelSpace().entities().empty());
    EXPECT_EQ(document.PaperSpace().entities().size(), 1u);
}

// Batches nest: closing the inner one stays silent, and the outer one sends a single signal for
// the 101 entities added within both. A batch in which nothing changed sends none, and outside a
// batch an added entity signals at once.
TEST(DrawingDocumentTest, ABatchSignalsOnceWhenItsOutermostLevelCloses)
{
    DrawingDocument document;
    QSignalSpy changes(&document, &DrawingDocument::changed);
    {
        DrawingBatch sheets(document);
        for (int i = 0; i < 100; ++i)
            document.ModelSpace().AddLine({0, 0, 0}, {1, double(i), 0});
        {
            DrawingBatch sheet(document);
            document.ModelSpace().AddText(QStringLiteral("K0+000"), {0, 0, 0}, 1)->Update();
        }
        EXPECT_EQ(changes.count(), 0);
    }
    EXPECT_EQ(changes.count(), 1);
    {
        DrawingBatch nothing(document);
    }
    EXPECT_EQ(changes.count(), 1);
    document.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    EXPECT_EQ(changes.count(), 2);
}

TEST(DrawingDocumentTest, RefusesEveryOtherCommandText)
{
    const QString refused[] = {
        command({"ZOOM", "E"}),
        command({"-style", "Zelmut", "宋体"}),               // too few answers
        command({"-style", "", "宋体", "", "", "", "", ""}), // no style name
        command({"ltscale", "two"}),
        command({"ltscale", "0"}),
        command({"Erase", "All"}), // selection not ended
        command({"Erase", "Last", ""}),
        QStringLiteral("ltscale") + kEnter + QStringLiteral("2"), // not ended by Enter
        QString(),
    };
    // Each text gets a fresh document, so the checks below prove that this refusal alone left the
    // scale, the entities and the text style as they were.
    for (const QString &text : refused) {
        DrawingDocument document;
        document.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        EXPECT_THROW(document.SendCommand(text), DrawingError) << text.toStdString();
        EXPECT_EQ(document.ltscale(), 1.0);
        EXPECT_EQ(document.ModelSpace().entities().size(), 1u);
        EXPECT_EQ(document.currentTextStyle().name, QStringLiteral("Standard"));
    }
}

TEST(DrawingDocumentTest, LoadsLineTypesOnceFromTheLibraryAndMatchesTheirNamesInAnyCase)
{
    DrawingDocument document;
    Line *line = document.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    // A line type must be loaded into the document before an entity can use it.
    EXPECT_THROW(line->setLinetype(QStringLiteral("HIDDEN")), DrawingError);

    document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
    EXPECT_THROW(document.Linetypes().Load(QStringLiteral("hidden"), QStringLiteral("acad.lin")), DrawingError);
    EXPECT_THROW(document.Linetypes().Load(QStringLiteral("DASHDOT"), QStringLiteral("acad.lin")), DrawingError);
    EXPECT_THROW(document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("other.lin")), DrawingError);
    // The two entries are Continuous, which needs no loading, and HIDDEN. The three refused loads
    // added nothing.
    EXPECT_EQ(document.Linetypes().entries().size(), 2u);

    line->setLinetype(QStringLiteral("hidden"));
    // The entity reports the name as the table spells it, not as the caller typed it.
    EXPECT_EQ(line->linetype(), QStringLiteral("HIDDEN"));
    line->setLinetype(QStringLiteral("continuous"));
    EXPECT_EQ(line->linetype(), QStringLiteral("Continuous"));
}

TEST(DrawingDocumentTest, RefusesPropertiesADrawingFileCannotCarry)
{
    DrawingDocument document;
    LwPolyline *polyline = document.ModelSpace().AddLightWeightPolyline({0, 0, 1, 1});
    Text *text = document.ModelSpace().AddText(QStringLiteral("甲"), {0, 0, 0}, 1);

    EXPECT_THROW(polyline->setColor(8), DrawingError);
    EXPECT_THROW(polyline->setColor(0), DrawingError);
    EXPECT_THROW(polyline->setLineweight(31), DrawingError);
    EXPECT_THROW(polyline->setLinetypeScale(0), DrawingError);
    EXPECT_THROW(text->setAlignment(1), DrawingError);
    // A refused value leaves the property at its default instead of being rounded to a near one.
    EXPECT_EQ(polyline->color(), kColorByLayer);
    EXPECT_EQ(polyline->lineweight(), kLineweightByLayer);
    // The numbers are x and y pairs: three leave a vertex without its y, and two make only a
    // single vertex.
    EXPECT_THROW(document.ModelSpace().AddLightWeightPolyline({0, 0, 1}), DrawingError);
    EXPECT_THROW(document.ModelSpace().AddLightWeightPolyline({0, 0}), DrawingError);
    EXPECT_THROW(document.ModelSpace().AddText(QStringLiteral("甲"), {0, 0, 0}, 0), DrawingError);
    EXPECT_THROW(document.SetVariable(QStringLiteral("CLAYER"), 1), DrawingError);
}

// A size worked out by dividing by zero (a sheet without room for a table column) must not reach the drawing:
// the file would carry "inf" and no reader could open it.
TEST(DrawingDocumentTest, RefusesCoordinatesAndSizesThatAreNotFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DrawingDocument document;
    Text *text = document.ModelSpace().AddText(QStringLiteral("甲"), {0, 0, 0}, 1);
    const std::function<void()> refused[] = {
        [&] {
            document.ModelSpace().AddLightWeightPolyline({0, 0, -inf, 1});
        },
        [&] {
            document.ModelSpace().AddLightWeightPolyline({0, nan, 1, 1});
        },
        [&] {
            document.ModelSpace().AddLine({0, 0, 0}, {inf, 1, 0});
        },
        [&] {
            document.ModelSpace().AddLine({0, 0, nan}, {1, 1, 0});
        },
        [&] {
            document.ModelSpace().AddText(QStringLiteral("张工"), {-inf, 2, 0}, 0.75);
        },
        [&] {
            document.ModelSpace().AddText(QStringLiteral("张工"), {1, 2, 0}, inf);
        },
        [&] {
            text->setTextAlignmentPoint({nan, 0, 0});
        },
        [&] { text->setLinetypeScale(inf); },
        [&] { document.SetVariable(QStringLiteral("LTSCALE"), inf); },
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_THROW(refused[i](), DrawingError) << "case " << i;
    // Only the text added beforehand is left, so a refused entity never joins the drawing, and the
    // refused setters below kept the old values.
    EXPECT_EQ(document.ModelSpace().entities().size(), 1u);
    EXPECT_EQ(text->textAlignmentPoint().x, 0.0);
    EXPECT_EQ(text->linetypeScale(), 1.0);
    EXPECT_EQ(document.ltscale(), 1.0);
}

// Texts are kept in UTF-8 and measured unit by unit as Qt would measure the string: one to four bytes a
// character, and a character beyond the basic plane as two units.
TEST(DrawingDocumentTest, ATextIsMeasuredInTheUnitsOfItsString)
{
    // The second text mixes lengths: é takes two bytes in UTF-8, each Chinese character three, and
    // the musical clef four, which must come out as two units.
    const QString texts[] = {QStringLiteral("K0+100.00"), QStringLiteral("é桩号:𝄞-1"), QString()};
    for (const QString &text : texts) {
        std::u16string units;
        forEachUtf16Unit(text.toStdString(), [&](char16_t unit) { units.push_back(unit); });
        EXPECT_EQ(QString::fromStdU16String(units), text);
    }
    std::u16string cut;
    // The byte E6 opens a character of three bytes, but only two are there. The cut character must
    // give one replacement unit, not one for each byte, and reading must stop at the end of the
    // text.
    forEachUtf16Unit("a\xE6\xA1", [&](char16_t unit) { cut.push_back(unit); });
    EXPECT_EQ(cut, u"a\uFFFD");
}

TEST(DrawingDocumentTest, UpdateRedrawsTheWindow)
{
    DrawingDocument document;
    Line *line = document.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    // The spy starts after AddLine, whose own signal would otherwise be counted. Setting the
    // colour and updating must then give one signal between them.
    QSignalSpy changed(&document, &DrawingDocument::changed);
    line->setColor(kColorRed);
    line->Update();
    EXPECT_EQ(changed.count(), 1);
}

// Antialiasing blends a line's edges into the ground, so a pixel counts as a colour when that colour's
// channels clearly lead.
bool isRed(QRgb pixel)
{
    // A red at half strength over black, about 127, 0, 0, still counts, while white fails on its
    // green and blue.
    return qRed(pixel) > 120 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}
bool isGreen(QRgb pixel)
{
    return qGreen(pixel) > 120 && qRed(pixel) < 90 && qBlue(pixel) < 90;
}
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) > 150;
}

int countPixels(const QImage &image, bool (*matches)(QRgb))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += matches(image.pixel(x, y));
    return count;
}

// Strokes of a colour along the screen row y, from x0 to x1 (the row holding the most of them, of y and the
// rows beside it, since an antialiased line may sit between two rows).
int dashCount(const QImage &image, int y, int x0, int x1, bool (*matches)(QRgb))
{
    // The row with the most strokes wins, rather than the sum of the three rows, because a line
    // blurred over two rows would otherwise count twice.
    int most = 0;
    // One row above and one below y are read too, and x1 is included, so callers must keep all of
    // these inside the image.
    for (int row = y - 1; row <= y + 1; ++row) {
        int dashes = 0;
        bool inDash = false;
        for (int x = x0; x <= x1; ++x) {
            const bool on = matches(image.pixel(x, row));
            // A stroke is counted at its first matching pixel only: on, on, off, on gives 2.
            dashes += on && !inDash;
            inDash = on;
        }
        most = std::max(most, dashes);
    }
    return most;
}

TEST(DrawingCanvasTest, ZoomsToExtentsAndDrawsDashesColoursAndChineseText)
{
    DrawingDocument document;
    document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
    LwPolyline *hidden = document.ModelSpace().AddLightWeightPolyline({0, 0, 20, 0});
    hidden->setColor(kColorRed);
    hidden->setLinetype(QStringLiteral("HIDDEN"));
    LwPolyline *solid = document.ModelSpace().AddLightWeightPolyline({0, 5, 20, 5});
    solid->setColor(kColorGreen);
    document.ModelSpace().AddText(QStringLiteral("桩号"), {0, 8, 0}, 2);
    DrawingCanvas canvas(document);
    canvas.resize(400, 300);
    // The fit depends on the widget's size, so it has to follow the resize.
    canvas.zoomExtents();

    const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QPointF left = canvas.toScreen(0, 0);
    const QPointF right = canvas.toScreen(20, 0);
    EXPECT_GE(left.x(), 0);
    EXPECT_LE(right.x(), 400);
    EXPECT_GE(canvas.toScreen(0, 10).y(), 0);
    // 20 units of HIDDEN (0.375 a pattern) make 53 dashes at LTSCALE 1; the green line is one stroke.
    const int y = qRound(left.y());
    // The scan starts and ends one pixel inside the line. The tolerance of 2 allows for a dash
    // lost or cut at the ends, since 53 patterns on at most 400 pixels leave under 8 pixels each.
    EXPECT_NEAR(dashCount(image, y, int(left.x()) + 1, int(right.x()) - 1, isRed), 53, 2);
    const int greenY = qRound(canvas.toScreen(0, 5).y());
    EXPECT_EQ(dashCount(image, greenY, int(left.x()) + 1, int(right.x()) - 1, isGreen), 1);
    // The text stands on y 8 and is 2 high, so it fills the band up to y 10. Screen y grows
    // downwards, which makes (0, 10) the top left corner and (5, 8) the bottom right.
    const QImage textBand = image.copy(QRectF(canvas.toScreen(0, 10), canvas.toScreen(5, 8)).toRect());
    EXPECT_GT(countPixels(textBand, isWhite), 20);
}

// A view drawn after an erasure knows only what was drawn since, even where the new entities take the
// memory of the old ones.
TEST(DrawingCanvasTest, AfterAnEraseTheViewKnowsOnlyWhatWasDrawnSince)
{
    DrawingDocument document;
    for (int i = 0; i < 10; ++i)
        document.ModelSpace().AddLine({0, double(i), 0}, {20, double(i), 0})->setColor(kColorRed);
    DrawingCanvas canvas(document);
    canvas.resize(400, 300);
    canvas.zoomExtents();
    // This grab also makes the canvas paint the red lines once, so that whatever it keeps between
    // paints is filled before the erasure.
    EXPECT_GT(countPixels(canvas.grab().toImage().convertToFormat(QImage::Format_RGB32), isRed), 100);

    document.SendCommand(command({"Erase", "All", ""}));
    for (int i = 0; i < 12; ++i)
        document.ModelSpace().AddLine({0, 100.0 + i, 0}, {20, 100.0 + i, 0})->setColor(kColorGreen);
    canvas.zoomExtents();
    const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(countPixels(image, isGreen), 100);
    // The new lines span y 100 to 111, so a view fitted to them leaves y 50 far below the 300
    // pixel widget. Had the erased lines at y 0 to 9 still counted, y 50 would lie inside the
    // view.
    EXPECT_GT(canvas.toScreen(10, 50).y(), 300) << "the erased lines still count for the extents";
}

TEST(DrawingCanvasTest, ShowsADrawingBuiltInABatchOnceTheBatchCloses)
{
    DrawingDocument document;
    DrawingCanvas canvas(document);
    canvas.resize(400, 300);
    const auto greenPixels = [&] {
        return countPixels(canvas.grab().toImage().convertToFormat(QImage::Format_RGB32), isGreen);
    };
    // The view is fitted while the drawing is still empty and never again by the test, so the fit
    // checked at the end must come from the canvas itself.
    canvas.zoomExtents();
    {
        DrawingBatch run(document);
        for (int i = 0; i < 6; ++i)
            document.ModelSpace().AddLine({0, double(i), 0}, {20, double(i), 0})->setColor(kColorGreen);
        // Grabbing paints the widget in the middle of the batch, when six lines already exist in
        // the document.
        EXPECT_EQ(greenPixels(), 0) << "a half-built drawing was shown";
        for (int i = 6; i < 12; ++i)
            document.ModelSpace().AddLine({0, double(i), 0}, {2000, double(i), 0})->setColor(kColorGreen);
    }
    EXPECT_GT(greenPixels(), 100);
    // Only the last six lines reach x 2000. A view fitted to the first six, 20 units wide, would
    // put this point thousands of pixels beyond the right edge.
    const double right = canvas.toScreen(2000, 0).x();
    EXPECT_GT(right, 300) << "the view was not fitted to the whole drawing";
    EXPECT_LE(right, 400) << "the view was not fitted to the whole drawing";
}

TEST(SpatialIndexTest, FindsExactlyTheItemsWhoseBoxesMeetAnArea)
{
    // The fixed seed gives the same boxes again on the next run, so a failure can be repeated.
    std::mt19937 random(16);
    std::uniform_real_distribution<double> place(-500, 500);
    std::uniform_real_distribution<double> scale(-6, 8); // sizes from 0.002 to 2,980 units, as powers of 2
    std::vector<Box> boxes;
    SpatialIndex index;
    for (int i = 0; i < 4000; ++i) {
        const double x = place(random);
        const double y = place(random);
        const Box box{x, y, x + std::exp2(scale(random)), y + std::exp2(scale(random))};
        // The index numbers items in the order they are added, so an item's number is also its
        // place in this list.
        boxes.push_back(box);
        index.add(box, 0);
        // The first 2501 boxes are settled here, and the other 1499 with the far one by the second
        // settle, which tests merging into an index already in use.
        if (i == 2500)
            index.settle(); // the rest join the settled ones
    }
    boxes.push_back({-3e12, 2, -3e12 + 1, 3}); // beyond the grid's coordinates
    index.add(boxes.back(), 0);
    index.settle();

    // In turn: a small square, an area holding all the random corners, a strip half a unit wide,
    // and one that reaches the far box.
    const Box areas[] = {{-10, -10, 10, 10}, {-600, -600, 600, 600}, {200, -500, 200.5, 500}, {-3e12, 0, -2e12, 5}};
    for (const Box &area : areas) {
        std::vector<std::uint32_t> found;
        // With a smallest size of 0 no item may be reduced to a dot, so the second callback does
        // nothing and a missing item shows up in the comparison.
        index.query(
            area, 0, [&](std::uint32_t item) { found.push_back(item); }, [](double, double, std::uint8_t) {});
        std::vector<std::uint32_t> expected;
        for (std::uint32_t item = 0; item < boxes.size(); ++item) {
            if (boxes[item].meets(area))
                expected.push_back(item);
        }
        // The order of the finds is left open, but sorting keeps duplicates, so an item reported
        // twice still fails the test.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << area.minX << ", " << area.minY;
    }
}

TEST(SpatialIndexTest, ReportsSmallItemsAsTaggedCellsNearThem)
{
    SpatialIndex index;
    index.add({10, 10, 10.3, 10.2}, kColorYellow);
    index.add({0, 0, 40, 30}, kColorWhite);
    index.settle();
    std::vector<std::uint32_t> large;
    std::vector<std::tuple<double, double, int>> dots;
    // With a smallest size of 1, the box of 0.3 by 0.2 comes back as a dot with its tag, and the
    // box of 40 by 30 as item 1, the second one added.
    index.query(
        {-1, -1, 50, 50}, 1, [&](std::uint32_t item) { large.push_back(item); },
        [&](double x, double y, std::uint8_t tag) { dots.emplace_back(x, y, tag); });
    EXPECT_EQ(large, std::vector<std::uint32_t>{1});
    ASSERT_EQ(dots.size(), 1u);
    // The dot stands for a cell, not for the exact box, so it may lie up to half a unit from the
    // box's centre at 10.15, 10.1.
    EXPECT_NEAR(std::get<0>(dots[0]), 10.15, 0.5);
    EXPECT_NEAR(std::get<1>(dots[0]), 10.1, 0.5);
    EXPECT_EQ(std::get<2>(dots[0]), kColorYellow);
}

TEST(PlanDrawingTest, CarriesEveryPlannedPropertyIntoTheDrawing)
{
    DrawingDocument document;
    // The plan names this line type but does not load it, and an entity refuses one that the
    // document lacks.
    document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
    const std::vector<Entity *> added =
        drawPlan(document.ModelSpace(), {
                                            PlanPolyline{{{0, 0}, {1, 2}, {3, 1}}, {kColorRed, "hidden", 0.2, 30}},
                                            PlanLine{{0, 5}, {4, 5}, {kColorMagenta, "continuous", {}, {}}},
                                            leftText("桩号:K0+100.00", {-2, 3}, 0.5),
                                            centredText("某某公路 K0+100.00", {37, 48.275}, 1.125),
                                        });
    // The entities come back in the order of the plan, which the checks below rely on when they
    // pick them by index.
    ASSERT_EQ(added.size(), 4u);
    // Casting to a reference throws if the entity is of another type, so a wrong kind fails the
    // test here instead of being read as a polyline.
    const auto &polyline = dynamic_cast<const LwPolyline &>(*added[0]);
    ASSERT_EQ(polyline.vertices().size(), 3u);
    EXPECT_EQ(polyline.vertices()[1].y, 2.0);
    EXPECT_EQ(polyline.color(), kColorRed);
    EXPECT_EQ(polyline.linetype(), QStringLiteral("HIDDEN"));
    EXPECT_EQ(polyline.linetypeScale(), 0.2);
    EXPECT_EQ(polyline.lineweight(), 30);
    EXPECT_EQ(added[1]->color(), kColorMagenta);
    EXPECT_EQ(added[1]->linetype(), QStringLiteral("Continuous"));
    // A lineweight left out of the plan falls back to that of the layer.
    EXPECT_EQ(added[1]->lineweight(), kLineweightByLayer);
    const auto &label = dynamic_cast<const Text &>(*added[2]);
    EXPECT_EQ(label.textString(), QStringLiteral("桩号:K0+100.00"));
    EXPECT_EQ(label.alignment(), kAlignmentLeft);
    EXPECT_EQ(label.color(), kColorByLayer);
    const auto &title = dynamic_cast<const Text &>(*added[3]);
    EXPECT_EQ(title.alignment(), kAlignmentMiddleCenter);
    // A centred text is placed by its alignment point, so this is where the planned position must
    // arrive.
    EXPECT_EQ(title.textAlignmentPoint().y, 48.275);
    EXPECT_EQ(title.height(), 1.125);
}

} // namespace
} // namespace terravol
