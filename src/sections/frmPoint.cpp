/*
 * Edits the cross-section points of one line at a time, chosen by station and line type. A new
 * choice first passes leaveShownLine(), which stores pending typing and derives heights, then
 * showFoundLine() and showLine(), which load the grid and record in the m_shown fields what it
 * holds. Point actions check with shownLineGone() that the line still exists, submit the open
 * edit, change the database and then bring the grid up to date. While m_busy is set, focus changes
 * caused by an action do not start another derivation. m_heightsStale marks points whose heights
 * still have to be derived.
 */
#include "sections/frmPoint.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/LineTypeNames.h"
#include "core/NumberText.h"
#include "data/ContractsAndProjects.h"
#include "data/ProjectSchema.h"
#include "data/StationsAndBreaks.h"
#include "platform/desktop/WindowPlaces.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/messages/MessageService.h"
#include "ui/ChangedMeanwhile.h"
#include "ui/CurrentProjectOpen.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseFailure.h"
#include "ui/KeyFilters.h"
#include "ui/LinePreview.h"
#include "ui/ProgramLocale.h"
#include "ui/ProgramPictures.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

// SetGrid() and shownPoints() address the grid's columns by these names, so they must match the
// columns that LinesAndPoints::pointGrid() delivers.
const QString kPointId = QStringLiteral("DBHDM_POINT_ID");
const QString kOrderId = QStringLiteral("ORDER_ID");
const QString kLineId = QStringLiteral("LINE_ID");
const QString kPointTypeId = QStringLiteral("POINT_TYPE_ID");
const QString kDistance = QStringLiteral("DISTANCE");
const QString kElevation = QStringLiteral("ELEVATION");
const QString kDelta = QStringLiteral("DELTA");
const QString kNumberFormat = QStringLiteral("0.0#");
// The date box is written in this format and read back with it in cbStation_name_Click(), so both
// directions must use the same one.
const QString kDateFormat = lineDateFormat();
// What the centre elevation box shows for a line without a centre point.
constexpr double kNoCentreElevation = -1;
// The press itself counts as the first tick, so three ticks take two intervals: 0, 400 and 800 ms.
constexpr int kHoldTick = 400;
constexpr int kHoldTicksToAsk = 3;

// The window's design size and place, in twips.
constexpr int kTwipsPerPixel = 15;
// At 15 twips to the pixel this is 376 by 306 pixels, which buildControls() enlarges where the
// layout needs more.
constexpr QSize kDesignSize(5640, 4590);
constexpr QPoint kDesignPlace(2625, 3150);

// A stored value that is no finite number is shown as such, for the user to type over.
QString plainNumber(double value)
{
    return std::isfinite(value) ? QString::fromStdString(plainText(value)) : QString::fromUtf8(UnusableNumberText);
}

std::optional<double> numberIn(const QString &text)
{
    return leadingNumberIfAny(text.toStdString());
}

// A typed number the point columns hold on both engines; none for a text that begins with no such number.
std::optional<double> pointNumberIn(const QString &text)
{
    const std::optional<double> number = numberIn(text);
    // A number can be readable and still be more than the column holds; both cases give none, so
    // callers need a single test.
    if (!number || !ProjectSchema::kLengthColumn.holds(*number))
        return std::nullopt;
    return number;
}

// A box or editor of a point measure takes what its column holds, and no less than the text it shows.
void fitPointNumberLength(QLineEdit *box, const QString &shown)
{
    // A line edit cuts a text longer than its limit. Without the second term a long stored value
    // would be shortened on display, and the shortened text would then look like a change by the
    // user.
    box->setMaxLength(std::max(ProjectSchema::kLengthColumn.textLength(), int(shown.size())));
}

void showNumber(QLineEdit *box, double value)
{
    const QString text = plainNumber(value);
    // The limit comes before the text, or setText() would cut a long value to the limit of the
    // previous one.
    fitPointNumberLength(box, text);
    box->setText(text);
}

// The grid's editors: they keep "-" to "9", hand the keys the window answers to it, and give the model the
// number their text begins with; a text that begins with none is refused and the cell keeps its value.
class PointCellDelegate : public QStyledItemDelegate
{
public:
    PointCellDelegate(QObject *keyWatcher, std::function<void()> refused, QObject *parent)
        : QStyledItemDelegate(parent), m_keyWatcher(keyWatcher), m_refused(std::move(refused))
    {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        keepPointGridCharacters(editor);
        // Keys typed during an edit go to the editor and not to the grid. This filter brings them
        // to the window, so that gridKey() answers them there too.
        editor->installEventFilter(m_keyWatcher);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The limit has to be set before the base class puts the value into the editor.
        if (auto *box = qobject_cast<QLineEdit *>(editor))
            fitPointNumberLength(box, index.data(Qt::EditRole).toString());
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *box = qobject_cast<QLineEdit *>(editor);
        if (!box) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // An untouched text is not written back. The row stays unchanged, and a stored value that
        // is no usable number can be passed through without a refusal.
        if (box->text() == model->data(index, Qt::EditRole).toString())
            return;
        // A text such as "12.5/3" stores 12.5, while a lone "-" begins with no number and is
        // refused.
        if (const std::optional<double> number = pointNumberIn(box->text()))
            model->setData(index, *number);
        else
            m_refused();
    }

private:
    QObject *m_keyWatcher;
    std::function<void()> m_refused;
};

QString missingMeasureName(PointMeasure measure)
{
    switch (measure) {
    case PointMeasure::Distance: return QStringLiteral("距离");
    case PointMeasure::Elevation: return QStringLiteral("高程");
    case PointMeasure::HeightDifference: return QStringLiteral("高差");
    }
    return {};
}

bool altAlone(const QKeyEvent *event)
{
    // Keys of the numeric keypad carry their own modifier, which is masked out so that Alt with
    // the keypad's arrows works as well. Ctrl or Shift held with Alt still makes the test fail.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

EnteredPoint enteredPoint(const PointRow &row)
{
    return {static_cast<PointType>(row.pointTypeId), row.distance, row.elevation, row.delta};
}

} // namespace

