/*
 * Checks the preview of a section line from two sides: what previewSectionLine leaves in the
 * drawing's model space, and which points proGetHdmx reads from a database. The drawing tests
 * begin with no window and no references, call the preview, then pick the entities out by kind and
 * rely on the order in which they were added. The loader tests seed one station with two lines,
 * answer the id lookup themselves and run once for each engine. The texts held by ScriptedMessages
 * show whether a case stayed quiet or was told.
 */
#include <gtest/gtest.h>

#include "core/LineTypeNames.h"
#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "support/ProjectDatabases.h"
#include "support/ScriptedMessages.h"
#include "ui/DatabaseFailure.h"
#include "ui/LinePreview.h"
#include "ui/TerravolMain.h"

namespace terravol {
namespace {

const HdmxPoints kGround{{-10, 99}, {0, 100}, {10, 99}};
const HdmxPoints kDesign{{-6, 100.5}, {0, 101}, {6, 100.5}};
// The same three points as kDesign with the centre moved to the end, so only the order of the
// points can make a difference.
const HdmxPoints kDesignCentreLast{{-6, 100.5}, {6, 100.5}, {0, 101}};

class LinePreviewTest : public testing::Test
{
protected:
    // With no window running and no reference set, the preview has to get its drawing by itself.
    // Deleting a null running() does nothing.
    void SetUp() override
    {
        TerravolMain::reset();
        delete DrawingWindow::running();
    }
    void TearDown() override
    {
        delete DrawingWindow::running();
        TerravolMain::reset();
    }

