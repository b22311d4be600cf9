/*
 * Fills and saves a window in which a station's trapezoid cross-section lines are described by a
 * few figures instead of typed points. Choosing a station refills the line list and runs the line
 * handler, which reads the stored points, fills the boxes and reloads the read-only grid. The Load
 * functions share m_reference: the ground line's points go in before LoadSjx works out the slopes,
 * and an earlier construction line's points go in only afterwards. A save passes the box texts to
 * the generators, whose point rows replace the stored ones in one transaction. A line lookup
 * answers a key, 0 for no stored line or -1 for no usable answer, and pointsOf turns both of the
 * latter into no points.
 */
#include "sections/frmPoint_Nv.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/LineTypeNames.h"
#include "core/NumberText.h"
#include "core/PlaneGeometry.h"
#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/messages/MessageService.h"
#include "platform/messages/WaitCursor.h"
#include "ui/ChangedMeanwhile.h"
#include "ui/CurrentProjectOpen.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/KeyFilters.h"
#include "ui/LinePreview.h"
#include "ui/ProgramLocale.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

const QString kGround = QString::fromUtf8(GroundLineName);
const QString kDesign = QString::fromUtf8(DesignLineName);
// dtpLine is written with this format and oldSgxLine_Id parses the box with it again, so both
// directions must keep using the same one.
const QString kDateFormat = lineDateFormat();
const QString kDatabaseFault = QStringLiteral("数据库错误，请检查！");
const QString kBasicDataDamaged = QStringLiteral("地面线、设计线基本数据不存在或被破坏，请重新录入！");
constexpr int kLongestTypedFigure = 8;
// Positions and heights below are given in twips, 1440 to the inch, which makes 15 to a pixel at
// 96 dpi. The divisions are whole-number ones: 1635 gives 109 pixels, 3015 gives 201 and 2445
// gives 163.
constexpr int kTwipsPerPixel = 15;

// Enter moves on to the next box (or stays), and a figure takes no more than eight typed characters; a
// figure the window fills in itself may be longer.
class FigureBoxKeys : public QObject
{
public:
    // The box is the parent as well as the watched object, so the filter is deleted with it and
    // the caller keeps no pointer.
    FigureBoxKeys(QLineEdit *box, QWidget *next, bool limited)
        : QObject(box), m_box(box), m_next(next), m_limited(limited)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_next)
                m_next->setFocus();
            // Enter is swallowed even when there is no next box, so it goes no further than the
            // figure box.
            return true;
        }
        // Backspace and control combinations carry no printable text, so they still work in a full
        // box.
        const bool types = !key->text().isEmpty() && key->text().at(0).isPrint();
        // Selected characters are not counted because the typed one replaces them. With 12345678
        // in the box a further digit is swallowed, but with three of the digits selected only five
        // count and the key passes.
        return m_limited && types && m_box->text().size() - m_box->selectedText().size() >= kLongestTypedFigure;
    }

private:
    QLineEdit *m_box;
    QWidget *m_next;
    bool m_limited;
};

// A stored figure that is no finite number (written by another program or an older build) leaves its box
// empty, as a missing one does: the grid shows the bad value, and a save asks for the figure again.
QString signedBoxText(double value)
{
    return std::isfinite(value) ? QString::fromStdString(signedText(value)) : QString();
}

QString plainBoxText(double value)
{
    return std::isfinite(value) ? QString::fromStdString(plainText(value)) : QString();
}

// The first match in row order counts when a type occurs more than once, and null means there is
// none. The pointer refers into the rows passed in, so the caller must keep them in a variable for
// as long as it uses the answer.
const HdmPointRow *firstOfType(const HdmPointRows &line, PointType type)
{
    const auto point = std::ranges::find(line, type, &HdmPointRow::pointType);
    return point == line.end() ? nullptr : &*point;
}

// A roadbed half-width as its box shows it: from the design line's shoulder, empty without one.
QString widthText(const HdmPointRows &design, PointType shoulder)
{
    const HdmPointRow *point = firstOfType(design, shoulder);
    // The sign only tells the side of the centre, so a shoulder at -3.75 and one at 3.75 both show
    // the width 3.75.
    return point ? signedBoxText(std::fabs(point->distance)) : QString();
}