// Lines of 40 to 60 points want more rows than the design size shows: the window may be enlarged, and it
// opens again at the size and place the user left it at.
frmPoint::frmPoint()
    : OnceWindow((fixedDialogFlags() & ~Qt::MSWindowsFixedSizeDialogHint) | Qt::WindowMaximizeButtonHint)
{
    setWindowTitle(QStringLiteral("横断面点数据录入"));
    DrawingWindow::keepInFront(this);
    buildControls();
    connectControls();
    // The design place is set before keepWindowPlace(), so that it does not overwrite a place the
    // user left the window at.
    move(kDesignPlace / kTwipsPerPixel);
    keepWindowPlace(this, QStringLiteral("frmPoint"));
}

// Once the window starts to go it answers no event: its parts go first, and hiding it moves the focus.
frmPoint::~frmPoint()
{
    // The connection would otherwise last until the QObject base is destroyed, when the members
    // that gridLeft() uses are already gone.
    disconnect(m_focusWatch);
    for (QWidget *part : findChildren<QWidget *>())
        part->removeEventFilter(this);
}

void frmPoint::buildControls()
{
    auto *fields = new QFrame(this);
    fields->setFrameShape(QFrame::StyledPanel);
    cbProject_name = namedControl<QComboBox>(QStringLiteral("cbProject_name"), fields);
    // Being editable lets load() show the project's name with setEditText(), though the list has
    // no items.
    cbProject_name->setEditable(true);
    cbProject_name->lineEdit()->setReadOnly(true);
    cbStation_name = namedControl<QComboBox>(QStringLiteral("cbStation_name"), fields);
    cmdStation = namedControl<QToolButton>(QStringLiteral("cmdStation"), fields);
    cmdStation->setToolTip(QStringLiteral("进入桩号管理"));
    cmdStation->setIcon(glyphIcon(QStringLiteral("桩"), QColor(0x2e, 0x7d, 0x32)));
    cbLine_name = namedControl<QComboBox>(QStringLiteral("cbLine_name"), fields);
    cmdLineType = namedControl<QToolButton>(QStringLiteral("cmdLineType"), fields);
    cmdLineType->setToolTip(QStringLiteral("进入线号管理"));
    cmdLineType->setIcon(glyphIcon(QStringLiteral("线"), QColor(0x2e, 0x7d, 0x32)));
    dtpLine = namedControl<QLineEdit>(QStringLiteral("dtpLine"), fields);
    dtpLine->setReadOnly(true);
    txtCenStation = namedControl<QLineEdit>(QStringLiteral("txtCenStation"), fields);
    // Matches the elevation mode the window starts in. entryModeChosen() enables the box for
    // height differences.
    txtCenStation->setEnabled(false);
    fitPointNumberLength(txtCenStation, {});
    auto *fieldGrid = new QGridLayout(fields);
    const struct
    {
        const char *caption;
        QWidget *box;
        QWidget *button;
    } rows[] = {{"当前工程名", cbProject_name, nullptr},
                {"桩号选择", cbStation_name, cmdStation},
                {"断面线名", cbLine_name, cmdLineType},
                {"施工日期", dtpLine, nullptr},
                {"中桩高程", txtCenStation, nullptr}};
    for (int row = 0; row < int(std::size(rows)); ++row) {
        fieldGrid->addWidget(new QLabel(QString::fromUtf8(rows[row].caption), fields), row, 0);
        // A row without a button lets its box reach across the button column.
        fieldGrid->addWidget(rows[row].box, row, 1, 1, rows[row].button ? 1 : 2);
        if (rows[row].button)
            fieldGrid->addWidget(rows[row].button, row, 2);
    }
    fieldGrid->setColumnStretch(1, 1);

    auto *buttons = new QFrame(this);
    buttons->setFrameShape(QFrame::StyledPanel);
    cmdPreView = namedButton(QStringLiteral("cmdPreView"), QStringLiteral("图形预览 [&V]"), buttons);
    cmdAddRecord = namedButton(QStringLiteral("cmdAddRecord"), QStringLiteral("增加断面点 [&A]"), buttons);
    cmdDelRecord = namedButton(QStringLiteral("cmdDelRecord"), QStringLiteral("删除断面点 [&D]"), buttons);
    cmdDelRecord->setToolTip(QStringLiteral("按下鼠标左键两秒钟删除全部"));
    cmdQuit = namedButton(QStringLiteral("cmdQuit"), QStringLiteral("完    成 [&X]"), buttons);
    auto *buttonColumn = new QVBoxLayout(buttons);
    for (QPushButton *button : {cmdPreView, cmdAddRecord, cmdDelRecord, cmdQuit})
        buttonColumn->addWidget(button);

    DataGrid1 = new DataGrid(QStringLiteral("DataGrid1"), this);
    // A view does not own its delegate, so the grid is also given as the parent that deletes it.
    DataGrid1->setItemDelegate(new PointCellDelegate(
        this, [this] { unreadableNumber(); }, DataGrid1));
    keepPointGridCharacters(DataGrid1);
    DataGrid1->installEventFilter(this);
    DataGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    m_points.setRowCheck([this](GridRowEdit &edit) {
        // A row written at offset 0 gives the centre elevation box its elevation.
        const QVariant distance = edit.value(kDistance), elevation = edit.value(kElevation);
        // A null distance would convert to 0 as well, so the null test keeps an empty cell from
        // passing for the centre. A row with distance 0 and elevation 12.5 puts 12.5 in the box
        // before the row is stored, which is why a refused write has to restore the box.
        if (!distance.isNull() && distance.toDouble() == 0 && !elevation.isNull())
            showNumber(txtCenStation, elevation.toDouble());
        return true;
    });

    fraDataFormat = namedControl<QGroupBox>(QStringLiteral("fraDataFormat"), this);
    fraDataFormat->setTitle(QStringLiteral("断面数据格式"));
    opElevation = namedControl<QRadioButton>(QStringLiteral("opElevation"), fraDataFormat);
    opElevation->setText(QStringLiteral("平距、高程"));
    opElevation->setChecked(true);
    opDelta = namedControl<QRadioButton>(QStringLiteral("opDelta"), fraDataFormat);
    opDelta->setText(QStringLiteral("平距、高差"));
    auto *modes = new QVBoxLayout(fraDataFormat);
    modes->addWidget(opElevation);
    modes->addWidget(opDelta);
    modes->addStretch();
    // SetGrid() reads opElevation, so it can run only after the radio buttons exist.
    SetGrid();
    DataGrid1->setModel(&m_points);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kHoldTick);

    PMPoint = new QMenu(QStringLiteral("工具"), this);
    PMPoint->setObjectName(QStringLiteral("PMPoint"));
    const auto item = [this](const char *name, const char *caption) {
        QAction *action = PMPoint->addAction(QString::fromUtf8(caption));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // The keys in these captions are plain text and set no shortcut; gridKey() answers them. A
    // changed key has to be changed in both places.
    Insert = item("Insert", "插  入         [Alt+Insert]");
    Delete = item("Delete", "删  除         [Alt+Delete]");
    Previous = item("Previous", "上  调         [Alt+↑]");
    Lower = item("Lower", "下  调         [Alt+↓]");
    DelAllPoint = item("DelAllPoint", "删除所有点坐标 [Alt+End]");

    auto *layout = new QGridLayout(this);
    layout->addWidget(fields, 0, 0);
    layout->addWidget(buttons, 0, 1);
    layout->addWidget(DataGrid1, 1, 0);
    layout->addWidget(fraDataFormat, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);
    // The design size is the opening and the smallest size; the grid takes whatever the user adds.
    const QSize designSize = (kDesignSize / kTwipsPerPixel).expandedTo(layout->minimumSize());
    setMinimumSize(designSize);
    resize(designSize);
}

