/*
 * Builds small drawings in memory, saves them with saveDxf and judges each file by what ezdxf, run
 * in a Python child process, reports of it as JSON. The fixture gives every test the same
 * linetypes, text style and linetype scale, so expected values such as HIDDEN, Zelmut and 2.0 stem
 * from its set-up. Entities are found by their index in the returned list, which follows the order
 * of the Add calls. The last test checks instead the text of the DrawingError thrown when the
 * target folder cannot be written.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DxfWriter.h"
#include "support/FaultMakers.h"

namespace terravol {
namespace {

const QChar kEnter(13);

// What ezdxf reads from a file, with its audit's findings (see dxf_readback.py).
QJsonObject readBack(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral(TERRAVOL_PYTHON),
                 {QStringLiteral(TERRAVOL_TEST_SOURCE_DIR "/platform/dxf_readback.py"), path});
    // Expectations, not assertions: gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one. After a failure the function goes on.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is not a JSON object gives an empty object, whose absent keys read as empty
    // arrays and zeros; the exit code above is what reports a failed run.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QJsonArray pointJson(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double value : values)
        array.append(value);
    return array;
}

class DxfWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin"));
        document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin"));
        // The first of the six Enters ends the font's name and the other five accept what the
        // remaining prompts offer. The new style is also the current one: texts added without
        // naming a style read back with Zelmut.
        document.SendCommand(QStringLiteral("-style") + kEnter + QStringLiteral("Zelmut") + kEnter
                             + QStringLiteral("宋体") + QString(6, kEnter));
        document.SendCommand(QStringLiteral("ltscale") + kEnter + QStringLiteral("2") + kEnter);
    }

    QJsonObject saveAndReadBack()
    {
        const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
        saveDxf(document, path);
        return readBack(path);
    }

    QTemporaryDir dir;
    DrawingDocument document;
};

TEST_F(DxfWriterTest, EveryEntityKindAndPropertyReadsBackInEzdxfWithACleanAudit)
{
    LwPolyline *ground = document.ModelSpace().AddLightWeightPolyline({-10, 99, 0, 100, 10, 99});
    ground->setColor(kColorGreen);
    // The case of a linetype name does not matter to the caller, but the file must spell it as the
    // table does: hidden reads back as HIDDEN and continuous as Continuous.
    ground->setLinetype(QStringLiteral("hidden"));
    ground->setLinetypeScale(0.2);
    ground->setLineweight(30);
    LwPolyline *frame = document.ModelSpace().AddLightWeightPolyline({0, 0, 74, 0, 74, 52, 0, 52});
    // The first corner is not repeated at the end; the closed flag supplies the fourth side, from
    // (0, 52) to (0, 0).
    frame->setClosed(true);
    frame->setColor(kColorWhite);
    frame->setLineweight(15);
    Line *centreLine = document.ModelSpace().AddLine({0, 102, 0}, {0, 99, 0});
    centreLine->setColor(kColorRed);
    centreLine->setLinetype(QStringLiteral("CENTER"));
    Line *legend = document.ModelSpace().AddLine({1, 2, 0}, {3, 2, 0});
    legend->setColor(kColorMagenta);
    legend->setLinetype(QStringLiteral("continuous"));
    document.ModelSpace().AddText(QStringLiteral("桩号:K0+100.00"), {-2, 102, 0}, 0.5);
    Text *title = document.ModelSpace().AddText(QStringLiteral("某某公路 K0+100.00"), {37, 50, 0}, 1.125);
    // A text aligned other than left is placed by its alignment point, so both are set; middle
    // centre reads back as horizontal 1 and vertical 2.
    title->setAlignment(kAlignmentMiddleCenter);
    title->setTextAlignmentPoint({37, 50, 0});
    title->setColor(kColorYellow);
    // A line break in a text must not end the value early and break the file.
    document.ModelSpace().AddText(QStringLiteral("第一行\n第二行"), {0, 0, 0}, 0.75);
    document.PaperSpace().AddLine({0, 0, 0}, {10, 10, 0});

    const QJsonObject dxf = saveAndReadBack();

    // The audit counts what it could not mend as errors and what it mended as fixes. Both lists
    // must be empty, since a mended file was not written right.
    EXPECT_EQ(dxf["errors"].toArray(), QJsonArray());
    EXPECT_EQ(dxf["fixes"].toArray(), QJsonArray());
    EXPECT_EQ(dxf["ltscale"].toDouble(), 2.0);
    EXPECT_EQ(dxf["textstyle"].toString(), QStringLiteral("Zelmut"));
    // Readers on Linux find the style's font file; the family the command gave travels with it.
    EXPECT_EQ(dxf["styles"].toObject()["Zelmut"].toArray(),
              QJsonArray({QStringLiteral("NotoSansCJK-Regular.ttc"), QStringLiteral("宋体")}));
    EXPECT_EQ(dxf["styles"].toObject()["Standard"].toArray(), QJsonArray({QStringLiteral("txt"), QString()}));
    // No drawing units: a reader prints the sections at the scale it is given, not as metres.
    EXPECT_TRUE(dxf["insunits"].isNull());
    const QJsonObject linetypes = dxf["linetypes"].toObject();
    // Positive lengths are dashes and negative ones gaps: CENTER repeats after 1.25 + 0.25 + 0.25
    // + 0.25 = 2 units.
    EXPECT_EQ(linetypes["CENTER"].toArray(), pointJson({1.25, -0.25, 0.25, -0.25}));
    EXPECT_EQ(linetypes["HIDDEN"].toArray(), pointJson({0.25, -0.125}));
    EXPECT_TRUE(linetypes.contains(QStringLiteral("Continuous")));

    const QJsonArray entities = dxf["entities"].toArray();
    // Seven entities in model space and one in paper space. An assertion, as the indexes below
    // need all eight.
    ASSERT_EQ(entities.size(), 8);
    const QJsonObject groundRead = entities[0].toObject();
    EXPECT_EQ(groundRead["type"].toString(), QStringLiteral("LWPOLYLINE"));
    EXPECT_EQ(groundRead["points"].toArray(),
              QJsonArray({pointJson({-10, 99}), pointJson({0, 100}), pointJson({10, 99})}));
    EXPECT_FALSE(groundRead["closed"].toBool());
    EXPECT_EQ(groundRead["color"].toInt(), 3);
    EXPECT_EQ(groundRead["linetype"].toString(), QStringLiteral("HIDDEN"));
    EXPECT_EQ(groundRead["ltscale"].toDouble(), 0.2);
    EXPECT_EQ(groundRead["lineweight"].toInt(), 30);
    const QJsonObject frameRead = entities[1].toObject();
    EXPECT_TRUE(frameRead["closed"].toBool());
    EXPECT_EQ(frameRead["lineweight"].toInt(), 15);
    EXPECT_EQ(frameRead["color"].toInt(), 7);
    const QJsonObject centreRead = entities[2].toObject();
    EXPECT_EQ(centreRead["type"].toString(), QStringLiteral("LINE"));
    EXPECT_EQ(centreRead["start"].toArray(), pointJson({0, 102, 0}));
    EXPECT_EQ(centreRead["end"].toArray(), pointJson({0, 99, 0}));
    EXPECT_EQ(centreRead["linetype"].toString(), QStringLiteral("CENTER"));
    EXPECT_EQ(centreRead["color"].toInt(), 1);
    EXPECT_EQ(entities[3].toObject()["linetype"].toString(), QStringLiteral("Continuous"));
    EXPECT_EQ(entities[3].toObject()["color"].toInt(), 6);

    const QJsonObject label = entities[4].toObject();
    EXPECT_EQ(label["type"].toString(), QStringLiteral("TEXT"));
    EXPECT_EQ(label["text"].toString(), QStringLiteral("桩号:K0+100.00"));
    EXPECT_EQ(label["insert"].toArray(), pointJson({-2, 102, 0}));
    EXPECT_EQ(label["height"].toDouble(), 0.5);
    EXPECT_EQ(label["style"].toString(), QStringLiteral("Zelmut"));
    EXPECT_EQ(label["halign"].toInt(), 0);
    // 256 means by layer: the text was given no colour of its own.
    EXPECT_EQ(label["color"].toInt(), 256);
    const QJsonObject titleRead = entities[5].toObject();
    EXPECT_EQ(titleRead["text"].toString(), QStringLiteral("某某公路 K0+100.00"));
    EXPECT_EQ(titleRead["halign"].toInt(), 1);
    EXPECT_EQ(titleRead["valign"].toInt(), 2);
    EXPECT_EQ(titleRead["align_point"].toArray(), pointJson({37, 50, 0}));
    EXPECT_EQ(titleRead["color"].toInt(), 2);
    // A DXF value ends with its line, so the break becomes one space; otherwise 第二行 would be read
    // as the next group code.
    EXPECT_EQ(entities[6].toObject()["text"].toString(), QStringLiteral("第一行 第二行"));
    EXPECT_EQ(entities[7].toObject()["paperspace"].toInt(), 1);
    for (const QJsonValue &entity : entities)
        EXPECT_EQ(entity.toObject()["layer"].toString(), QStringLiteral("0"));
}

TEST_F(DxfWriterTest, AnEmptyDrawingIsAValidFile)
{
    const QJsonObject dxf = saveAndReadBack();
    EXPECT_EQ(dxf["errors"].toArray(), QJsonArray());
    EXPECT_EQ(dxf["fixes"].toArray(), QJsonArray());
    EXPECT_EQ(dxf["entities"].toArray(), QJsonArray());
    EXPECT_EQ(dxf["paper"].toArray(), QJsonArray());
}

// A reader that prints the file sets up one sheet's page with the drawing's origin at its corner, at the
// sheet's scale (a drawing unit is 4 mm at 1:250).
TEST_F(DxfWriterTest, ThePaperOfTheSheetsTravelsInTheHeader)
{
    document.setPaper(DrawingPaper{420, 297, 250});
    const QJsonObject dxf = saveAndReadBack();
    EXPECT_EQ(dxf["errors"].toArray(), QJsonArray());
    // Lower corner, upper corner, origin and scale, the last being 1000 mm / 250 = 4 for a unit of
    // one metre.
    EXPECT_EQ(dxf["paper"].toArray(),
              QJsonArray({pointJson({0, 0}), pointJson({420, 297}), pointJson({0, 0, 0}), 4.0}));
}

// The file is written as it is made, a buffer at a time: values that straddle the buffer's end, and a text
// longer than the buffer, arrive whole.
TEST_F(DxfWriterTest, ADrawingManyBuffersLongReadsBackEntityForEntity)
{
    constexpr int kPolylines = 2000;
    for (int i = 0; i < kPolylines; ++i) {
        std::vector<double> coordinates;
        // Sevenths and thirds give values of differing lengths, which fall at shifting places in
        // the buffer. They are compared for exact equality below, so the file must hold enough
        // digits to restore each double.
        for (int vertex = 0; vertex < 30; ++vertex)
            coordinates.insert(coordinates.end(), {i + vertex / 7.0, -i - vertex / 3.0});
        document.ModelSpace().AddLightWeightPolyline(coordinates);
    }
    const QString longText = QStringLiteral("桩号").repeated(40000);
    document.ModelSpace().AddText(longText, {1, 2, 0}, 0.5);

    const QJsonObject dxf = saveAndReadBack();

    EXPECT_EQ(dxf["errors"].toArray(), QJsonArray());
    const QJsonArray entities = dxf["entities"].toArray();
    ASSERT_EQ(entities.size(), kPolylines + 1);
    // Every 199th polyline is compared, from 0 to 1990: eleven samples spread over the whole file.
    for (int i = 0; i < kPolylines; i += 199) {
        const QJsonArray points = entities[i].toObject()["points"].toArray();
        ASSERT_EQ(points.size(), 30);
        for (int vertex = 0; vertex < 30; ++vertex)
            EXPECT_EQ(points[vertex].toArray(), pointJson({i + vertex / 7.0, -i - vertex / 3.0}));
    }
    EXPECT_EQ(entities[kPolylines].toObject()["text"].toString(), longText);
}

// A file that cannot be written is told by what happened in the user's words first, then the file and the
// system's words.
TEST_F(DxfWriterTest, AFileThatCannotBeWrittenIsToldByWhatHappened)
{
    // Many entities, so that a save may also fail part of the way through, not only when the file
    // is opened.
    for (int i = 0; i < 20000; ++i)
        document.ModelSpace().AddLine({0, double(i), 0}, {1, double(i), 0});
    const test::UnwritableFolders folders(dir.path());
    for (const auto &c : folders.places()) {
        SCOPED_TRACE(c.phrase.toStdString());
        // Kept in a variable so that it lives until the end of this pass; a discarded result would
        // be destroyed before the save.
        const auto denied = folders.deny(c);
        const QString path = c.folder + QStringLiteral("/drawing.dxf");
        try {
            saveDxf(document, path);
            ADD_FAILURE() << "saved";
        } catch (const DrawingError &error) {
            const QString text = QString::fromStdString(error.what());
            // Searched for rather than matched from the start, since other words stand before the
            // colon.
            EXPECT_TRUE(text.contains(": " + c.phrase + QStringLiteral("，无法写入 ") + path)) << text.toStdString();
        }
    }
}

} // namespace
} // namespace terravol
