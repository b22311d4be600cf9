#include "quantities/frmAreaCalc.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/FillCutArea.h"
#include "core/NumberText.h"
#include "core/SubAreaShares.h"
#include "data/AreaRunWriter.h"
#include "data/LinesAndPoints.h"
#include "data/LongRun.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "ui/CurrentProjectOpen.h"
#include "ui/KeyFilters.h"
#include "ui/PointerFile.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

enum Column { TypeColumn = 0, RatioColumn = 1, FillCutColumn = 2 };

const QString kWholeShare = QStringLiteral("100");
const QString kDatabaseError = QStringLiteral("数据库错误，请检查");
const QString kCurrentLineWrong = QStringLiteral("当前本期断面线数据有误，请检查！");
const QString kPreviousLineWrong = QStringLiteral("当前前期断面线数据有误，请检查！");
const QString kFailurePointerFile = QStringLiteral("Arrow_1.Cur");

// The design size, 5625 x 3690 twips.
constexpr QSize kDesignSize(375, 246);
// The desktop colour of the classic system scheme, in which the percentage editor is drawn.
const QColor kDesktopColour(0x3a, 0x6e, 0xa5);

bool answeredYes(const QString &question, MsgIcon icon = MsgIcon::None)
{
    return showMessage(question, icon, MsgButtons::YesNo) == MsgAnswer::Yes;
}

constexpr int kListWidth = 120;

} // namespace

// What a run reads of its range before the first station, and the classes it splits into.
struct frmAreaCalc::RunData
{
    explicit RunData(Database &db) : writer(db) {}

    AreaRunWriter writer; // what the stations of the batch at hand store
    QList<LineTypeRow> lineTypes;
    QList<AreaTypeRow> areaTypes;
    qint64 currentTypeId = -1;
    qint64 previousTypeId = -1;
    QList<StationRow> stations;
    QHash<QPair<qint64, qint64>, qint64> lines; // (station, line type) -> line
    QHash<qint64, LinePoints> points;           // line -> its points
    QHash<QPair<qint64, qint64>, qint64> areas; // (line, previous line) -> area record
    QHash<qint64, QList<SubAreaRow>> subAreas;  // area record -> its sub-areas
    QList<AreaTypeRatio> entries;

    qint64 lineTypeNamed(const QString &name) const
    {
        for (const LineTypeRow &type : lineTypes)
            if (type.name == name)
                return type.id;
        return -1;
    }
    qint64 lineAt(qint64 stationId, qint64 lineTypeId) const { return lines.value({stationId, lineTypeId}, -1); }
    // No points for a line that has none, and for no line (-1).
    const LinePoints &pointsOf(qint64 lineId) const
    {
        static const LinePoints none;
        const auto found = points.constFind(lineId);
        return found != points.cend() ? *found : none;
    }
};