void frmPoint::connectControls()
{
    for (QComboBox *list : {cbStation_name, cbLine_name}) {
        refuseTyping(list);
        list->installEventFilter(this);
    }
    // activated comes only from the user's choice, not from setCurrentIndex(). Code that changes
    // an index therefore calls the handler itself, as chooseStation() and chooseLine() do, or
    // leaves the grid as it is on purpose.
    connect(cbStation_name, &QComboBox::activated, this, &frmPoint::cbStation_name_Click);
    connect(cbLine_name, &QComboBox::activated, this, &frmPoint::cbLine_name_Click);
    connect(cmdStation, &QToolButton::clicked, this, [] { showStationWindow(); });
    connect(cmdLineType, &QToolButton::clicked, this, [] { showLineWindow(); });
    connect(cmdPreView, &QPushButton::clicked, this, &frmPoint::preview);
    connect(cmdAddRecord, &QPushButton::clicked, this, [this] { appendPoint(false); });
    connect(cmdDelRecord, &QPushButton::clicked, this, &frmPoint::deletePoint);
    cmdDelRecord->installEventFilter(this);
    connect(Timer1, &QTimer::timeout, this, &frmPoint::Timer1_Timer);
    connect(cmdQuit, &QPushButton::clicked, this, &frmPoint::finish);
    connect(opElevation, &QRadioButton::clicked, this, [this] { entryModeChosen(EntryMode::Elevation); });
    connect(opDelta, &QRadioButton::clicked, this, [this] { entryModeChosen(EntryMode::HeightDifference); });
    txtCenStation->installEventFilter(this);
    // Enter past the last row appends a point in keyboard style: it keeps the focus where it is
    // and, in height-difference mode, starts at the centre elevation.
    connect(DataGrid1, &DataGrid::enterPastLastRow, this, [this] { appendPoint(true); });
    connect(DataGrid1, &QWidget::customContextMenuRequested, this, &frmPoint::popUpMenu);
    // A stored row may have one measure typed and the other still old. The mark makes
    // leaveShownLine() derive them before another line is shown.
    connect(&m_points, &GridModel::rowWritten, this, [this] { m_heightsStale = true; });
    // The row check showed a typed centre elevation, which the refusal kept from being stored.
    connect(&m_points, &GridModel::writeRefused, this, &frmPoint::showStoredCentreElevation);
    connect(&m_points, &GridModel::staleWriteRefused, this, &frmPoint::showStoredCentreElevation);
    DataGrid1->setStaleRowTeller([this](StaleRow what) { staleRowRefused(what); });
    // After the grid's own handler, which has written the pending row by then.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        // Moving between the grid and its cell editors is not leaving it. When the whole program
        // loses the focus, the new widget is null, which does count as leaving.
        if (isGridOrEditor(from) && !isGridOrEditor(to))
            gridLeft();
    });
    connect(Insert, &QAction::triggered, this, &frmPoint::insertPoint);
    connect(Delete, &QAction::triggered, this, &frmPoint::deletePoint);
    connect(Previous, &QAction::triggered, this, [this] { movePoint(-1); });
    connect(Lower, &QAction::triggered, this, [this] { movePoint(1); });
    connect(DelAllPoint, &QAction::triggered, this, &frmPoint::DelAll_HdmPoint);
}

// ---- Load and close ----

void frmPoint::load()
{
    // Set for the whole load, since filling and showing the grid can move the focus and would
    // otherwise start gridLeft().
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    const DbResult<std::optional<ProjectRow>> project = openCurrentProject(m_db);
    if (!project)
        return;
    TerravolMain &m = terravolMain();
    if (*project)
        cbProject_name->setEditText((*project)->name);
    fillStationList();
    // The first station's line, which the remembered station then replaces.
    showStationAsStored(m.CurLineTypeName);
    // Shown after the first station's line, whose date it replaces: a line the remembered station lacks is
    // made today.
    dtpLine->setText(QDate::currentDate().toString(kDateFormat));
    cmdAddRecord->setEnabled(!currentStation().isEmpty() && !currentLineType().isEmpty());
    // A remembered position that the list no longer has is ignored, and the first station shown
    // above stays.
    if (m.StationIndex >= 0 && m.StationIndex < cbStation_name->count())
        chooseStation(m.StationIndex);
    m.PointFormLoaded = true;
}

void frmPoint::onUnload()
{
    // Closing also leaves the line, so pending typing and underived heights are stored before
    // anything else is done.
    leaveShownLine();
    terravolMain().PointFormLoaded = false;
    enableMainToolbar();
}

void frmPoint::finish()
{
    close();
    showToolbarWindow();
}

// ---- Station and line selection ----

QString frmPoint::currentStation() const
{
    return cbStation_name->currentText();
}

QString frmPoint::currentLineType() const
{
    return cbLine_name->currentText();
}

void frmPoint::fillStationList()
{
    const DbResult<QList<StationRow>> stations = StationsAndBreaks(m_db).stationsOf(terravolMain().ProjectID);
    // The list is cleared only after the query succeeded, so a failure leaves the old one
    // standing. The id goes with each name because RefillStationList() finds a station again by
    // id, which survives a rename.
    if (tellDatabaseFailure(stations.error(), this))
        return;
    cbStation_name->clear();
    for (const StationRow &station : *stations)
        cbStation_name->addItem(station.name, station.id);
}

