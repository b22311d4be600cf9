#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QDateEdit>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <limits>

#include "core/LineTypeNames.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "database/frmDatabase.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/drawing/DxfWriter.h"
#include "platform/settings/SettingsStore.h"
#include "quantities/frmHdmDwg.h"
#include "support/ProgramWindows.h"
#include "ui/DatabaseFailure.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

const QString kGround = QString::fromUtf8(GroundLineName);
const QString kDesign = QString::fromUtf8(DesignLineName);
const QString kFirstStage = QStringLiteral("一期");
const QString kSecondStage = QStringLiteral("二期");

// A section whose design and ground lines reach 20 m left, 30 m right, 3 m below and 5 m above the design
// centre at 100 m: the worked example of the sheets.
const HdmxPoints kDesignLine{{-10, 99}, {0, 100}, {10, 99}};
const HdmxPoints kGroundLine{{-20, 97}, {0, 99}, {30, 105}};
const HdmxPoints kFirstStageLine{{-15, 98}, {0, 99.5}, {15, 98}};
const HdmxPoints kSecondStageLine{{-12, 98.5}, {0, 100.9}, {12, 98.5}};

const QDate kSurveyed(2024, 1, 1);

// Where the worked section's design centre lands on the first one-section sheet at A4 and 1:250: the section
// band is shared in proportion to the reach on either side.
constexpr double kSingleX = 30.6;
constexpr double kSingleY = 2 + 8 * 1.725 + (48 - 17.25) * 3 / 8;

class SectionDrawingWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        addCurrentProject(QStringLiteral("某某公路"));
        firstStage = *lines.addLineType(kFirstStage);
        secondStage = *lines.addLineType(kSecondStage);
    }

    void TearDown() override
    {
        DrawingWindow::setSaveChooser({});
        delete DrawingWindow::running();
        ProjectWindowTest::TearDown();
    }

    qint64 addStation(const QString &name, double chainage)
    {
        return *StationsAndBreaks(db).addStation(project, name, chainage);
    }

    qint64 addLine(qint64 station, const QString &type, QDate date, const HdmxPoints &points)
    {
        const qint64 line = *lines.addLine(station, typeId(type), type, QDateTime(date, QTime(9, 30)));
        for (int i = 0; i < int(points.size()); ++i)
            EXPECT_TRUE(lines.addPoint({0, i + 1, line, 0, points[i].x, points[i].y, 0}));
        return line;
    }

    // A station with all four lines of the worked example.
    void addWorkedStation(const QString &name, double chainage)
    {
        const qint64 station = addStation(name, chainage);
        addLine(station, kGround, kSurveyed, kGroundLine);
        addLine(station, kDesign, kSurveyed, kDesignLine);
        addLine(station, kFirstStage, QDate(2024, 3, 1), kFirstStageLine);
        addLine(station, kSecondStage, QDate(2024, 6, 30), kSecondStageLine);
    }

    qint64 typeId(const QString &type) const
    {
        return type == kGround ? 1 : type == kDesign ? 2 : type == kFirstStage ? firstStage : secondStage;
    }

    frmHdmDwg &open()
    {
        frmHdmDwg &window = frmHdmDwg::instance();
        window.show();
        QApplication::setActiveWindow(&window);
        return window;
    }

    // The window at the whole range with the first stage before the second.
    frmHdmDwg &openOnTheStages()
    {
        frmHdmDwg &window = open();
        window.cbStaEnd->setCurrentIndex(window.cbStaEnd->count() - 1);
        window.cbSgxOld->setCurrentText(kFirstStage);
        window.cbSgxNew->setCurrentText(kSecondStage);
        return window;
    }

    static const DrawingDocument &drawing() { return *terravolMain().AcadDoc; }

    template<class T> static std::vector<const T *> entitiesOf(Entity::Kind kind)
    {
        std::vector<const T *> found;
        for (const auto &entity : drawing().ModelSpace().entities())
            if (entity->kind() == kind)
                found.push_back(static_cast<const T *>(entity.get()));
        return found;
    }

    static QStringList texts()
    {
        QStringList found;
        for (const Text *text : entitiesOf<Text>(Entity::Kind::Text))
            found << text->textString();
        return found;
    }

    // The polylines of one colour, in drawing order, as their vertices.
    static std::vector<std::vector<DrawingPoint>> polylines(int colour)
    {
        std::vector<std::vector<DrawingPoint>> found;
        for (const LwPolyline *polyline : entitiesOf<LwPolyline>(Entity::Kind::LwPolyline))
            if (polyline->color() == colour)
                found.push_back(polyline->vertices());
        return found;
    }

    // Where a line's points are drawn when the design centre (offset 0, 100 m) is at `centre`.
    static std::vector<DrawingPoint> placed(const HdmxPoints &line, DrawingPoint centre)
    {
        std::vector<DrawingPoint> vertices;
        for (const PlanePoint &point : line)
            vertices.push_back({centre.x + point.x, centre.y + point.y - 100, 0});
        return vertices;
    }

    static void expectNear(const std::vector<DrawingPoint> &actual, const std::vector<DrawingPoint> &expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "vertex " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "vertex " << i;
        }
    }

    static std::vector<DrawingPoint> sheetBorder(double x0)
    {
        return {{x0, 0, 0}, {x0 + 74, 0, 0}, {x0 + 74, 52, 0}, {x0, 52, 0}, {x0, 0, 0}};
    }

    // The outer borders of the sheets (the inner ones carry a line weight).
    static std::vector<std::vector<DrawingPoint>> sheetBorders()
    {
        std::vector<std::vector<DrawingPoint>> found;
        for (const LwPolyline *polyline : entitiesOf<LwPolyline>(Entity::Kind::LwPolyline))
            if (polyline->color() == kColorWhite && polyline->lineweight() != 15)
                found.push_back(polyline->vertices());
        return found;
    }

    LinesAndPoints lines{db};
    qint64 firstStage = 0;
    qint64 secondStage = 0;
};