frmAreaCalc::frmAreaCalc() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("土石方计算"));

    Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("起始桩号"), this);
    cbStaStart = listBox(QStringLiteral("cbStaStart"), kListWidth, this);
    cbStaStart->setPlaceholderText(QStringLiteral("K0+000.00"));
    Label2 = namedLabel(QStringLiteral("Label2"), QStringLiteral("结束桩号"), this);
    cbStaEnd = listBox(QStringLiteral("cbStaEnd"), kListWidth, this);
    cbStaEnd->setPlaceholderText(QStringLiteral("K0+400.00"));
    Label3 = namedLabel(QStringLiteral("Label3"), QStringLiteral("前期施工线"), this);
    cbPreLine_name = listBox(QStringLiteral("cbPreLine_name"), kListWidth, this);
    Label4 = namedLabel(QStringLiteral("Label4"), QStringLiteral("本期施工线"), this);
    cbCurLine_name = listBox(QStringLiteral("cbCurLine_name"), kListWidth, this);
    // Each list under its label, down the left side; the classes beside them.
    auto *choices = new QVBoxLayout;
    choices->setSpacing(2);
    for (const auto &[label, box] : {std::pair{Label1, cbStaStart}, std::pair{Label2, cbStaEnd},
                                     std::pair{Label3, cbPreLine_name}, std::pair{Label4, cbCurLine_name}}) {
        choices->addWidget(label);
        choices->addWidget(box);
    }
    choices->addStretch();

    lvArea_Ratio = namedControl<QTreeWidget>(QStringLiteral("lvArea_Ratio"), this);
    lvArea_Ratio->setRootIsDecorated(false);
    lvArea_Ratio->setAllColumnsShowFocus(true);
    lvArea_Ratio->setHeaderLabels(
        {QStringLiteral("土石分类"), QStringLiteral("成份含量(%)"), QStringLiteral("面积分类")});
    lvArea_Ratio->header()->setSectionsMovable(false);
    lvArea_Ratio->header()->setStretchLastSection(true);
    lvArea_Ratio->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvArea_Ratio->header()->resizeSection(TypeColumn, 66);
    lvArea_Ratio->header()->resizeSection(RatioColumn, 84);
    lvArea_Ratio->viewport()->installEventFilter(this);

    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("土石方计算 [&C]"), this);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("完     成 [&X]"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    auto *classes = new QVBoxLayout;
    classes->addWidget(lvArea_Ratio, 1);
    classes->addLayout(buttons);
    auto *middle = new QHBoxLayout;
    middle->addLayout(choices);
    middle->addLayout(classes, 1);

    CalcStatusBar = namedControl<QStatusBar>(QStringLiteral("CalcStatusBar"), this);
    CalcStatusBar->setSizeGripEnabled(false);
    StatusPanel1 = namedLabel(QStringLiteral("StatusPanel1"), QString(), CalcStatusBar);
    StatusPanel2 = namedLabel(QStringLiteral("StatusPanel2"), QString(), CalcStatusBar);
    CalcStatusBar->addWidget(StatusPanel1, 1);
    CalcStatusBar->addWidget(StatusPanel2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addLayout(middle, 1);
    layout->addWidget(CalcStatusBar);
    setFixedSize(kDesignSize);

    // The editor floats over the list, outside the layout.
    txtRatio = namedControl<QLineEdit>(QStringLiteral("txtRatio"), this);
    txtRatio->setMaxLength(3);
    txtRatio->setFrame(false);
    keepDigits(txtRatio);
    QPalette colours = txtRatio->palette();
    colours.setColor(QPalette::Base, kDesktopColour);
    colours.setColor(QPalette::Text, palette().color(QPalette::Window));
    txtRatio->setPalette(colours);
    txtRatio->installEventFilter(this);
    txtRatio->hide();

    connect(cbStaStart, &QComboBox::currentIndexChanged, this,
            [this] { stationChosen(cbStaStart, terravolMain().StaStartIndex); });
    connect(cbStaEnd, &QComboBox::currentIndexChanged, this,
            [this] { stationChosen(cbStaEnd, terravolMain().StaEndIndex); });
    connect(cbCurLine_name, &QComboBox::currentIndexChanged, this,
            [this] { lineChosen(cbCurLine_name, terravolMain().CurLineIndex); });
    connect(cbPreLine_name, &QComboBox::currentIndexChanged, this,
            [this] { lineChosen(cbPreLine_name, terravolMain().PreLineIndex); });
    connect(Command1, &QPushButton::clicked, this, &frmAreaCalc::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    applyButtonRule();
}

frmAreaCalc::~frmAreaCalc() = default;

void frmAreaCalc::load()
{
    const DbResult<QList<AreaTypeRow>> areaTypes =
        openCurrentProject(m_db, [this] { return AreasAndClasses(m_db).areaTypes(); });
    if (!areaTypes)
        return;
    for (const AreaTypeRow &type : *areaTypes) {
        auto *row = new QTreeWidgetItem(
            lvArea_Ratio, {type.name, kWholeShare,
                           type.fillCut == FillOrCut::Fill ? QStringLiteral("填面积") : QStringLiteral("挖面积")});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(TypeColumn, Qt::Unchecked);
    }

    const TerravolMain &m = terravolMain();
    const QList<StationRow> stations = StationsAndBreaks(m_db).stationsOf(m.ProjectID).valueOr({});
    {
        const QSignalBlocker quietStart(cbStaStart);
        const QSignalBlocker quietEnd(cbStaEnd);
        for (const StationRow &station : stations) {
            cbStaStart->addItem(station.name);
            cbStaEnd->addItem(station.name);
        }
        // Filling chooses nothing: the design texts show until a position is restored.
        cbStaStart->setCurrentIndex(-1);
        cbStaEnd->setCurrentIndex(-1);
    }
    if (!stations.isEmpty())
        QueryLineType();

    for (const auto &[box, position] : {std::pair{cbStaStart, m.StaStartIndex}, std::pair{cbStaEnd, m.StaEndIndex}})
        if (position >= 0 && position < box->count())
            box->setCurrentIndex(position);
    applyButtonRule();
}

void frmAreaCalc::onUnload()
{
    enableMainToolbar();
}

void frmAreaCalc::QueryLineType()
{
    const QList<LineTypeRow> types = LinesAndPoints(m_db).lineTypes().valueOr({});
    const QSignalBlocker quietCurrent(cbCurLine_name);
    const QSignalBlocker quietPrevious(cbPreLine_name);
    cbCurLine_name->clear();
    if (types.isEmpty())
        return;
    for (QComboBox *box : {cbCurLine_name, cbPreLine_name}) {
        box->clear();
        for (const LineTypeRow &type : types)
            box->addItem(type.name);
        box->setCurrentIndex(0);
    }
}

QString frmAreaCalc::comboText(const QComboBox *box)
{
    return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
}

void frmAreaCalc::applyButtonRule()
{
    bool complete = true;
    for (const QComboBox *box : {cbStaStart, cbStaEnd, cbPreLine_name, cbCurLine_name})
        complete = complete && !comboText(box).isEmpty();
    Command1->setEnabled(complete);
}

void frmAreaCalc::stationChosen(QComboBox *box, int &position)
{
    position = box->currentIndex();
    applyButtonRule();
}

void frmAreaCalc::lineChosen(QComboBox *box, int &position)
{
    position = box->currentIndex();
    applyButtonRule();
}

void frmAreaCalc::ShowTextBox()
{
    txtRatio->hide();
    if (lvArea_Ratio->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *row = lvArea_Ratio->currentItem() ? lvArea_Ratio->currentItem() : lvArea_Ratio->topLevelItem(0);
    const int rowHeight = lvArea_Ratio->visualItemRect(lvArea_Ratio->topLevelItem(0)).height();
    const QPoint cell =
        lvArea_Ratio->viewport()->mapTo(this, QPoint(lvArea_Ratio->header()->sectionViewportPosition(RatioColumn),
                                                     lvArea_Ratio->visualItemRect(row).top()));
    txtRatio->setGeometry(cell.x(), cell.y(), lvArea_Ratio->columnWidth(RatioColumn), rowHeight);
    txtRatio->raise();
    txtRatio->show();
    txtRatio->setText(row->text(RatioColumn));
    txtRatio->setFocus();
    txtRatio->setSelection(0, 3);
}

// A percentage is never left empty: an emptied editor keeps the row's percentage as it was.
void frmAreaCalc::txtRatio_LostFocus()
{
    const QString typed = txtRatio->text();
    txtRatio->clear();
    if (QTreeWidgetItem *row = lvArea_Ratio->topLevelItem(m_editedRow); row && !typed.isEmpty())
        row->setText(RatioColumn, typed);
    txtRatio->hide();
}

bool frmAreaCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvArea_Ratio->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ShowTextBox();
        m_editedRow = lvArea_Ratio->indexOfTopLevelItem(lvArea_Ratio->currentItem());
        return true;
    }
    if (watched == txtRatio) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_editedRow = lvArea_Ratio->indexOfTopLevelItem(lvArea_Ratio->currentItem());
            txtRatio_LostFocus();
            return true;
        }
        // Only a move of the focus to another control of the program commits, not a switch to another window.
        if (event->type() == QEvent::FocusOut && txtRatio->isVisible()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                txtRatio_LostFocus();
        }
    }
    return OnceWindow::eventFilter(watched, event);
}