QFrame *panel(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

QLineEdit *readOnlyBox(const QString &objectName, QWidget *parent)
{
    auto *box = namedControl<QLineEdit>(objectName, parent);
    box->setReadOnly(true);
    return box;
}

// A list the user picks from and never types into; its edit part may show a name that is not listed.
QComboBox *pickList(const QString &objectName, QWidget *parent)
{
    auto *list = namedControl<QComboBox>(objectName, parent);
    // The list must be editable before lineEdit() is used, since a list that is not editable has
    // no edit part and answers null.
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->lineEdit()->setReadOnly(true);
    return list;
}

} // namespace

frmPoint_Nv::frmPoint_Nv() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("梯形方式横断面点数据录入"));
    DrawingWindow::keepInFront(this);

    auto *top = new QHBoxLayout;
    top->addWidget(buildLineFrame(), 1);
    top->addWidget(buildButtonFrame());

    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), this);
    const QString format = QStringLiteral("0.0#");
    m_points.setColumns(
        {GridColumn::hide(QStringLiteral("DBHDM_POINT_ID")), GridColumn::hide(QStringLiteral("ORDER_ID")),
         GridColumn::hide(QStringLiteral("LINE_ID")), GridColumn::hide(QStringLiteral("POINT_TYPE_ID")),
         GridColumn::show(QStringLiteral("DISTANCE"), QStringLiteral("距离")).readOnly().format(format),
         GridColumn::show(QStringLiteral("ELEVATION"), QStringLiteral("高程")).readOnly().format(format),
         GridColumn::hide(QStringLiteral("DELTA")).readOnly().format(format)});
    DataGrid1->setModel(&m_points);
    DataGrid1->setHeightInWholeRows(1635 / kTwipsPerPixel);
    DataGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildBasicDataFrame());
    layout->addWidget(DataGrid1);
    // The layout holds the window at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    move(3015 / kTwipsPerPixel, 2445 / kTwipsPerPixel);

    // activated reports only the user's own choice. Refilling a list or setting its index in code
    // runs no handler, so code that changes a choice calls the handler itself.
    connect(cbStation_name, &QComboBox::activated, this, &frmPoint_Nv::cbStation_name_Click);
    connect(cbLine_name, &QComboBox::activated, this, &frmPoint_Nv::cbLine_name_Click);
    connect(PreView, &QPushButton::clicked, this, &frmPoint_Nv::PreView_Click);
    connect(Command1, &QPushButton::clicked, this, &frmPoint_Nv::Command1_Click);
    connect(Complish, &QPushButton::clicked, this, &QWidget::close);
}

QWidget *frmPoint_Nv::buildLineFrame()
{
    QFrame *frame = panel(this);
    cbProject_name = readOnlyBox(QStringLiteral("cbProject_name"), frame);
    cbStation_name = pickList(QStringLiteral("cbStation_name"), frame);
    cbLine_name = pickList(QStringLiteral("cbLine_name"), frame);
    dtpLine = readOnlyBox(QStringLiteral("dtpLine"), frame);
    auto *grid = new QGridLayout(frame);
    const std::pair<const char *, QWidget *> rows[] = {{"当前工程名", cbProject_name},
                                                       {"桩号选择", cbStation_name},
                                                       {"断面线名", cbLine_name},
                                                       {"施工日期", dtpLine}};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[row].first), frame), row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    return frame;
}

QWidget *frmPoint_Nv::buildButtonFrame()
{
    QFrame *frame = panel(this);
    PreView = namedButton(QStringLiteral("PreView"), QStringLiteral("图形预览[&V]"), frame);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("保  存[&S]"), frame);
    Complish = namedButton(QStringLiteral("Complish"), QStringLiteral("完  成[&X]"), frame);
    auto *column = new QVBoxLayout(frame);
    for (QPushButton *button : {PreView, Command1, Complish}) {
        button->setMinimumHeight(30);
        column->addWidget(button);
    }
    return frame;
}