void frmPoint::chooseStation(int index)
{
    cbStation_name->setCurrentIndex(index);
    cbStation_name_Click();
}

void frmPoint::chooseLine(int index)
{
    cbLine_name->setCurrentIndex(index);
    cbLine_name_Click();
}

// Shows the chosen station with the line type that was current. If the type exists but the station
// has no line of it, the line is made here, which the other ways of showing a station avoid by
// going through showStationAsStored() or cbLine_name_Click().
void frmPoint::cbStation_name_Click()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    // Must come before the m_shown fields change, because the derivation writes to the line that
    // m_shownLineId names.
    leaveShownLine();
    // The name is copied now, since fillLineList() clears the list it comes from.
    const QString lineType = currentLineType();
    const std::optional<qint64> stationId = stationIdNamed(currentStation());
    if (!stationId)
        return;
    if (*stationId == 0) {
        cbLine_name_Click(); // which says that the project has no such station
        return;
    }
    LinesAndPoints lines(m_db);
    const DbResult<std::optional<LineTypeRow>> type = lines.lineTypeNamed(lineType);
    if (tellDatabaseFailure(type.error(), this))
        return;
    if (*type) {
        const DbResult<std::optional<LineRow>> line = lines.lineOfType(*stationId, (*type)->id);
        if (tellDatabaseFailure(line.error(), this))
            return;
        if (*line) {
            dtpLine->setText((*line)->date.toString(kDateFormat));
        } else {
            // A station reached with a line type gets that line; a failed insert is told and shows what is
            // stored.
            const QDate date = QDate::fromString(dtpLine->text(), kDateFormat);
            const DbResult<qint64> added = lines.addLineWithCentre(
                *stationId, (*type)->id, lineType, QDateTime(date.isValid() ? date : QDate::currentDate(), QTime()));
            tellDatabaseFailure(added.error(), this);
        }
    }
    // The result has three states. Comparing with false picks the case where the list was filled
    // without the wanted type; a failed query gives none, which is not equal to false, and chooses
    // nothing.
    if (fillLineList(*stationId, lineType) == false && cbLine_name->count() > 0)
        cbLine_name->setCurrentIndex(0);
    showFoundLine(findLineAt(*stationId, currentLineType()));
    // Reached only when the station was found and the queries for its line went through; the early
    // returns keep the old position.
    terravolMain().StationIndex = cbStation_name->currentIndex();
}

void frmPoint::cbLine_name_Click()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    leaveShownLine();
    showFoundLine(findLine(currentStation(), currentLineType()));
}

void frmPoint::showFoundLine(const std::optional<FoundLine> &line)
{
    if (line && line->row)
        dtpLine->setText(line->row->date.toString(kDateFormat));
    m_shownStation = currentStation();
    m_shownLineType = currentLineType();
    m_shownStationId = line ? line->stationId : 0;
    showLine(line ? line->id : 0);
}

// Gives none when the query failed, which has then been told, and 0 when the project has no
// station of that name. Callers must tell the two apart: the first ends the action, the second is
// an answer.
std::optional<qint64> frmPoint::stationIdNamed(const QString &name)
{
    const DbResult<std::optional<StationRow>> station =
        StationsAndBreaks(m_db).stationNamed(terravolMain().ProjectID, name);
    if (tellDatabaseFailure(station.error(), this))
        return std::nullopt;
    return *station ? (*station)->id : 0;
}

// Adds the message about a missing station to the search, so a caller that knows the id uses
// findLineAt() and stays silent.
std::optional<frmPoint::FoundLine> frmPoint::findLine(const QString &stationName, const QString &lineName)
{
    const std::optional<qint64> stationId = stationIdNamed(stationName);
    if (!stationId)
        return std::nullopt;
    if (*stationId == 0) {
        showMessage(QStringLiteral("当前工程无桩号 ！"), MsgIcon::Exclamation);
        return FoundLine{-1, 0, std::nullopt};
    }
    return findLineAt(*stationId, lineName);
}

// The id in the result says how far the search came: -1 when there is no such line type, 0 when
// the type exists but the station has no line of it, otherwise the line's own id. None means a
// failed query. Callers therefore test for an id above 0 before they write.
std::optional<frmPoint::FoundLine> frmPoint::findLineAt(qint64 stationId, const QString &lineName)
{
    LinesAndPoints lines(m_db);
    const DbResult<std::optional<LineTypeRow>> type = lines.lineTypeNamed(lineName);
    if (tellDatabaseFailure(type.error(), this))
        return std::nullopt;
    if (!*type)
        return FoundLine{-1, stationId, std::nullopt};
    const DbResult<std::optional<LineRow>> line = lines.lineOfType(stationId, (*type)->id);
    if (tellDatabaseFailure(line.error(), this))
        return std::nullopt;
    return FoundLine{*line ? (*line)->id : 0, stationId, *line};
}

std::optional<qint64> frmPoint::intLineID(const QString &StationName, const QString &LineName)
{
    const std::optional<FoundLine> line = findLine(StationName, LineName);
    return line ? std::optional<qint64>(line->id) : std::nullopt;
}