void frmAreaCalc::mousePressEvent(QMouseEvent *event)
{
    txtRatio->hide();
    OnceWindow::mousePressEvent(event);
}

void frmAreaCalc::ShowMessage(const QString &stage, const QString &stationAndLine)
{
    StatusPanel1->setText(stage);
    StatusPanel2->setText(stationAndLine);
}

bool frmAreaCalc::QueryLineID(const QString &stationName, const QString &lineTypeName, double &chainage,
                              qint64 &lineId)
{
    lineId = -1;
    const DbResult<std::optional<StationRow>> station =
        StationsAndBreaks(m_db).stationNamed(terravolMain().ProjectID, stationName);
    if (!station) {
        showMessage(kDatabaseError, MsgIcon::Critical);
        return false;
    }
    // A station without a chainage cannot bound a range either.
    if (!*station || !(*station)->station) {
        showMessage(stationName + QStringLiteral("桩号中记录为空"));
        return false;
    }
    chainage = *(*station)->station;
    const DbResult<std::optional<LineRow>> line =
        LinesAndPoints(m_db).lineOfType((*station)->id, m_run->lineTypeNamed(lineTypeName));
    if (line && *line)
        lineId = (*line)->id;
    return true;
}

bool frmAreaCalc::SubAreaType(const QString &name, FillOrCut &fillCut, qint64 &areaTypeId)
{
    for (const AreaTypeRow &type : m_run->areaTypes) {
        if (type.name == name) {
            fillCut = type.fillCut;
            areaTypeId = type.id;
            return true;
        }
    }
    showMessage(QStringLiteral("面积类型不存在"));
    return false;
}