TEST_P(SectionDrawingWindowTest, OffersTheProjectsStationsAndLineTypesAndTheChoicesLastMade)
{
    addStation(QStringLiteral("K0+020.00"), 20);
    addStation(QStringLiteral("K0+000.00"), 0);
    addStation(QStringLiteral("K0+040.00"), 40);
    TerravolMain &m = terravolMain();
    m.StaStartIndex = 1;
    m.StaEndIndex = 7; // beyond the list: the first entry stays
    m.PreLineIndex = 2;
    m.CurLineIndex = 3;
    m.SgxByTime = true;
    EXPECT_FALSE(
        saveSetting(QStringLiteral("ORGANIZATION"), QStringLiteral("ORGANIZATION_NAME"), QStringLiteral("某某设计院"))
            .isError());

    frmHdmDwg &window = open();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("路基施工横断面图形绘制 "));
    EXPECT_EQ(window.txtProject_Name->text(), QStringLiteral("某某公路"));
    EXPECT_EQ(window.txtTableMan->text(), QStringLiteral("某某设计院"));
    ASSERT_EQ(window.cbStaStart->count(), 3);
    EXPECT_EQ(window.cbStaStart->itemText(0), QStringLiteral("K0+000.00"));
    EXPECT_EQ(window.cbStaStart->itemText(2), QStringLiteral("K0+040.00"));
    EXPECT_EQ(window.cbStaStart->currentText(), QStringLiteral("K0+020.00"));
    EXPECT_EQ(window.cbStaEnd->currentText(), QStringLiteral("K0+000.00"));
    EXPECT_EQ(window.cbSgxOld->count(), 4);
    EXPECT_EQ(window.cbSgxOld->currentText(), kFirstStage);
    EXPECT_EQ(window.cbSgxNew->currentText(), kSecondStage);
    EXPECT_EQ(m.StaEndIndex, 7);
    EXPECT_TRUE(window.cmdHdmDwg->isEnabled());

    // Date mode again, as the last quantity window left it.
    EXPECT_TRUE(window.Option5->isChecked());
    EXPECT_EQ(window.Label1->text(), QStringLiteral("  起始时间："));
    EXPECT_EQ(window.Label3->text(), QStringLiteral("  终止时间："));
    EXPECT_TRUE(window.dtpOld->isVisible());
    EXPECT_FALSE(window.cbSgxOld->isVisible());
    EXPECT_EQ(window.dtpNew->date(), QDate::currentDate());
    window.Option4->click();
    EXPECT_FALSE(m.SgxByTime);
    EXPECT_EQ(window.Label1->text(), QStringLiteral("前期施工线："));
    EXPECT_TRUE(window.cbSgxNew->isVisible());
    EXPECT_FALSE(window.dtpNew->isVisible());

    window.cbStaEnd->setCurrentIndex(2);
    EXPECT_EQ(m.StaEndIndex, 2);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The pickers read as the sheets' print date does, in the program locale's short form, whatever the machine's