QGroupBox *frmPoint_Nv::buildBasicDataFrame()
{
    DmxDataInput_Nv = new QGroupBox(QStringLiteral("地面线、设计线基本数据"), this);
    DmxDataInput_Nv->setObjectName(QStringLiteral("DmxDataInput_Nv"));
    QGroupBox *frame = DmxDataInput_Nv;
    txtCenStation = namedControl<QLineEdit>(QStringLiteral("txtCenStation"), frame);
    SgxCen_Nv = namedControl<QLineEdit>(QStringLiteral("SgxCen_Nv"), frame);
    LeftLjWide = namedControl<QLineEdit>(QStringLiteral("LeftLjWide"), frame);
    LeftHigh = namedControl<QLineEdit>(QStringLiteral("LeftHigh"), frame);
    RightLjWide = namedControl<QLineEdit>(QStringLiteral("RightLjWide"), frame);
    RightHigh = namedControl<QLineEdit>(QStringLiteral("RightHigh"), frame);
    Label14 = namedLabel(QStringLiteral("Label14"), QStringLiteral("上期填方高程"), frame);
    SqTf_Gc = namedControl<QLineEdit>(QStringLiteral("SqTf_Gc"), frame);
    // This box stays disabled for good: setConstructionMode only shows or hides it, and its figure
    // comes from the earlier line.
    SqTf_Gc->setEnabled(false);
    Label13 = namedLabel(QStringLiteral("Label13"), QStringLiteral("本期填方高程"), frame);
    Bq_TfGc = namedControl<QLineEdit>(QStringLiteral("Bq_TfGc"), frame);

    auto *grid = new QGridLayout(frame);
    const auto label = [frame](const char *caption) { return new QLabel(QString::fromUtf8(caption), frame); };
    grid->addWidget(label("地面高程"), 0, 0);
    grid->addWidget(txtCenStation, 0, 1);
    grid->addWidget(label("设计高程"), 0, 2, 1, 2);
    grid->addWidget(SgxCen_Nv, 0, 4);
    grid->addWidget(label("左侧路基宽度"), 1, 0);
    grid->addWidget(LeftLjWide, 1, 1);
    grid->addWidget(label("左侧填方坡度"), 1, 2);
    grid->addWidget(label("1："), 1, 3);
    grid->addWidget(LeftHigh, 1, 4);
    grid->addWidget(label("右侧路基宽度"), 2, 0);
    grid->addWidget(RightLjWide, 2, 1);
    grid->addWidget(label("右侧填方坡度"), 2, 2);
    grid->addWidget(label("1："), 2, 3);
    grid->addWidget(RightHigh, 2, 4);
    auto *rule = new QFrame(frame);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    grid->addWidget(rule, 3, 0, 1, 5);
    grid->addWidget(Label14, 4, 0);
    grid->addWidget(SqTf_Gc, 4, 1);
    grid->addWidget(Label13, 4, 2, 1, 2);
    grid->addWidget(Bq_TfGc, 4, 4);
    // The window keeps its size whichever kind of line is shown.
    for (QWidget *period : std::initializer_list<QWidget *>{Label14, SqTf_Gc, Label13, Bq_TfGc}) {
        // A hidden widget normally gives up its place in the layout. Together with the fixed size
        // constraint that would resize the window each time the period boxes come or go.
        QSizePolicy policy = period->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        period->setSizePolicy(policy);
    }

    // Each box: the characters it keeps, and where Enter takes the focus.
    const struct
    {
        QLineEdit *box;
        bool elevation;
        QWidget *next;
    } boxes[] = {
        {txtCenStation, true, SgxCen_Nv}, {SgxCen_Nv, true, LeftLjWide}, {LeftLjWide, false, RightLjWide},
        {RightLjWide, false, LeftHigh},   {LeftHigh, false, RightHigh},  {RightHigh, false, nullptr},
        {SqTf_Gc, true, nullptr},         {Bq_TfGc, true, nullptr},
    };
    // Enter leads from the ground elevation to the design elevation, the left and right widths,
    // then the left and right slopes, where it stops. The order goes by kind of figure, not along
    // the rows of the frame.
    for (const auto &b : boxes) {
        if (b.elevation)
            keepTrapezoidElevationCharacters(b.box);
        else
            keepTrapezoidCharacters(b.box);
        // SqTf_Gc is exempt from the length limit because only the window fills it.
        new FigureBoxKeys(b.box, b.next, b.box != SqTf_Gc);
        b.box->setMaximumWidth(90);
    }
    return frame;
}