DbError frmAreaCalc::WAreaToDB(qint64 currentLineId, qint64 previousLineId, double &fill, double &cut, qint64 &areaId,
                               StationResult &result)
{
    fill = 0;
    cut = 0;
    // A line with a point that lacks its offset or its elevation is as wrong for the areas as one without points.
    const LinePoints &current = m_run->pointsOf(currentLineId);
    if (current.points.empty() || current.incompletePoints > 0) {
        result = StationResult::LineDataMissing;
        showMessage(kCurrentLineWrong, MsgIcon::Exclamation);
        return {};
    }
    const LinePoints &previous = m_run->pointsOf(previousLineId);
    if (previous.points.empty() || previous.incompletePoints > 0) {
        result = StationResult::LineDataMissing;
        showMessage(kPreviousLineWrong, MsgIcon::Exclamation);
        return {};
    }
    CalcFillCutArea(previous.points, current.points, cut, fill);

    AreaRunWriter &areas = m_run->writer;
    if (const auto stored = m_run->areas.constFind({currentLineId, previousLineId}); stored != m_run->areas.cend()) {
        if (!UpdateAllArea && !answeredYes(QStringLiteral("填或挖面积记录已存在,是否全部更新"))) {
            UpdateAllArea = false;
            return {};
        }
        UpdateAllArea = true;
        if (DbError e = areas.setAreas(*stored, fill, cut); e.isError())
            return e;
        areaId = *stored;
    } else {
        const DbResult<qint64> added = areas.addArea({0, currentLineId, previousLineId, cut, fill});
        if (!added)
            return added.error();
        areaId = *added;
    }
    result = StationResult::Written;
    return {};
}