// locale.
TEST_P(SectionDrawingWindowTest, DatePickersShowTheProgramLocalesShortDateForm)
{
    const QLocale machine;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    frmHdmDwg &window = open();
    window.Option5->click();
    window.dtpOld->setDate(QDate(2026, 12, 17));
    window.dtpNew->setDate(QDate(2027, 1, 5));
    const QStringList shown{window.dtpOld->text(), window.dtpNew->text()};
    QLocale::setDefault(machine);
    EXPECT_EQ(shown, (QStringList{"2026/12/17", "2027/1/5"}));
}

TEST_P(SectionDrawingWindowTest, WithoutTheProjectOrItsStationsNothingCanBeDrawn)
{
    EXPECT_FALSE(saveCurrentProjectSetting(project + 1, 1).isError());
    addStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = open();
    EXPECT_TRUE(window.txtProject_Name->text().isEmpty());
    EXPECT_FALSE(window.cmdHdmDwg->isEnabled());
    EXPECT_EQ(window.cbStaStart->count(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(SectionDrawingWindowTest, AProjectDatabaseThatCannotBeReadSendsTheUserToTheDatabaseSettings)
{
    addStation(QStringLiteral("K0+000.00"), 0);
    ASSERT_TRUE(db.exec("ALTER TABLE DBSTATION RENAME TO DBSTATION_ELSEWHERE"));
    frmHdmDwg &window = open();
    EXPECT_EQ(messages.texts(), QStringList{"数据库错误，请检查"});
    ASSERT_TRUE(frmDatabase::isLoaded());
    EXPECT_TRUE(frmDatabase::instance().isVisible());
    EXPECT_EQ(window.cbStaStart->count(), 0);
    EXPECT_FALSE(window.cmdHdmDwg->isEnabled());
}

TEST_P(SectionDrawingWindowTest, SheetPresetsWriteTheBoxesAndTheBoxesTakeDigitsOnly)
{
    frmHdmDwg &window = open();
    const auto boxes = [&] {
        return QStringList{window.txtLenth->text(), window.txtHigh->text(),  window.txtLeft->text(),
                           window.txtUp->text(),    window.txtRight->text(), window.txtDown->text()};
    };
    const QStringList a4 = boxes();
    EXPECT_EQ(a4, (QStringList{"297", "210", "20", "10", "20", "10"}));
    window.Option1->click();
    EXPECT_EQ(boxes(), (QStringList{"420", "297", "25", "10", "10", "10"}));
    window.Option3->click();
    EXPECT_EQ(boxes(), (QStringList{"420", "297", "25", "10", "10", "10"}));
    window.Option2->click();
    EXPECT_EQ(boxes(), a4);

    window.txtScale->clear();
    QTest::keyClicks(window.txtScale, QStringLiteral("1.5-0"));
    QTest::keyClick(window.txtScale, Qt::Key_Backspace);
    EXPECT_EQ(window.txtScale->text(), QStringLiteral("15"));
    // Six digits at most, so that every coordinate of a drawing stays a finite number.
    QTest::keyClicks(window.txtScale, QString(400, QLatin1Char('9')));
    EXPECT_EQ(window.txtScale->text(), QStringLiteral("159999"));
}

TEST_P(SectionDrawingWindowTest, OneSectionPerSheetPlacesEachStationOnItsOwnSheetWithItsTable)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    addWorkedStation(QStringLiteral("K0+020.00"), 20);
    frmHdmDwg &window = openOnTheStages();
    window.txtTableMan->setText(QStringLiteral("张工"));
    window.dtpNew->setDate(QDate(2024, 5, 1));

    window.cmdHdmDwg->click();

    EXPECT_EQ(sheetBorders(), (std::vector{sheetBorder(0), sheetBorder(74)}));
    const auto design = polylines(kColorRed);
    ASSERT_EQ(design.size(), 2u);
    expectNear(design[0], placed(kDesignLine, {kSingleX, kSingleY, 0}));
    expectNear(design[1], placed(kDesignLine, {74 + kSingleX, kSingleY, 0}));
    const auto current = polylines(kColorMagenta);
    ASSERT_EQ(current.size(), 2u);
    expectNear(current[1], placed(kSecondStageLine, {74 + kSingleX, kSingleY, 0}));

    const QStringList drawn = texts();
    for (const QString &text :
         {QStringLiteral("桩号:K0+000.00"), QStringLiteral("桩号:K0+020.00"), QStringLiteral("某某公路 K0+020.00"),
          QStringLiteral("打印时间: 2024/5/1"), // as a Chinese system writes it, whatever the machine's locale
          QStringLiteral("张工"), QStringLiteral("绘图比例: 1:250"), QStringLiteral("本期标高"),
          QStringLiteral("100.90"), QStringLiteral("-12.00")})
        EXPECT_TRUE(drawn.contains(text)) << text.toStdString();
    EXPECT_EQ(drawn.filter(QStringLiteral("填=")).size(), 2);
    // The drawing carries the sheet's paper for whatever prints it.
    EXPECT_EQ(drawing().paper(), (DrawingPaper{297, 210, 250}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(SectionDrawingWindowTest, SeveralPerSheetStacksSectionsInColumnsAndOpensTheNextSheetForOneThatDoesNotFit)
{
    for (int k = 0; k < 3; ++k)
        addWorkedStation(QStringLiteral("K0+0%1.00").arg(20 * k, 2, 10, QLatin1Char('0')), 20 * k);
    frmHdmDwg &window = openOnTheStages();
    window.OptMore->click();

    window.cmdHdmDwg->click();

    EXPECT_EQ(sheetBorders(), (std::vector{sheetBorder(0), sheetBorder(74)}));
    const auto design = polylines(kColorRed);
    ASSERT_EQ(design.size(), 3u);
    expectNear(design[0], placed(kDesignLine, {35, 15, 0}));
    expectNear(design[1], placed(kDesignLine, {35, 31, 0}));
    expectNear(design[2], placed(kDesignLine, {74 + 35, 15, 0}));
    // No tables on these sheets.
    EXPECT_FALSE(texts().contains(QStringLiteral("本期标高")));
    EXPECT_TRUE(messages.texts().isEmpty());

    // A range given backwards takes no station: the run erases what was drawn and draws nothing.
    window.cbStaStart->setCurrentIndex(2);
    window.cbStaEnd->setCurrentIndex(0);
    messages.answerNext(MsgAnswer::No);
    window.cmdHdmDwg->click();
    EXPECT_TRUE(drawing().ModelSpace().entities().empty());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("断面图已修改，是否保存？")});
}

// Each station's lines are its own for the period: a station without a line up to the start is left out,
// never drawn with the lines found for the station before it; one without a line in the period compares
// against its ground line.
TEST_P(SectionDrawingWindowTest, DateModeFindsEachStationsLinesForThePeriodOrLeavesTheStationOut)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    const qint64 late = addStation(QStringLiteral("K0+020.00"), 20);
    addLine(late, kGround, QDate(2024, 7, 15), kGroundLine);
    addLine(late, kDesign, QDate(2024, 7, 15), kDesignLine);
    const qint64 idle = addStation(QStringLiteral("K0+040.00"), 40);
    addLine(idle, kDesign, QDate(2023, 12, 1), kDesignLine);
    addLine(idle, kGround, kSurveyed, kGroundLine);
    frmHdmDwg &window = openOnTheStages();
    window.Option5->click();
    // The first stage is dated on the start day, the second on the end day.
    window.dtpOld->setDate(QDate(2024, 3, 1));
    window.dtpNew->setDate(QDate(2024, 6, 30));
    // A box that closes leaves no window active until the window manager gives the activation back.
    messages.watch([](const Message &) { QApplication::setActiveWindow(nullptr); });

    window.cmdHdmDwg->click();

    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("K0+020.00地面线未建立或时间输入有误!"),
                                             QStringLiteral("K0+040.00本期没有施工!")}));
    EXPECT_EQ(messages.owners(), (QList<QWidget *>{&window, &window}));
    EXPECT_EQ(sheetBorders(), (std::vector{sheetBorder(0), sheetBorder(74)}));
    EXPECT_FALSE(texts().contains(QStringLiteral("桩号:K0+020.00")));
    const auto current = polylines(kColorMagenta);
    ASSERT_EQ(current.size(), 2u);
    expectNear(current[0], placed(kSecondStageLine, {kSingleX, kSingleY, 0}));
    expectNear(current[1], placed(kGroundLine, {74 + kSingleX, kSingleY, 0}));
    const auto previous = polylines(kColorYellow);
    ASSERT_EQ(previous.size(), 2u);
    expectNear(previous[0], placed(kFirstStageLine, {kSingleX, kSingleY, 0}));
}