// Starts on the first station, which the list selects by itself when filled, with the ground line
// named whether or not the station has one. A failed project lookup closes the window, while a
// missing project only leaves the name box empty.
void frmPoint_Nv::load()
{
    const DbResult<std::optional<ProjectRow>> project = openCurrentProject(m_db);
    if (!project) {
        close();
        return;
    }
    if (*project)
        cbProject_name->setText((*project)->name);
    fillStationList();
    QueryLineType(kGround);
    const qint64 lineId = intLineID(cbStation_name->currentText(), cbLine_name->currentText());
    // Without a usable station or line type there is nothing to draw or save, so both buttons go
    // off and the boxes stay unfilled. An answer of 0 goes on, as the names are good and only the
    // line is not stored.
    if (lineId == -1) {
        PreView->setEnabled(false);
        Command1->setEnabled(false);
        return;
    }
    const std::optional<LineRow> line = valueOrTold(LinesAndPoints(m_db).line(lineId), this, {}, kDatabaseFault);
    // Today's date stands in when no line could be read.
    dtpLine->setText((line ? line->date.date() : QDate::currentDate()).toString(kDateFormat));
    showLinePoints(lineId);
    // LoadSjx works out the slopes from the reference points, so these have to be loaded first.
    LoadDmx_PointId12345();
    LoadSjx();
    LoadDmx();
    setConstructionMode(false);
    followPoints();
    Command1->setEnabled(!cbStation_name->currentText().isEmpty() && !cbLine_name->currentText().isEmpty()
                         && !cbProject_name->text().isEmpty());
}

void frmPoint_Nv::fillStationList()
{
    cbStation_name->clear();
    for (const StationRow &station :
         valueOrTold(StationsAndBreaks(m_db).stationsOf(terravolMain().ProjectID), this, {}, kDatabaseFault))
        cbStation_name->addItem(station.name);
}

// Another copy of the program may have deleted or renamed the chosen station since the list was filled:
// rather than find no station of its name, the action says so and the window shows the stations as stored.
bool frmPoint_Nv::chosenStationGone()
{
    const ChosenStation chosen =
        checkChosenStation(m_db, terravolMain().ProjectID, cbStation_name->currentText(), this, kDatabaseFault);
    if (chosen == ChosenStation::Gone) {
        fillStationList();
        cbStation_name_Click();
    }
    return chosen != ChosenStation::Stored;
}

void frmPoint_Nv::onUnload()
{
    enableMainToolbar();
}

// Handles a new station: refills its line types, keeps the line name chosen before, and lets the
// line handler load the rest.
void frmPoint_Nv::cbStation_name_Click()
{
    // LoadSjx returns early when the design line has no left shoulder and then leaves its boxes
    // alone. Without this clearing they would go on showing the previous station's figures. The
    // ground elevation is not in the list because LoadDmx sets it in any case.
    for (QLineEdit *figure : {LeftLjWide, LeftHigh, RightHigh, SgxCen_Nv, RightLjWide})
        figure->clear();
    // currentText() answers a copy, so the name survives the clearing of the list inside
    // QueryLineType.
    QueryLineType(cbLine_name->currentText());
    cbLine_name_Click();
    // For a construction line the handler has just put the earlier line's points here. The
    // reference goes back to the ground line, and this also fills the boxes when the handler
    // skipped its loading on an answer of -1.
    m_reference = {};
    LoadDmx_PointId12345();
    LoadSjx();
    LoadDmx();
    followPoints();
    terravolMain().StationIndex = cbStation_name->currentIndex();
}

// Shows the line the list names. Its date goes into dtpLine before anything else is loaded,
// because oldSgxLine_Id reads the date back from that box to find the earlier line.
void frmPoint_Nv::cbLine_name_Click()
{
    // What the reference points held belongs to the station and line chosen before.
    m_reference = {};
    const QString lineType = cbLine_name->currentText();
    const qint64 lineId = intLineID(cbStation_name->currentText(), lineType);
    if (lineId != -1) {
        if (const std::optional<LineRow> line =
                valueOrTold(LinesAndPoints(m_db).line(lineId), this, {}, kDatabaseFault))
            dtpLine->setText(line->date.date().toString(kDateFormat));
        // A line of any type other than ground or design counts as a construction stage.
        const bool construction = lineType != kGround && lineType != kDesign;
        setConstructionMode(construction);
        LoadDmx();
        LoadDmx_PointId12345();
        // The slopes are worked out here, while m_reference still holds the ground line.
        // LoadOldSgx_PointId12345 below overwrites it, so moving that call up would measure them
        // against the earlier construction line.
        LoadSjx();
        if (construction) {
            LoadOldSgx_PointId12345();
            SqTf_Gc->setText(m_reference.y[1] ? signedBoxText(*m_reference.y[1]) : QString());
            Bq_TfGc->setText(LoadBq_Sgx_Gd());
        }
    }
    // An answer of -1 becomes 0, the value for a line that is not stored, so the grid does not go
    // on showing the previous line's points.
    showLinePoints(std::max<qint64>(lineId, 0));
    followPoints();
}