DbError frmAreaCalc::MCalcSubArea(qint64 areaId, double fill, double cut)
{
    const QList<SubAreaRow> stored = m_run->subAreas.value(areaId);
    // Zeroing is done last, on the stored rows that this station does not write again: the station is one
    // transaction, so the outcome is the same as zeroing every row first.
    QSet<qint64> toZero;
    if (!stored.isEmpty()) {
        if (UpdateZero || answeredYes(QStringLiteral("分类面积已存在,是否要进行清零操作"))) {
            UpdateZero = true;
            for (const SubAreaRow &row : stored)
                toZero.insert(row.id);
        } else {
            UpdateZero = false;
        }
    }
    AreaRunWriter &areas = m_run->writer;
    for (const AreaTypeRatio &entry : m_run->entries) {
        const SubAreaValue value =
            ShareOf({entry.areaTypeId, entry.fillCut != FillOrCut::Fill, entry.percentage}, fill, cut);
        const auto row = std::find_if(stored.cbegin(), stored.cend(),
                                      [&](const SubAreaRow &r) { return r.areaTypeId == entry.areaTypeId; });
        if (row == stored.cend()) {
            if (const DbResult<qint64> added =
                    areas.addSubArea({0, areaId, entry.areaTypeId, value.ratio, value.subArea});
                !added)
                return added.error();
            continue;
        }
        if (!UpdateSubArea && !answeredYes(QStringLiteral("分类面积已存在,是否全部更新"))) {
            UpdateSubArea = false;
            break;
        }
        UpdateSubArea = true;
        if (DbError e = areas.setSubArea(row->id, value.ratio, value.subArea); e.isError())
            return e;
        toZero.remove(row->id);
    }
    for (const qint64 id : toZero)
        if (DbError e = areas.setSubArea(id, 0, 0); e.isError())
            return e;
    return {};
}

// The ticked rows in list order. A row whose class is no longer stored is left out: its share must not be
// written under another class.
QList<frmAreaCalc::AreaTypeRatio> frmAreaCalc::collectAreaTypeRatios()
{
    QList<AreaTypeRatio> entries;
    for (int i = 0; i < lvArea_Ratio->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lvArea_Ratio->topLevelItem(i);
        if (row->checkState(TypeColumn) != Qt::Checked)
            continue;
        AreaTypeRatio entry;
        entry.name = row->text(TypeColumn);
        entry.percentage = LeadingNumber(row->text(RatioColumn).toStdString());
        if (SubAreaType(entry.name, entry.fillCut, entry.areaTypeId))
            entries.append(entry);
    }
    return entries;
}

// Asked once for the whole run: No goes on with the percentages as they are at every station.
bool frmAreaCalc::percentagesAccepted(const QList<AreaTypeRatio> &entries)
{
    std::vector<ClassShare> shares;
    for (const AreaTypeRatio &entry : entries)
        shares.push_back({entry.areaTypeId, entry.fillCut != FillOrCut::Fill, entry.percentage});
    const ShareSums sums = SumShares(shares);
    if (sums.complete())
        return true;
    return !answeredYes(QStringLiteral("含量比例输入不对,是否退出重新检查")
                            + QString::fromStdString(PlainText(sums.fill)) + QLatin1Char(',')
                            + QString::fromStdString(PlainText(sums.cut)),
                        MsgIcon::Exclamation);
}

// Everything a run needs of its range, a table at a time.
bool frmAreaCalc::readRange(const StationRange &range)
{
    DbResult<QList<StationRow>> stations = StationsAndBreaks(m_db).stationsIn(range);
    // A line without points is as unusable as no line, so the lines are those the points name.
    DbResult<QHash<qint64, LinePoints>> points =
        LinesAndPoints(m_db).linePointsOfStations(range, {m_run->currentTypeId, m_run->previousTypeId});
    AreasAndClasses areas(m_db);
    const DbResult<QList<AreaRow>> areaRows = areas.areasOfStations(range);
    const DbResult<QList<SubAreaRow>> subAreaRows = areas.subAreasOfStations(range);
    if (!stations || !points || !areaRows || !subAreaRows)
        return false;
    m_run->stations = std::move(*stations);
    for (auto line = points->cbegin(); line != points->cend(); ++line)
        m_run->lines.insert({line->stationId, line->lineTypeId}, line.key());
    m_run->points = std::move(*points);
    for (const AreaRow &area : *areaRows)
        m_run->areas.insert({area.lineId, area.linePreId.value_or(-1)}, area.id);
    for (const SubAreaRow &subArea : *subAreaRows)
        m_run->subAreas[subArea.areaId].append(subArea);
    return true;
}