// A station is drawn from its own points or not at all: a station one of whose lines has no points, that
// has no line to place it by, or that has a point without an elevation is left out with a message, and the
// stations after it keep their places.
TEST_P(SectionDrawingWindowTest, AStationIsDrawnOnlyFromItsOwnCompletePoints)
{
    const qint64 undesigned = addStation(QStringLiteral("K0+000.00"), 0);
    addLine(undesigned, kGround, kSurveyed, kGroundLine);
    addLine(undesigned, kDesign, kSurveyed, {});
    const qint64 unbuilt = addStation(QStringLiteral("K0+020.00"), 20);
    addLine(unbuilt, kGround, kSurveyed, kGroundLine);
    addLine(unbuilt, kDesign, kSurveyed, kDesignLine);
    addLine(unbuilt, kSecondStage, QDate(2024, 6, 30), {});
    const qint64 unsurveyed = addStation(QStringLiteral("K0+040.00"), 40);
    addLine(unsurveyed, kGround, kSurveyed, {});
    addStation(QStringLiteral("K0+060.00"), 60);
    const qint64 incomplete = addStation(QStringLiteral("K0+080.00"), 80);
    const qint64 ground = addLine(incomplete, kGround, kSurveyed, kGroundLine);
    addLine(incomplete, kDesign, kSurveyed, kDesignLine);
    ASSERT_TRUE(lines.addPoint({0, 9, ground, 0, 35.0, std::nullopt, 0}));
    QStringList told{QStringLiteral("桩号K0+000.00中的 设计线 没有点，未绘制该断面，请检查"),
                     QStringLiteral("桩号K0+020.00中的 二期 没有点，未绘制该断面，请检查"),
                     QStringLiteral("桩号K0+040.00中的 地面线 没有点，未绘制该断面，请检查"),
                     QStringLiteral("桩号K0+060.00的设计线和地面线都没有点，未绘制该断面，请检查"),
                     QStringLiteral("桩号K0+080.00中的 地面线 有点缺少距离或高程，未绘制该断面，请检查")};
    // A value that is no number, which an older build could store in the file.
    if (GetParam() == Engine::Desktop) {
        const qint64 unusable = addStation(QStringLiteral("K0+090.00"), 90);
        addLine(unusable, kGround, kSurveyed, kGroundLine);
        const qint64 design = addLine(unusable, kDesign, kSurveyed, kDesignLine);
        ASSERT_TRUE(lines.addPoint({0, 9, design, 0, 35.0, std::numeric_limits<double>::infinity(), 0}));
        told << QStringLiteral("桩号K0+090.00中的 设计线 有点的距离或高程不是有限数值，未绘制该断面，请检查");
    }
    addWorkedStation(QStringLiteral("K0+100.00"), 100);
    frmHdmDwg &window = openOnTheStages();

    window.cmdHdmDwg->click();

    EXPECT_EQ(messages.texts(), told);
    EXPECT_EQ(sheetBorders(), std::vector<std::vector<DrawingPoint>>{sheetBorder(0)});
    const auto design = polylines(kColorRed);
    ASSERT_EQ(design.size(), 1u);
    expectNear(design[0], placed(kDesignLine, {kSingleX, kSingleY, 0}));
    EXPECT_EQ(texts().filter(QStringLiteral("桩号:")), QStringList{QStringLiteral("桩号:K0+100.00")});
}