void frmPoint_Nv::QueryLineType(const QString &lineTypeName)
{
    const std::optional<StationRow> station = chosenStation();
    if (!station)
        return;
    cbLine_name->clear();
    for (const LineTypeRow &type :
         valueOrTold(LinesAndPoints(m_db).lineTypesAt(station->id), this, {}, kDatabaseFault))
        cbLine_name->addItem(type.name);
    // Only the edit text is set, so the name shows even when the station has no such line, and
    // currentIndex() may then point at another entry. The code therefore goes by currentText().
    cbLine_name->setEditText(lineTypeName);
}

// A failed lookup, already told, also gives -1 here. Callers that must tell failure from an
// unknown name use lineIdOrNone.
qint64 frmPoint_Nv::intLineID(const QString &stationName, const QString &lineTypeName)
{
    return lineIdOrNone(stationName, lineTypeName).value_or(-1);
}

std::optional<qint64> frmPoint_Nv::lineIdOrNone(const QString &stationName, const QString &lineTypeName)
{
    DatabaseFailures failures(this, kDatabaseFault);
    const DbResult<std::optional<StationRow>> station =
        StationsAndBreaks(m_db).stationNamed(terravolMain().ProjectID, stationName);
    LinesAndPoints lines(m_db);
    // Each lookup runs only if the one before found something; otherwise an empty success takes
    // its place. Failures can then be checked together below, and a skipped step is not mistaken
    // for one.
    const DbResult<std::optional<LineTypeRow>> type =
        station && *station ? lines.lineTypeNamed(lineTypeName) : DbResult<std::optional<LineTypeRow>>(std::nullopt);
    const DbResult<std::optional<LineRow>> line =
        type && *type ? lines.lineOfType((*station)->id, (*type)->id) : DbResult<std::optional<LineRow>>(std::nullopt);
    if (failures.tell(station) || failures.tell(type) || failures.tell(line))
        return std::nullopt;
    // The station is tested before the type, because a missing station leaves the type empty too
    // and would otherwise be reported as a missing line type.
    if (!*station) {
        showMessage(QStringLiteral("当前工程无桩号 ！"), MsgIcon::Exclamation);
        return -1;
    }
    if (!*type) {
        showMessage(QStringLiteral("[") + stationName + QStringLiteral("] 桩号中无断面线 ！"), MsgIcon::Exclamation);
        // An unknown line type opens the line window and disables this one, so even a plain lookup
        // through intLineID can change what the user may do next.
        showLineWindow();
        setEnabled(false);
        return -1;
    }
    return *line ? (*line)->id : 0;
}

std::optional<StationRow> frmPoint_Nv::chosenStation()
{
    return valueOrTold(StationsAndBreaks(m_db).stationNamed(terravolMain().ProjectID, cbStation_name->currentText()),
                       this, {}, kDatabaseFault);
}

// Answers 0 alike for no station, no ground line and a failed lookup; pointsOf reads that as no
// points.
qint64 frmPoint_Nv::Dmx_Id()
{
    const std::optional<StationRow> station = chosenStation();
    if (!station)
        return 0;
    const std::optional<LineRow> line =
        valueOrTold(LinesAndPoints(m_db).lineNamed(station->id, kGround), this, {}, kDatabaseFault);
    return line ? line->id : 0;
}