// Gives none for a failed query, with the old list left standing, otherwise whether the name is in
// the new list. When it is not, the index is -1, and the caller has to choose a line.
std::optional<bool> frmPoint::fillLineList(qint64 stationId, const QString &LineName)
{
    const DbResult<QList<LineTypeRow>> types = LinesAndPoints(m_db).lineTypesAt(stationId);
    if (tellDatabaseFailure(types.error(), this))
        return std::nullopt;
    cbLine_name->clear();
    for (const LineTypeRow &type : *types)
        cbLine_name->addItem(type.name);
    const int chosen = cbLine_name->findText(LineName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cbLine_name->setCurrentIndex(chosen);
    return chosen >= 0;
}

// Reads the line list again and selects the given name. The grid is loaded again only if the
// selection differs from the shown line, so a refresh that changes nothing keeps the user's place.
// If the name has gone, the first line is shown instead.
void frmPoint::QueryLineType(const QString &LineName)
{
    const DatabaseFailures action(this);
    const std::optional<qint64> stationId = stationIdNamed(currentStation());
    if (!stationId || *stationId == 0)
        return;
    const std::optional<bool> found = fillLineList(*stationId, LineName);
    if (!found)
        return;
    if (!*found && cbLine_name->count() > 0)
        chooseLine(0);
    else if (*found && !listsNameShownLine())
        cbLine_name_Click();
}

void frmPoint::RefillStationList()
{
    const DatabaseFailures action(this);
    fillStationList();
    // The search goes by id, so a renamed station is found under its new name. When it is found
    // only the index moves, and the grid with its typing stays.
    const int shown = cbStation_name->findData(m_shownStationId);
    if (shown >= 0)
        cbStation_name->setCurrentIndex(shown);
    else
        showStationAsStored(currentLineType());
}

// The current station's line of that type, else its first line, as stored: unlike a station choice this makes
// no line.
void frmPoint::showStationAsStored(const QString &lineType)
{
    const std::optional<qint64> stationId = stationIdNamed(currentStation());
    // For a station that does not exist the old line names are removed, and the call below then
    // tells the user about it.
    if (stationId && *stationId == 0)
        cbLine_name->clear();
    else if (stationId && fillLineList(*stationId, lineType) == false && cbLine_name->count() > 0)
        cbLine_name->setCurrentIndex(0);
    cbLine_name_Click();
}

// Another copy of the program may have deleted the shown station or line since the window showed it: rather
// than act on what is gone (or find no station of its name), the action says so and the window shows what is
// stored. What was typed into the gone line's grid has nowhere to go.
bool frmPoint::shownLineGone()
{
    // Without a shown station nothing can have gone; the calling action goes on to its own checks.
    if (m_shownStationId <= 0)
        return false;
    const DbResult<std::optional<StationRow>> station = StationsAndBreaks(m_db).station(m_shownStationId);
    // True means that the caller must stop. That holds for a failed query too, since the action
    // could not be carried out reliably.
    if (tellDatabaseFailure(station.error(), this))
        return true;
    if (*station && (*station)->name != m_shownStation) {
        // The lists would look the station up by a name it no longer has.
        showMessage(kStationRenamedText.arg((*station)->name), MsgIcon::Exclamation);
        // The refill finds the station by its id and selects the new name; only then can the line
        // be looked up by names again and the m_shown fields follow.
        RefillStationList();
        showStationAsStored(m_shownLineType);
        return true;
    }
    // The station is there and no line is shown, so there is no line to miss.
    if (*station && m_shownLineId <= 0)
        return false;
    if (*station) {
        const DbResult<std::optional<LineRow>> line = LinesAndPoints(m_db).line(m_shownLineId);
        if (tellDatabaseFailure(line.error(), this))
            return true;
        if (*line)
            return false;
    }
    showMessage(*station ? kLineGoneText : kStationGoneText, MsgIcon::Exclamation);
    // Empties the grid and clears m_heightsStale first. The calls below pass through
    // leaveShownLine(), which would otherwise try to store typing and heights for a line that is
    // gone.
    showLine(0);
    if (*station)
        showStationAsStored(currentLineType());
    else
        RefillStationList();
    return true;
}

// A point another copy deleted may have gone with the shown station or line: the window then says that instead,
// and shows what is stored.
void frmPoint::staleRowRefused(StaleRow what)
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    // If the whole line or station went, shownLineGone() has already said so, and a second message
    // about the single row is left out.
    if (what == StaleRow::Deleted && shownLineGone())
        return;
    WindowMessages(this).show({staleRowText(what), MsgIcon::Exclamation});
}

bool frmPoint::listsNameShownLine() const
{
    return m_shownStation == currentStation() && m_shownLineType == currentLineType();
}

void frmPoint::showLine(qint64 lineId)
{
    tellDatabaseFailure(m_points.load(LinesAndPoints::pointGrid(lineId)), this);
    m_shownLineId = lineId;
    // The points come fresh from the database, so an old mark from the previous line must not
    // cause a derivation here.
    m_heightsStale = false;
    const std::optional<double> centre = showStoredCentreElevation();
    // Height differences are typed against the elevations as stored, which another window may have
    // written without their differences.
    if (entryMode() == EntryMode::HeightDifference && m_points.rowCount() > 0)
        deriveShownLine([&](std::vector<EnteredPoint> &points) {
            return deriveForMode(points, EntryMode::HeightDifference, centre.value_or(kNoCentreElevation));
        });
    SetGrid();
    DataGrid1->goToRow(0);
    followPointCount();
}

// Has to be called wherever the number of points may have changed, since the grid does not switch
// these buttons by itself.
void frmPoint::followPointCount()
{
    const bool hasPoints = m_points.rowCount() > 0;
    cmdPreView->setEnabled(hasPoints);
    cmdDelRecord->setEnabled(hasPoints);
}

// Both measures stay in the model and one is merely hidden, so shownPoints() can read elevation
// and height difference in either mode.
void frmPoint::SetGrid()
{
    const bool elevations = opElevation->isChecked();
    const auto number = [](const QString &name, const QString &caption, bool shown) {
        return (shown ? GridColumn::show(name, caption) : GridColumn::hide(name)).format(kNumberFormat);
    };
    m_points.setColumns({GridColumn::hide(kPointId), GridColumn::hide(kOrderId), GridColumn::hide(kLineId),
                         GridColumn::hide(kPointTypeId), number(kDistance, QStringLiteral("距离"), true),
                         number(kElevation, QStringLiteral("高程"), elevations),
                         number(kDelta, QStringLiteral("高差"), !elevations)});
}

std::optional<double> frmPoint::GetCenStaElavation() const
{
    // All three conditions count: a centre point at another distance or without an elevation is
    // passed over. An empty distance is not equal to 0.0, so it does not match either.
    for (const PointRow &point : shownPoints())
        if (point.pointTypeId == int(PointType::Centre) && point.distance == 0.0 && point.elevation)
            return point.elevation;
    return std::nullopt;
}

// The box gets the mark -1 for a line without a centre point, while the caller gets an empty
// result and need not know the mark.
std::optional<double> frmPoint::showStoredCentreElevation()
{
    const std::optional<double> centre = GetCenStaElavation();
    showNumber(txtCenStation, centre.value_or(kNoCentreElevation));
    return centre;
}

// ---- The grid's points ----

QList<PointRow> frmPoint::shownPoints() const
{
    QList<PointRow> points;
    for (int row = 0; row < m_points.rowCount(); ++row)
        points.append({m_points.key(row), m_points.value(row, kOrderId).toInt(),
                       m_points.value(row, kLineId).toLongLong(), m_points.value(row, kPointTypeId).toInt(),
                       optionalNumber(m_points.value(row, kDistance)), optionalNumber(m_points.value(row, kElevation)),
                       optionalNumber(m_points.value(row, kDelta))});
    return points;
}