    // Goes through AcadDoc, which is null after a reset, so call it only once a preview has
    // attached a drawing.
    static const std::vector<std::unique_ptr<Entity>> &entities()
    {
        return terravolMain().AcadDoc->ModelSpace().entities();
    }
    // Keeps the order of drawing, which the tests index by. The static_cast is unchecked, so T has
    // to be the class that belongs to the kind. The pointers are borrowed from the model space and
    // end with its entities.
    template<class T> static std::vector<const T *> entitiesOf(Entity::Kind kind)
    {
        std::vector<const T *> found;
        for (const auto &entity : entities())
            if (entity->kind() == kind)
                found.push_back(static_cast<const T *>(entity.get()));
        return found;
    }
};

std::vector<DrawingPoint> verticesOf(const HdmxPoints &line)
{
    std::vector<DrawingPoint> vertices;
    for (const PlanePoint &point : line)
        vertices.push_back({point.x, point.y});
    return vertices;
}

TEST_F(LinePreviewTest, DrawsTheEditedLineOverTheGroundLineWithTheCentreLineAndTheStation)
{
    previewSectionLine(QStringLiteral("K0+100.00"), kDesign, kGround);

    // Each line: its polyline, then the centre marker (a closed polyline) and the elevation text.
    const auto polylines = entitiesOf<LwPolyline>(Entity::Kind::LwPolyline);
    ASSERT_EQ(polylines.size(), 4u);
    EXPECT_EQ(polylines[0]->vertices(), verticesOf(kDesign));
    EXPECT_EQ(polylines[0]->color(), 1);
    EXPECT_EQ(polylines[0]->linetype().toUpper(), QStringLiteral("CONTINUOUS"));
    // Index 1 is the edited line's centre marker, so the ground line comes at 2.
    EXPECT_EQ(polylines[2]->vertices(), verticesOf(kGround));
    EXPECT_EQ(polylines[2]->color(), 3);
    EXPECT_EQ(polylines[2]->linetype(), QStringLiteral("HIDDEN"));
    EXPECT_DOUBLE_EQ(polylines[2]->linetypeScale(), 0.2);

    const auto lines = entitiesOf<Line>(Entity::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    // The centres lie at 101 on the design and 100 on the ground, and the line reaches 1 beyond
    // each: 101 + 1 = 102 down to 100 - 1 = 99.
    EXPECT_EQ(lines[0]->startPoint(), (DrawingPoint{0, 102}));
    EXPECT_EQ(lines[0]->endPoint(), (DrawingPoint{0, 99}));
    EXPECT_EQ(lines[0]->color(), 1);
    EXPECT_EQ(lines[0]->linetype(), QStringLiteral("CENTER"));

    const auto texts = entitiesOf<Text>(Entity::Kind::Text);
    ASSERT_EQ(texts.size(), 3u);
    // The station text is added last, after one elevation text for each of the two lines.
    EXPECT_EQ(texts.back()->textString(), QStringLiteral("桩号:K0+100.00"));
    EXPECT_EQ(texts.back()->insertionPoint(), (DrawingPoint{-2, 102}));
    EXPECT_DOUBLE_EQ(texts.back()->height(), 0.5);
    EXPECT_TRUE(test::ScriptedMessages::instance().texts().isEmpty());
}

struct CentreLineCase
{
    // Becomes the last part of the test's name, so it has to be unique and free of spaces and
    // punctuation.
    const char *name;
    HdmxPoints edited;
    HdmxPoints ground;
    DrawingPoint upper;
    DrawingPoint lower;
    // Two for each line drawn, itself and its marker; a 2 therefore shows that the other line was
    // left out.
    std::size_t polylines;
};

class PreviewCentreLineTest : public LinePreviewTest, public testing::WithParamInterface<CentreLineCase>
{
};

TEST_P(PreviewCentreLineTest, RunsFromAboveTheHigherToBelowTheLowerCentre)
{
    const CentreLineCase &c = GetParam();
    previewSectionLine(QStringLiteral("K0+100.00"), c.edited, c.ground);

    const auto lines = entitiesOf<Line>(Entity::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->startPoint(), c.upper);
    EXPECT_EQ(lines[0]->endPoint(), c.lower);
    EXPECT_EQ(entitiesOf<LwPolyline>(Entity::Kind::LwPolyline).size(), c.polylines);
    EXPECT_TRUE(test::ScriptedMessages::instance().texts().isEmpty());
}

// With a datum of 0 for the edited line and 100 for the ground, the ends are 100 + 1 = 101 and 0 -
// 1 = -1. Without a ground line the design's 101 counts alone and gives 102 and 100.
INSTANTIATE_TEST_SUITE_P(Lines, PreviewCentreLineTest,
                         testing::Values(
                             // The edited line's final point is not looked at for the datum, so the datum stays 0.
                             CentreLineCase{"CentrePointLast", kDesignCentreLast, kGround, {0, 101}, {0, -1}, 4},
                             // A one-point line is left out quietly; the datum still comes from its centre point only
                             // when it is not the final one.
                             CentreLineCase{"OnePointLine", {{0, 101}}, kGround, {0, 101}, {0, -1}, 2},
                             CentreLineCase{"NoGroundLine", kDesign, {}, {0, 102}, {0, 100}, 2}),
                         [](const testing::TestParamInfo<CentreLineCase> &info) {
                             return std::string(info.param.name);
                         });

// Both calls draw the same lines, so a first drawing left in place would show as a larger count.
TEST_F(LinePreviewTest, ErasesWhatWasDrawnBefore)
{
    previewSectionLine(QStringLiteral("K0+100.00"), kDesign, kGround);
    const std::size_t once = entities().size();
    previewSectionLine(QStringLiteral("K0+120.00"), kDesign, kGround);

    EXPECT_EQ(entities().size(), once);
}

// A station with a ground line of points and a design line without any; the lookup knows these two types.
class PreviewLoaderTest : public test::BothDatabasesTest
{
protected:
    // The design line gets a row but no points, which keeps "no data" apart from "unknown type".
    // Both ids have to be set here before load() can hand them out.
    void seed() override
    {
        ContractsAndProjects catalog(db);
        const qint64 project = *catalog.addProject(*catalog.addContract("一标"), "主线");
        const qint64 station = *StationsAndBreaks(db).addStation(project, "K0+100.00", 100);
        LinesAndPoints lines(db);
        const QDateTime surveyed(QDate(2024, 1, 1), QTime());
        groundId = *lines.addLine(station, 1, QString::fromUtf8(GroundLineName), surveyed);
        designId = *lines.addLine(station, 2, QString::fromUtf8(DesignLineName), surveyed);
        for (int i = 0; i < int(kGround.size()); ++i)
            ASSERT_TRUE(lines.addPoint({0, i, groundId, 0, kGround[i].x, kGround[i].y, 0}));
    }

    // The lookup answers from the seeded ids, without a query, and gives -1 for a type it does not
    // know. The result tells two cases apart: an empty list is a line without points, nullopt is a
    // failed read.
    std::optional<HdmxPoints> load(const QString &lineType)
    {
        DatabaseFailures failures(WindowMessages(nullptr));
        return proGetHdmx(
            db, QStringLiteral("K0+100.00"), lineType,
            [&](const QString &, const QString &type) {
                if (type == QString::fromUtf8(GroundLineName))
                    return groundId;
                return type == QString::fromUtf8(DesignLineName) ? designId : qint64(-1);
            },
            failures);
    }

    qint64 groundId = 0;
    qint64 designId = 0;
};

TEST_P(PreviewLoaderTest, ReadsTheNamedLineOrLetsTheGroundLineStandInForAnUnknownType)
{
    EXPECT_EQ(load(QString::fromUtf8(GroundLineName)), kGround);
    EXPECT_EQ(load(QStringLiteral("无此线")), kGround);
    EXPECT_TRUE(test::ScriptedMessages::instance().texts().isEmpty());
}

TEST_P(PreviewLoaderTest, ALineWithoutPointsGivesNoneAndSaysSo)
{
    EXPECT_EQ(load(QString::fromUtf8(DesignLineName)), HdmxPoints{});
    EXPECT_EQ(test::ScriptedMessages::instance().texts(),
              QStringList{QStringLiteral("桩号K0+100.00中的 设计线 线无数据！")});
}

// Points that cannot be read give no line at all, told once as a database failure, not as a line without data.
TEST_P(PreviewLoaderTest, PointsThatCannotBeReadGiveNoLineAndAreTold)
{
    // Only the reading of points can fail now, since the line id does not come from the database.
    // The design line is used because it has no points: a failure mistaken for an empty result
    // would bring the no-data message instead.
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT RENAME TO DBHDM_POINT_ELSEWHERE"));
    EXPECT_EQ(load(QString::fromUtf8(DesignLineName)), std::nullopt);
    EXPECT_EQ(test::ScriptedMessages::instance().texts(), QStringList{kDatabaseErrorText});
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewLoaderTest, test::bothEngines(), test::engineName);

} // namespace
} // namespace terravol