// Finds the line dated before the one shown, going by the date in dtpLine rather than a stored
// row, so the box must already show the chosen line's date. The ground line may be the answer, the
// design line may not. When there is none, the user is told, the line window opens and 0 comes
// back.
qint64 frmPoint_Nv::oldSgxLine_Id()
{
    const std::optional<StationRow> station = chosenStation();
    if (!station)
        return 0;
    LinesAndPoints lines(m_db);
    // The design line is no stage of the construction: a period is raised over the ground line or over the
    // period before it.
    const std::optional<LineTypeRow> design = valueOrTold(lines.lineTypeNamed(kDesign), this, {}, kDatabaseFault);
    const DbResult<std::optional<LineRow>> previous =
        lines.lineDatedBefore(station->id, QDate::fromString(dtpLine->text(), kDateFormat), design ? design->id : 0);
    if (tellDatabaseFailure(previous.error(), this, kDatabaseFault))
        return 0;
    if (!*previous) {
        showMessage(QStringLiteral("各施工线间的时间有误，请检查"), MsgIcon::Critical);
        showLineWindow();
        return 0;
    }
    return (*previous)->id;
}

HdmPointRows frmPoint_Nv::pointsOf(qint64 lineId)
{
    // Both 0 and -1 end here without a query, so callers may pass on a lookup's answer unchecked.
    if (lineId <= 0)
        return {};
    return valueOrTold(LinesAndPoints(m_db).typedPoints(lineId), this, {}, kDatabaseFault);
}

HdmPointRows frmPoint_Nv::designLinePoints()
{
    return pointsOf(intLineID(cbStation_name->currentText(), kDesign));
}

// Copies the distance and elevation of five point types into m_reference, indexed by the type's
// number.
void frmPoint_Nv::loadReferencePoints(qint64 lineId)
{
    const HdmPointRows points = pointsOf(lineId);
    for (const PointType type : {PointType::LeftOuter, PointType::LeftInner, PointType::Centre, PointType::RightInner,
                                 PointType::RightOuter}) {
        const HdmPointRow *point = firstOfType(points, type);
        if (!point)
            return;
        m_reference.x[static_cast<std::size_t>(type)] = point->distance;
        m_reference.y[static_cast<std::size_t>(type)] = point->elevation;
    }
}

void frmPoint_Nv::LoadDmx_PointId12345()
{
    loadReferencePoints(Dmx_Id());
}

void frmPoint_Nv::LoadOldSgx_PointId12345()
{
    loadReferencePoints(oldSgxLine_Id());
}

void frmPoint_Nv::LoadDmx()
{
    const std::optional<double> ground = centrePointElevation(pointsOf(Dmx_Id()));
    // The text begins with a space even when there is no ground elevation.
    txtCenStation->setText(QStringLiteral(" ") + (ground ? plainBoxText(*ground) : QString()));
    const HdmPointRows design = designLinePoints();
    LeftLjWide->setText(widthText(design, PointType::LeftInner));
    RightLjWide->setText(widthText(design, PointType::RightInner));
}

// Needs m_reference filled beforehand. Each missing design point ends the work early: without a
// left shoulder no box changes, and without a right one only the design elevation does.
void frmPoint_Nv::LoadSjx()
{
    const HdmPointRows design = designLinePoints();
    const HdmPointRow *leftShoulder = firstOfType(design, PointType::LeftInner);
    if (!leftShoulder)
        return;
    const HdmPointRow *centre = firstOfType(design, PointType::Centre);
    SgxCen_Nv->setText(centre ? signedBoxText(centre->elevation) : QString());
    const HdmPointRow *rightShoulder = firstOfType(design, PointType::RightInner);
    if (!rightShoulder)
        return;
    // The elevation is read back from the box, so the slopes agree with the figure the user sees
    // there.
    const double designElevation = leadingNumber(SgxCen_Nv->text().toStdString());
    // A reference point that was not loaded counts as 0, both here and for the outer distances
    // below.
    const double referenceCentre = m_reference.y[1].value_or(0);
    const std::optional<double> left =
        fillSlope(m_reference.x[2].value_or(0), leftShoulder->distance, designElevation, referenceCentre);
    // No left slope also means the right one is not tried, and both slope boxes keep their text.
    if (!left)
        return;
    LeftHigh->setText(plainBoxText(*left));
    const std::optional<double> right =
        fillSlope(m_reference.x[3].value_or(0), rightShoulder->distance, designElevation, referenceCentre);
    if (right)
        RightHigh->setText(plainBoxText(*right));
}