// Shows the stored points again with the point at that row current, in the column that was current.
void frmPoint::showPointsAgain(int row)
{
    // The column is read before the reload, which can clear the current cell.
    const int column = DataGrid1->currentIndex().column();
    tellDatabaseFailure(m_points.reload(), this);
    SetGrid();
    // Callers may pass a row just outside the grid. Deleting row 0 asks for row -1 and gets row 0;
    // an empty grid also ends at 0, because the upper limit never falls below it.
    row = std::clamp(row, 0, std::max(m_points.rowCount() - 1, 0));
    if (column >= 0 && !DataGrid1->isColumnHidden(column) && m_points.rowCount() > 0)
        DataGrid1->setCurrentIndex(m_points.index(row, column));
    else
        DataGrid1->goToRow(row);
}

void frmPoint::appendPoint(bool byEnter)
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    // Comes before submitEdits(), so an open edit is not sent to a line that no longer exists.
    if (shownLineGone())
        return;
    DataGrid1->submitEdits();
    const std::optional<qint64> lineId = intLineID(currentStation(), currentLineType());
    if (!lineId || *lineId <= 0)
        return;
    // If the grid shows another line than the lists name, the named one is loaded first; otherwise
    // the order number below would come from the wrong points.
    if (*lineId != m_shownLineId)
        cbLine_name_Click();
    // Gaps in the order numbers do no harm: 1, 2 and 5 give 6 for the new point, and an empty line
    // gives 1.
    int largest = 0;
    for (const PointRow &point : shownPoints())
        largest = std::max(largest, point.orderId);
    // This is only a reminder; the point is added all the same.
    if (centreElevationMissing())
        showMessage(QStringLiteral("请先输入中桩高程！"));
    // Entered by the keyboard in height-difference mode, the point starts at the centre elevation.
    const std::optional<double> centre =
        byEnter && entryMode() == EntryMode::HeightDifference ? numberIn(txtCenStation->text()) : std::nullopt;
    // The distance starts at 1.0 and not at 0, because a point at offset 0 is taken for the centre
    // point. With 25.3 in the centre box, Enter in height-difference mode stores elevation 25.3
    // and difference 0.
    const DbResult<qint64> key = LinesAndPoints(m_db).addPoint(
        {0, largest + 1, *lineId, int(PointType::Ordinary), 1.0, centre.value_or(0), 0.0});
    if (tellDatabaseFailure(key.error(), this))
        return;
    const DbResult<int> row = m_points.appendStoredRow(*key);
    if (tellDatabaseFailure(row.error(), this))
        return;
    m_heightsStale = true;
    DataGrid1->goToRow(*row);
    // The button took the focus away from the grid; Enter left it there.
    if (!byEnter)
        DataGrid1->setFocus();
    followPointCount();
}

// The box follows the centre elevation as it is stored, so it alone tells: it holds no number, or the mark of
// a line without a centre point.
bool frmPoint::centreElevationMissing()
{
    const std::optional<double> centre = numberIn(txtCenStation->text());
    return !centre || *centre == kNoCentreElevation;
}

void frmPoint::deletePoint()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    if (shownLineGone())
        return;
    DataGrid1->submitEdits();
    if (m_points.rowCount() > 0) {
        const int row = DataGrid1->currentRowOrFirst();
        // The stored numbers close the gap, in the same transaction as the delete.
        tellDatabaseFailure(LinesAndPoints(m_db).removePointClosingGap(m_points.key(row)), this);
        // The point before the deleted one becomes current, and for the first row
        // showPointsAgain() limits -1 to 0.
        showPointsAgain(row - 1);
    }
    followPointCount();
}

void frmPoint::insertPoint()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    if (shownLineGone())
        return;
    DataGrid1->submitEdits();
    // Inserting needs a point to go before; an empty line gets its first point from appendPoint().
    if (m_points.rowCount() == 0)
        return;
    const int row = DataGrid1->currentRowOrFirst();
    // The height difference is left empty, and the mark below has it derived when the user leaves
    // the grid.
    const DbResult<qint64> key = LinesAndPoints(m_db).insertPointBefore(
        m_points.key(row), {0, 0, 0, int(PointType::Ordinary), 1.0, 0.0, std::nullopt});
    tellDatabaseFailure(key.error(), this);
    m_heightsStale = true;
    // The new point took this row and pushed the old one down, so the same row number shows the
    // new point.
    showPointsAgain(row);
}

// Exchanges the current point with its neighbour, above for -1 and below for 1. On the first row
// -1 leads to row -1, on the last row 1 leads past the end, and both are ignored. After a
// successful exchange the current row follows the moved point; after a failure it stays.
void frmPoint::movePoint(int step)
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    if (shownLineGone())
        return;
    DataGrid1->submitEdits();
    const int row = DataGrid1->currentRowOrFirst();
    const int other = row + step;
    if (m_points.rowCount() == 0 || other < 0 || other >= m_points.rowCount())
        return;
    const bool moved =
        !tellDatabaseFailure(LinesAndPoints(m_db).exchangeOrder(m_points.key(row), m_points.key(other)), this);
    showPointsAgain(moved ? other : row);
}

// Renumbers the points of the shown line and reads them again. It does not check whether the line
// still exists, so a caller has to do that first, as preview() does.
void frmPoint::UpdateOrderId()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    DataGrid1->submitEdits();
    if (m_points.rowCount() == 0)
        return;
    tellDatabaseFailure(LinesAndPoints(m_db).renumberPoints(m_shownLineId), this);
    showPointsAgain(DataGrid1->currentRowOrFirst());
}

void frmPoint::DelAll_HdmPoint()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    if (shownLineGone())
        return;
    DataGrid1->submitEdits();
    const std::optional<qint64> lineId = intLineID(currentStation(), currentLineType());
    if (showMessage(QStringLiteral("是否删除当前断面线的全部记录"), MsgIcon::Question, MsgButtons::YesNo,
                    QStringLiteral("警告"))
        != MsgAnswer::Yes)
        return;
    // An id of 0 or less stands for a missing line or line type, and none for a failed lookup. The
    // test comes after the question, so the user is asked in either case.
    if (!lineId || *lineId <= 0)
        return;
    tellDatabaseFailure(LinesAndPoints(m_db).removePointsOf(*lineId), this);
    // Loads the line again in place of removing rows one by one, which also resets the centre box
    // and the buttons.
    showLine(*lineId);
}