// A range end whose stored name breaks the naming rule has no chainage: the run is refused before the
// drawing is erased.
TEST_P(SectionDrawingWindowTest, ARangeEndThatCannotBePlacedIsRefusedBeforeTheDrawingIsTouched)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    addStation(QStringLiteral("起点"), 10);
    addWorkedStation(QStringLiteral("K0+020.00"), 20);
    frmHdmDwg &window = open();
    window.cbStaEnd->setCurrentText(QStringLiteral("K0+020.00"));
    window.cmdHdmDwg->click();
    const std::size_t drawn = drawing().ModelSpace().entities().size();
    ASSERT_GT(drawn, 0u);

    for (QComboBox *end : {window.cbStaStart, window.cbStaEnd}) {
        SCOPED_TRACE(end->objectName().toStdString());
        const QString kept = end->currentText();
        end->setCurrentText(QStringLiteral("起点"));
        messages.clear();
        window.cmdHdmDwg->click();
        ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("桩号 起点 无法换算为里程，请检查桩号名称或断链表")});
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
        EXPECT_EQ(drawing().ModelSpace().entities().size(), drawn);
        end->setCurrentText(kept);
    }
}

// A range whose rows cannot be read is told as every run of the quantities tells it, after the drawing was
// opened and erased, and nothing is drawn.
TEST_P(SectionDrawingWindowTest, ARangeThatCannotBeReadIsToldAsEveryRunTellsIt)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = openOnTheStages();
    ASSERT_TRUE(db.exec("ALTER TABLE DBHDM_POINT RENAME TO DBHDM_POINT_ELSEWHERE"));

    window.cmdHdmDwg->click();

    ASSERT_EQ(messages.texts(), QStringList{kDatabaseErrorText});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
    EXPECT_TRUE(drawing().ModelSpace().entities().empty());
}