QString frmPoint_Nv::LoadBq_Sgx_Gd()
{
    const HdmPointRows line = pointsOf(intLineID(cbStation_name->currentText(), cbLine_name->currentText()));
    const HdmPointRow *centre = firstOfType(line, PointType::Centre);
    return centre ? signedBoxText(centre->elevation) : QString();
}

void frmPoint_Nv::setConstructionMode(bool construction)
{
    // The six basic figures describe the ground and design lines, so they are only shown, not
    // edited, while a construction line is chosen.
    for (QLineEdit *figure : {txtCenStation, SgxCen_Nv, LeftLjWide, LeftHigh, RightLjWide, RightHigh})
        figure->setEnabled(!construction);
    for (QWidget *period : std::initializer_list<QWidget *>{Label14, SqTf_Gc, Label13, Bq_TfGc})
        period->setVisible(construction);
}

void frmPoint_Nv::showLinePoints(qint64 lineId)
{
    tellDatabaseFailure(m_points.load(LinesAndPoints::pointGrid(lineId)), this, kDatabaseFault);
}

// Has to follow showLinePoints, as it goes by the rows now in the grid.
void frmPoint_Nv::followPoints()
{
    PreView->setEnabled(m_points.rowCount() > 0);
}

void frmPoint_Nv::Command1_Click()
{
    if (chosenStationGone())
        return;
    const QString lineType = cbLine_name->currentText();
    bool stored = false;
    // The ground and design lines are made from the same boxes, so choosing either one saves both.
    if (lineType == kGround || lineType == kDesign) {
        WaitCursor hourglass;
        stored = Record_Dmx_Sjx();
    } else {
        stored = Record_Sgx();
    }
    // A refused save leaves the boxes as typed, for the user to mend the figure the message named.
    if (stored)
        cbLine_name_Click();
}

// Runs a generator and turns a GeometryError into a message and an empty answer. Other exceptions
// pass through to the caller.
template<class Generate> auto frmPoint_Nv::generated(Generate generate) -> std::optional<decltype(generate())>
{
    try {
        return generate();
    } catch (const GeometryError &) {
        showMessage(kBasicDataDamaged, MsgIcon::Exclamation);
        return std::nullopt;
    }
}

bool frmPoint_Nv::Record_Dmx_Sjx()
{
    const std::optional<GroundAndDesignLines> lines =
        generated([this] { return terravol::Record_Dmx_Sjx(boxTexts()); });
    if (!lines)
        return false;
    if (lines->refusal) {
        showRefusal(*lines->refusal);
        return false;
    }
    const QString station = cbStation_name->currentText();
    // Negative keys return without a message here, since the lookup has already told the reason.
    const qint64 groundId = intLineID(station, kGround);
    if (groundId < 0)
        return false;
    const qint64 designId = intLineID(station, kDesign);
    if (designId < 0)
        return false;
    // The figures describe both lines: writing one without the other leaves them out of step.
    if (groundId == 0 || designId == 0) {
        showMessage(groundId == 0 ? QStringLiteral("此桩号没有地面线") : QStringLiteral("此桩号没有设计线"),
                    MsgIcon::Exclamation);
        return false;
    }
    // Warnings are shown but do not stop the save, unlike a refusal.
    for (const std::string &warning : lines->warnings)
        showMessage(QString::fromStdString(warning), MsgIcon::Exclamation);
    if (!storeLines({{groundId, lines->ground}, {designId, lines->design}}))
        return false;
    // The refilled list may lack the design type, in which case findText gives -1 and chooseLine
    // does nothing. The edit text still names the design line, and Command1_Click reloads by that.
    QueryLineType(kDesign);
    chooseLine(cbLine_name->findText(kDesign));
    return true;
}

bool frmPoint_Nv::Record_Sgx()
{
    const TrapezoidBoxTexts texts = boxTexts();
    // The boxes are checked before anything is looked up, so a bad figure is named without a
    // database read.
    if (const std::optional<InputRefusal> refused = checkSgxBoxes(texts)) {
        showRefusal(*refused);
        return false;
    }
    const QString lineType = cbLine_name->currentText();
    const qint64 chosenId = intLineID(cbStation_name->currentText(), lineType);
    if (chosenId < 0)
        return false;
    if (chosenId == 0) {
        showMessage(QStringLiteral("此桩号没有") + lineType, MsgIcon::Exclamation);
        return false;
    }
    // The earlier line may be the ground line itself, as for the first stage; the generator then
    // receives the same points twice.
    const HdmPointRows previous = pointsOf(oldSgxLine_Id());
    const HdmPointRows ground = pointsOf(Dmx_Id());
    const HdmPointRows design = designLinePoints();
    const std::optional<ConstructionLine> line =
        generated([&] { return terravol::Record_Sgx(texts, ground, design, previous); });
    if (!line)
        return false;
    if (line->refusal) {
        showRefusal(*line->refusal);
        return false;
    }
    return storeLines({{chosenId, line->points}});
}