std::optional<HdmxPoints> frmPoint::proGetHdmx(const QString &strStaName, const QString &strLineCode)
{
    DatabaseFailures failures(this);
    // The lookup is handed over as a function, so a missing station is told by this window,
    // through intLineID().
    return terravol::proGetHdmx(
        m_db, strStaName, strLineCode,
        [this](const QString &station, const QString &line) { return intLineID(station, line); }, failures);
}

void frmPoint::preview()
{
    const DatabaseFailures action(this);
    {
        // This guard ends with the block, and UpdateOrderId() sets its own. The next one covers
        // the reading of the two lines.
        const QScopedValueRollback<bool> busy(m_busy, true);
        if (shownLineGone())
            return;
    }
    UpdateOrderId();
    const QScopedValueRollback<bool> busy(m_busy, true);
    const QString station = currentStation();
    // The ground line is read first, and the edited line only if that succeeded, so nothing is
    // drawn with one of them missing.
    const std::optional<HdmxPoints> ground = proGetHdmx(station, QString::fromUtf8(GroundLineName));
    const std::optional<HdmxPoints> edited = ground ? proGetHdmx(station, currentLineType()) : std::nullopt;
    if (edited)
        previewSectionLine(station, *edited, *ground);
}

// ---- Heights ----

EntryMode frmPoint::entryMode() const
{
    return opElevation->isChecked() ? EntryMode::Elevation : EntryMode::HeightDifference;
}

// The centre elevation box's number; a text that begins with none is said to be wrong.
std::optional<double> frmPoint::centreBoxNumber()
{
    const std::optional<double> number = pointNumberIn(txtCenStation->text());
    if (!number)
        unreadableNumber();
    return number;
}

// Derives the shown line's heights from its points as stored now (another program may have changed some
// since the grid read them) and stores what the derivation changed, in one transaction. False when nothing
// could be stored; a point the pass could not derive is named.
bool frmPoint::deriveShownLine(const std::function<HeightPass(std::vector<EnteredPoint> &)> &pass)
{
    if (m_points.rowCount() == 0)
        return true;
    // Filled inside the function below, which derivePointHeights() calls with the rows; it is read
    // only after the result has been checked for failure.
    HeightPass result;
    const DbResult<QList<PointRow>> stored =
        LinesAndPoints(m_db).derivePointHeights(m_shownLineId, [&](QList<PointRow> &rows) {
            std::vector<EnteredPoint> points;
            for (const PointRow &row : rows)
                points.push_back(enteredPoint(row));
            result = pass(points);
            // Results go back by position, so a pass must neither reorder the points nor change
            // their number. The distance is not copied back: a pass may read it, but a change to
            // it is lost.
            for (qsizetype i = 0; i < rows.size(); ++i) {
                rows[i].pointTypeId = int(points[std::size_t(i)].pointType);
                rows[i].elevation = points[std::size_t(i)].elevation;
                rows[i].delta = points[std::size_t(i)].delta;
            }
        });
    // The mark m_heightsStale stays set after a failure, so leaving the line tries again.
    if (tellDatabaseFailure(stored.error(), this))
        return false;
    m_heightsStale = false;
    if (result.centreElevation)
        showNumber(txtCenStation, *result.centreElevation);
    // The grid is read again only if the stored rows differ from what it shows, so an unchanged
    // line keeps its current cell.
    if (*stored != shownPoints())
        showPointsAgain(DataGrid1->currentRowOrFirst());
    // The pass counts points from 0 and the user from 1: point 2 is named as the third. What could
    // be derived is stored nevertheless.
    if (result.incomplete)
        showMessage(QStringLiteral("第%1点没有%2，请检查")
                        .arg(result.incomplete->point + 1)
                        .arg(missingMeasureName(result.incomplete->missing)),
                    MsgIcon::Exclamation);
    return true;
}

// Leaving the grid: the first point at offset 0 becomes the centre point, and every point gets the
// measure the mode does not type derived.
void frmPoint::gridLeft()
{
    // Reloading the grid or opening a message moves the focus out of it in the middle of an
    // action. That is not the user leaving, and the action looks after the heights itself.
    if (m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    DataGrid1->submitEdits();
    deriveShownHeights();
}

// Stores what was typed in the shown line, with its heights derived, before the window leaves it.
void frmPoint::leaveShownLine()
{
    // The edit must be submitted before the mark is tested, since storing the row is what sets it.
    DataGrid1->submitEdits();
    if (m_heightsStale)
        deriveShownHeights();
}

void frmPoint::deriveShownHeights()
{
    if (m_points.rowCount() == 0)
        return;
    // Without a readable centre elevation nothing is derived or stored, and the mark stays as it
    // was.
    if (const std::optional<double> centre = centreBoxNumber())
        deriveShownLine(
            [&](std::vector<EnteredPoint> &points) { return deriveHeights(points, entryMode(), *centre); });
}

void frmPoint::entryModeChosen(EntryMode mode)
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    DataGrid1->submitEdits();
    // Here the box is closed at once, while for height differences it opens only after the
    // derivation, so it is not open for typing while its old value is still in use.
    if (mode == EntryMode::Elevation)
        txtCenStation->setEnabled(false);
    if (m_points.rowCount() > 0) {
        const std::optional<double> centre = centreBoxNumber();
        if (centre)
            deriveShownLine([&](std::vector<EnteredPoint> &points) { return deriveForMode(points, mode, *centre); });
        // Opens the box also when its number could not be read, or the user could not correct it.
        if (mode == EntryMode::HeightDifference)
            txtCenStation->setEnabled(true);
    }
    // The columns follow the mode whatever the grid holds, so a value is never typed into the other column.
    SetGrid();
}