struct RefusedBoxes
{
    const char *name;
    bool several;
    const char *box;
    const char *typed;
    const char *message;
};

class RefusedBoxesTest : public SectionDrawingWindowTest
{
};

// Boxes that cannot make a sheet of the layout are refused before anything is erased, with the focus on the
// box to mend.
TEST_P(RefusedBoxesTest, BoxesThatCannotMakeASheetAreRefusedBeforeTheDrawingIsTouched)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = openOnTheStages();
    window.cmdHdmDwg->click();
    const std::size_t drawn = drawing().ModelSpace().entities().size();

    const RefusedBoxes cases[] = {
        {"NoScale", false, "txtScale", "0", "绘图比例不正确，请检查"},
        {"NoLength", true, "txtLenth", "", "图框长度不正确，请检查"},
        {"MarginsWiderThanTheSheet", true, "txtLeft", "300", "图框内放不下断面，请检查图框大小和边距"},
        {"NoRoomForTheTable", false, "txtHigh", "30", "图框内放不下断面表，请检查图框大小和边距"},
    };
    for (const RefusedBoxes &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        window.txtScale->setText(QStringLiteral("250"));
        window.Option1->click();
        window.Option2->click();
        (c.several ? window.OptMore : window.OptSingle)->click();
        auto *box = window.findChild<QLineEdit *>(QString::fromLatin1(c.box));
        box->setText(QString::fromLatin1(c.typed));
        window.cmdHdmDwg->click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(window.focusWidget(), box);
        EXPECT_EQ(drawing().ModelSpace().entities().size(), drawn);
    }
    // The sheet too low for a table still takes several sections.
    window.Option2->click();
    window.txtHigh->setText(QStringLiteral("30"));
    window.OptMore->click();
    messages.clear();
    messages.answerNext(MsgAnswer::No);
    window.cmdHdmDwg->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("断面图已修改，是否保存？")});
    EXPECT_EQ(polylines(kColorRed).size(), 1u);
}