// The station's rows are queued for the run's batch: a failure takes back this station's only.
DbError frmAreaCalc::calcStation(const StationRow &station)
{
    AreaRunWriter::Station rows(m_run->writer, station.name);
    double fill = 0;
    double cut = 0;
    qint64 areaId = 0;
    StationResult result = StationResult::Nothing;
    if (DbError e = WAreaToDB(m_run->lineAt(station.id, m_run->currentTypeId),
                              m_run->lineAt(station.id, m_run->previousTypeId), fill, cut, areaId, result);
        e.isError())
        return e;
    if (result == StationResult::Written)
        if (DbError e = MCalcSubArea(areaId, fill, cut); e.isError())
            return e;
    rows.keep();
    return {};
}

// The run's hourglass goes when the run returns; from then on the window shows the pointer of a failed run,
// unless its file is missing.
void frmAreaCalc::failedRun()
{
    ShowMessage(QStringLiteral("工程量计算失败 "), QString());
    if (const std::optional<QCursor> pointer =
            pointerFromFile(QDir(QCoreApplication::applicationDirPath()).filePath(kFailurePointerFile))) {
        m_failurePointer = pointer;
        setCursor(*m_failurePointer);
    }
}

// A batch that cannot be begun or committed stops the run: its stations, named as a station failure is, are
// not stored; the batches before it stay.
void frmAreaCalc::storingFailed(const QString &stations)
{
    showMessage(stations + QStringLiteral(": ") + m_db.lastError().text, MsgIcon::Critical);
    failedRun();
}

void frmAreaCalc::Command1_Click()
{
    UpdateAllArea = false;
    UpdateSubArea = false;
    UpdateZero = false;
    LongRun run;
    m_run = std::make_unique<RunData>(m_db);
    const auto forgetRun = qScopeGuard([this] { m_run.reset(); });

    const DbResult<QList<LineTypeRow>> lineTypes = LinesAndPoints(m_db).lineTypes();
    const DbResult<QList<AreaTypeRow>> areaTypes = AreasAndClasses(m_db).areaTypes();
    if (!lineTypes || !areaTypes) {
        showMessage(kDatabaseError, MsgIcon::Critical);
        failedRun();
        return;
    }
    m_run->lineTypes = *lineTypes;
    m_run->areaTypes = *areaTypes;
    const QString currentLine = cbCurLine_name->currentText();
    m_run->currentTypeId = m_run->lineTypeNamed(currentLine);
    m_run->previousTypeId = m_run->lineTypeNamed(cbPreLine_name->currentText());

    // A range end that is not found bounds no range: nothing is walked.
    StationRange range{terravolMain().ProjectID, 0, 0};
    qint64 unused = -1;
    const bool startFound = QueryLineID(comboText(cbStaStart), currentLine, range.from, unused);
    const bool endFound = QueryLineID(comboText(cbStaEnd), cbPreLine_name->currentText(), range.to, unused);
    if (!startFound || !endFound)
        return;
    if (!readRange(range)) {
        showMessage(kDatabaseError, MsgIcon::Critical);
        failedRun();
        return;
    }

    if (m_failurePointer)
        setCursor(*m_failurePointer);
    ShowMessage(QStringLiteral("开始工程量计算"), QString());
    if (!m_run->stations.isEmpty()) {
        m_run->entries = collectAreaTypeRatios();
        if (!percentagesAccepted(m_run->entries)) {
            failedRun();
            return;
        }
    }
    const qsizetype count = m_run->stations.size();
    std::optional<Transaction> batch;
    qsizetype batchStart = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const StationRow &station = m_run->stations.at(i);
        if (!batch) {
            batchStart = i;
            if (!batch.emplace(m_db).isActive())
                return storingFailed(station.name);
        }
        run.item(station.name, [&] { return calcStation(station); });
        ShowMessage(QStringLiteral("当前桩号和断面线"), station.name + currentLine);
        run.setProgress(int((i + 1) * 100 / count));
        if ((i + 1) % StationsPerCommit == 0 || i + 1 == count) {
            for (const auto &refused : m_run->writer.write())
                run.item(refused.first, [&] { return refused.second; });
            const bool committed = batch->commit();
            batch.reset();
            if (!committed)
                return storingFailed(m_run->stations.at(batchStart).name + QStringLiteral(" - ") + station.name);
        }
    }
    ShowMessage(QStringLiteral("工程量计算结束"), QString());
}

} // namespace terravol