void frmPoint::centreElevationEntered()
{
    // A message shown by an action takes the focus out of the box, and that arrives here as
    // another entry. The guard stops it from running inside the first one.
    if (m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    const DatabaseFailures action(this);
    DataGrid1->submitEdits();
    if (m_points.rowCount() == 0)
        return;
    if (const std::optional<double> centre = centreBoxNumber())
        deriveShownLine(
            [&](std::vector<EnteredPoint> &points) { return deriveFromCentre(points, entryMode(), *centre); });
}

void frmPoint::unreadableNumber()
{
    // The message takes the focus from a cell editor, which may then hand in the same text again.
    // The flag keeps that second refusal from opening a second message.
    if (m_refusingNumber)
        return;
    const QScopedValueRollback<bool> refusing(m_refusingNumber, true);
    showMessage(QStringLiteral("输入的数值不正确，请检查"), MsgIcon::Exclamation);
}

// ---- Keys and the popup menu ----

bool frmPoint::isGridOrEditor(const QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && (widget == DataGrid1 || DataGrid1->isAncestorOf(widget));
}

// Sends the watched controls' events to the matching handlers. For the grid and the two lists the
// handler's answer decides whether the key goes on to the control. Loss of focus and the mouse
// events are only observed and still reach their control, so a short press of the delete button
// ends as an ordinary click.
bool frmPoint::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isGridOrEditor(watched))
            return gridKey(key);
        if (watched == cbStation_name || watched == cbLine_name)
            return listKey(static_cast<QComboBox *>(watched), key);
        if (watched == txtCenStation && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            centreElevationEntered();
            return true;
        }
    } else if (watched == txtCenStation && type == QEvent::FocusOut) {
        centreElevationEntered();
    } else if (watched == cmdDelRecord && type == QEvent::MouseButtonPress) {
        deleteButtonPressed();
    } else if (watched == cmdDelRecord && type == QEvent::MouseButtonRelease) {
        deleteButtonReleased();
    }
    return OnceWindow::eventFilter(watched, event);
}

// Answers the Alt keys of the popup menu and the two station keys. True swallows the key; false
// lets it reach the grid or its editor, which is what keeps typing and plain arrow keys working.
bool frmPoint::gridKey(QKeyEvent *event)
{
    if (!altAlone(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Up: movePoint(-1); return true;
    case Qt::Key_Down: movePoint(1); return true;
    case Qt::Key_Insert: insertPoint(); return true;
    case Qt::Key_Delete: deletePoint(); return true;
    case Qt::Key_End: DelAll_HdmPoint(); return true;
    case Qt::Key_PageUp: stepStation(-1); return true;
    case Qt::Key_PageDown: stepStation(1); return true;
    default: return false;
    }
}

bool frmPoint::listKey(QComboBox *list, QKeyEvent *event)
{
    if (altAlone(event) && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        const int step = event->key() == Qt::Key_PageUp ? -1 : 1;
        if (list == cbStation_name)
            stepStation(step);
        else
            stepLine(step);
        return true;
    }
    // Enter leads from a list straight to the first point, ready for typing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enterGridFromList();
        return true;
    }
    return false;
}

// Moves one station back or on, with a message at either end. Of three stations, index 2 with step
// 1 is the last and only gives the message. With nothing selected, a step forward chooses the
// first station and a step back does nothing; an empty list has index -1 and count 0, so a step
// forward counts as the end.
void frmPoint::stepStation(int step)
{
    const int index = cbStation_name->currentIndex();
    if (step < 0 && index == 0)
        showMessage(QStringLiteral("桩号己到头"), MsgIcon::Information);
    else if (step > 0 && index == cbStation_name->count() - 1)
        showMessage(QStringLiteral("桩号己到末"), MsgIcon::Information);
    else if (step > 0 || index > 0)
        chooseStation(index < 0 ? 0 : index + step);
    // When the key came from the grid, this also counts as leaving it, so gridLeft() runs for the
    // station shown by now.
    cbStation_name->setFocus();
}

void frmPoint::stepLine(int step)
{
    const int index = cbLine_name->currentIndex();
    // With nothing selected, a step forward gives 0 and a step back -1, which the range test
    // drops. The ends of the list are passed over without a message, unlike those of the stations.
    const int next = index < 0 ? (step > 0 ? 0 : -1) : index + step;
    if (next >= 0 && next < cbLine_name->count())
        chooseLine(next);
}

void frmPoint::enterGridFromList()
{
    if (m_points.rowCount() == 0)
        return;
    DataGrid1->goToRow(0);
    DataGrid1->setFocus();
    DataGrid1->edit(DataGrid1->currentIndex());
    // While a cell is edited, indexWidget() gives its editor. Selecting the text lets the first
    // key typed replace the old value.
    if (auto *editor = qobject_cast<QLineEdit *>(DataGrid1->indexWidget(DataGrid1->currentIndex())))
        editor->selectAll();
}

void frmPoint::popUpMenu(const QPoint &at)
{
    const QModelIndex current = DataGrid1->currentIndex();
    const bool hasPoint = current.isValid() && m_points.rowCount() > 0;
    // With a single point neither move is offered, because row 0 is both the first and the last.
    Previous->setEnabled(hasPoint && current.row() > 0);
    Lower->setEnabled(hasPoint && current.row() < m_points.rowCount() - 1);
    for (QAction *action : {Insert, Delete, DelAllPoint})
        action->setEnabled(hasPoint);
    // The position comes in coordinates of the grid's viewport, not of the grid with its headers,
    // so the viewport has to convert it.
    PMPoint->popup(DataGrid1->viewport()->mapToGlobal(at));
}

// ---- Hold to delete all ----

void frmPoint::deleteButtonPressed()
{
    m_deleteAllAsked = false;
    intDelAllTicks = 0;
    Timer1->start();
    // Counts the press as the first tick. The timer then adds one after 400 ms and the third after
    // 800 ms, when the question is asked.
    Timer1_Timer();
}

void frmPoint::Timer1_Timer()
{
    if (++intDelAllTicks < kHoldTicksToAsk)
        return;
    intDelAllTicks = 0;
    // The question runs its own event loop, in which a running timer would go on ticking and ask
    // again. The flag is set beforehand too, so that a release arriving later knows about the
    // question.
    Timer1->stop();
    m_deleteAllAsked = true;
    DelAll_HdmPoint();
    // The release may have gone to the question's window, which would leave the button looking
    // pressed.
    cmdDelRecord->setDown(false);
    show();
}

// A release after the question has been answered deletes nothing more.
void frmPoint::deleteButtonReleased()
{
    Timer1->stop();
    intDelAllTicks = 0;
    // The filter sees the release before the button does. A button that is no longer down sends no
    // click, so deletePoint() does not run after the question.
    if (m_deleteAllAsked)
        cmdDelRecord->setDown(false);
    m_deleteAllAsked = false;
}

} // namespace terravol