// A frame may lie on the sheet's edge: margins of 0 are drawn in either layout.
TEST_P(SectionDrawingWindowTest, SheetsWithoutMarginsAreLaidOutFromTheirEdges)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = openOnTheStages();
    for (QLineEdit *margin : {window.txtUp, window.txtDown, window.txtLeft, window.txtRight})
        margin->setText(QStringLiteral("0"));
    // One section per sheet: the band spans the whole sheet's width, from 8 rows above its lower edge to 2
    // rows below its upper edge. Several per sheet: the column stands on the lower edge.
    const struct
    {
        QRadioButton *layout;
        DrawingPoint centre;
    } cases[] = {{window.OptSingle, {74 * 20.0 / 50, 8 * 1.725 + (52 - 17.25) * 3 / 8, 0}},
                 {window.OptMore, {20, 3, 0}}};
    // Each layout's sheets are saved, so that the next run draws over them unasked.
    DrawingWindow::setSaveChooser([&](const QString &) { return dir.filePath(QStringLiteral("margins.dxf")); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout->objectName().toStdString());
        c.layout->click();
        window.cmdHdmDwg->click();
        ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(' ').toStdString();
        EXPECT_EQ(sheetBorders(), std::vector<std::vector<DrawingPoint>>{sheetBorder(0)});
        const auto design = polylines(kColorRed);
        ASSERT_EQ(design.size(), 1u);
        expectNear(design[0], placed(kDesignLine, c.centre));
        ASSERT_TRUE(DrawingWindow::running()->saveAsDxf());
    }
}

// What ezdxf reads from a file, with its audit's findings.
QJsonObject readBack(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral(TERRAVOL_PYTHON),
                 {QStringLiteral(TERRAVOL_TEST_SOURCE_DIR "/platform/dxf_readback.py"), path});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST_P(SectionDrawingWindowTest, TwentyStationsInEitherLayoutSaveAsADxfFileThatPassesAReadersAudit)
{
    for (int k = 0; k < 20; ++k)
        addWorkedStation(QStringLiteral("K0+%1.00").arg(20 * k, 3, 10, QLatin1Char('0')), 20 * k);
    frmHdmDwg &window = openOnTheStages();
    for (QRadioButton *layout : {window.OptSingle, window.OptMore}) {
        SCOPED_TRACE(layout->objectName().toStdString());
        layout->click();
        window.cmdHdmDwg->click();
        const QString path = dir.filePath(layout->objectName() + QStringLiteral(".dxf"));
        DrawingWindow::setSaveChooser([&](const QString &) { return path; });
        ASSERT_TRUE(DrawingWindow::running()->saveAsDxf());
        const QJsonObject dxf = readBack(path);
        EXPECT_EQ(dxf["errors"].toArray(), QJsonArray());
        EXPECT_EQ(dxf["fixes"].toArray(), QJsonArray());
        EXPECT_EQ(std::size_t(dxf["entities"].toArray().size()), drawing().ModelSpace().entities().size());
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Drawing one layout, then the other: what was drawn and not saved goes only as on closing the drawing window.
// The question stands over this window, though the drawing window is the active one after the first run.
TEST_P(SectionDrawingWindowTest, ARunAsksBeforeItDrawsOverAChangedDrawing)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    addWorkedStation(QStringLiteral("K0+020.00"), 20);
    frmHdmDwg &window = openOnTheStages();
    window.cmdHdmDwg->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    const std::vector<std::vector<DrawingPoint>> twoSheets{sheetBorder(0), sheetBorder(74)};
    ASSERT_EQ(sheetBorders(), twoSheets);
    DrawingWindow *drawingWindow = DrawingWindow::running();
    QApplication::setActiveWindow(drawingWindow);
    window.OptMore->click();

    messages.answerNext(MsgAnswer::Cancel);
    window.cmdHdmDwg->click();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("断面图已修改，是否保存？")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Question);
    EXPECT_EQ(messages.messages().first().buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(messages.owners(), QList<QWidget *>{&window});
    EXPECT_EQ(sheetBorders(), twoSheets);

    messages.answerNext(MsgAnswer::No);
    window.cmdHdmDwg->click();
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(sheetBorders(), std::vector<std::vector<DrawingPoint>>{sheetBorder(0)});

    const QString saved = dir.filePath(QStringLiteral("stacked.dxf"));
    DrawingWindow::setSaveChooser([&](const QString &) { return saved; });
    const std::size_t stacked = drawing().ModelSpace().entities().size();
    window.OptSingle->click();
    messages.answerNext(MsgAnswer::Yes);
    window.cmdHdmDwg->click();
    EXPECT_EQ(messages.texts().size(), 3);
    EXPECT_EQ(std::size_t(readBack(saved)["entities"].toArray().size()), stacked);
    EXPECT_EQ(sheetBorders(), twoSheets);

    // Saved, the drawing is drawn over unasked.
    ASSERT_TRUE(drawingWindow->saveAsDxf());
    window.cmdHdmDwg->click();
    EXPECT_EQ(messages.texts().size(), 3);
}

// A run's question goes through the messages the run was given, also where they are not the program's current
// ones (a tool's run that answers its own questions).
TEST_P(SectionDrawingWindowTest, ARunAsksThroughTheMessagesItWasGiven)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = openOnTheStages();
    window.cmdHdmDwg->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    const std::size_t drawn = drawing().ModelSpace().entities().size();

    test::ScriptedMessages own;
    own.answerNext(MsgAnswer::Cancel);
    SectionSheetChoices choices;
    choices.projectId = project;
    choices.startStation = choices.endStation = QStringLiteral("K0+000.00");
    SectionSheetRun run(db, choices, SheetLayout::OnePerSheet, WindowMessages(&window, own));
    ASSERT_TRUE(run.placeRange());
    run.draw(frmHdmDwg::attachedDrawing);

    EXPECT_EQ(own.texts(), QStringList{QStringLiteral("断面图已修改，是否保存？")});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(drawing().ModelSpace().entities().size(), drawn);
}