// Replaces the points of all the given lines in one transaction. The first error skips the
// remaining lines and the commit, and it is the one told. The answer is true only after the commit
// succeeded.
bool frmPoint_Nv::storeLines(const QList<std::pair<qint64, HdmPointRows>> &lines)
{
    Transaction work(m_db);
    DbError failure = work.isActive() ? DbError{} : m_db.lastError();
    LinesAndPoints writer(m_db);
    for (const auto &[lineId, points] : lines)
        if (!failure.isError())
            failure = writer.replacePoints(lineId, points);
    if (!failure.isError() && !work.commit())
        failure = m_db.lastError();
    return !tellDatabaseFailure(failure, this, kDatabaseFault);
}

void frmPoint_Nv::showRefusal(const InputRefusal &refusal)
{
    showMessage(QString::fromStdString(refusal.message), MsgIcon::Exclamation);
    // The box is looked up before the kind of focus is known, so a refusal must carry a valid box
    // even when none is to be focused.
    QLineEdit *named = box(refusal.box);
    switch (refusal.focus) {
    case RefusalFocus::None: break;
    case RefusalFocus::Box: named->setFocus(); break;
    case RefusalFocus::BoxSelected:
        named->setFocus();
        named->selectAll();
        break;
    // Choosing the first line reloads the boxes, so figures typed before the refusal are replaced
    // by stored ones.
    case RefusalFocus::FirstLine: chooseLine(0); break;
    }
}

void frmPoint_Nv::chooseLine(int index)
{
    // The lower bound also catches the -1 that findText gives for an unlisted name.
    if (index < 0 || index >= cbLine_name->count())
        return;
    cbLine_name->setCurrentIndex(index);
    cbLine_name_Click();
}

void frmPoint_Nv::PreView_Click()
{
    if (chosenStationGone())
        return;
    const QString station = cbStation_name->currentText();
    // One box for the preview, however many of its lookups and reads fail.
    DatabaseFailures failures(this, kDatabaseFault);
    // lineIdOrNone is passed rather than intLineID, so the preview can tell a failed lookup, which
    // is empty, from a name without a line.
    const LineIdLookup lookup = [this](const QString &stationName, const QString &lineTypeName) {
        return lineIdOrNone(stationName, lineTypeName);
    };
    const std::optional<HdmxPoints> chosen = proGetHdmx(m_db, station, cbLine_name->currentText(), lookup, failures);
    // The ground line is read only once the chosen line was, and nothing is drawn unless both
    // reads succeed.
    const std::optional<HdmxPoints> ground =
        chosen ? proGetHdmx(m_db, station, kGround, lookup, failures) : std::nullopt;
    if (ground)
        previewSectionLine(station, *chosen, *ground);
}

QLineEdit *frmPoint_Nv::box(TrapezoidBox which) const
{
    // The order must match the values of TrapezoidBox, which serve as the index without a range
    // check. Value 3, for example, is the right width and not the left slope.
    const std::array<QLineEdit *, 8> boxes = {txtCenStation, SgxCen_Nv, LeftLjWide, RightLjWide,
                                              LeftHigh,      RightHigh, SqTf_Gc,    Bq_TfGc};
    return boxes[static_cast<std::size_t>(which)];
}

TrapezoidBoxTexts frmPoint_Nv::boxTexts() const
{
    TrapezoidBoxTexts texts;
    // Disabled and hidden boxes are included, so the generators receive every figure whichever
    // kind of line is shown.
    for (std::size_t i = 0; i < texts.texts.size(); ++i)
        texts.texts[i] = box(static_cast<TrapezoidBox>(i))->text().toStdString();
    return texts;
}

} // namespace terravol