// Looking at the sheets in the drawing window brings this window back over it; the drawing keeps the
// activation, so that it can be zoomed.
TEST_P(SectionDrawingWindowTest, StaysInFrontOfTheDrawingWindow)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = openOnTheStages();
    window.cmdHdmDwg->click();
    QApplication::setActiveWindow(&window);
    const RaiseCounter counter(window);
    QApplication::setActiveWindow(DrawingWindow::running());
    EXPECT_EQ(counter.raises, 1);
    EXPECT_EQ(QApplication::activeWindow(), DrawingWindow::running());
}

// A window manager raises a dialog's owner with it: while the drawing's save dialog is open, whether the
// drawing window's key or this window's question opened it, the dialog is this window's, so that this window
// stays over the drawing window.
TEST_P(SectionDrawingWindowTest, TheDrawingsSaveDialogKeepsThisWindowOverTheDrawing)
{
    addWorkedStation(QStringLiteral("K0+000.00"), 0);
    frmHdmDwg &window = openOnTheStages();
    window.cmdHdmDwg->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    DrawingWindow *drawingWindow = DrawingWindow::running();
    QList<QWindow *> owners;
    // The dialog is made and may let events through before it is shown.
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            owners << dialog->windowHandle()->transientParent();
            dialog->reject();
        }
    });
    answering.start();

    QApplication::setActiveWindow(drawingWindow);
    drawingWindow->findChild<QAction *>(QStringLiteral("cmdSaveDxf"))->trigger();
    QApplication::setActiveWindow(&window);
    messages.answerNext(MsgAnswer::Yes);
    window.cmdHdmDwg->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("断面图已修改，是否保存？")});
    EXPECT_EQ(owners, (QList<QWindow *>{window.windowHandle(), window.windowHandle()}));
}

INSTANTIATE_TEST_SUITE_P(Engines, SectionDrawingWindowTest, bothEngines(), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, RefusedBoxesTest, bothEngines(), engineName);

} // namespace
} // namespace terravol::test
