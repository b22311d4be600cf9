/*
 * Gathers a station range, a previous and a current line type and the ticked soil classes with
 * their percentages, and hands them to AreaRun when the calculation button is clicked. The
 * constructor builds and connects the controls; load() then opens the project, fills the lists and
 * puts the station boxes back at the positions kept in TerravolMain. Changing a box writes its
 * position to TerravolMain, so lists are filled with their signals blocked. Percentages are kept
 * as text in the class list and edited through one floating line edit, which eventFilter() opens
 * and commits.
 */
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
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/NumberText.h"
#include "data/AreasAndClasses.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "quantities/AreaRun.h"
#include "ui/DatabaseFailure.h"
#include "ui/CurrentProjectOpen.h"
#include "ui/KeyFilters.h"
#include "ui/PointerFile.h"
#include "ui/ShellLinks.h"
#include "ui/StatusPanels.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

// The values follow the order of the header labels and of the texts load() gives a row; a column
// moved in one place has to move in the others.
enum Column { TypeColumn = 0, RatioColumn = 1, FillCutColumn = 2 };

// The percentage a class starts with, and the one a ticked class is calculated with when nobody
// edits it.
const QString kWholeShare = QStringLiteral("100");
const QString kFailurePointerFile = QStringLiteral("Arrow_1.Cur");

// The design size, 5625 x 3690 twips.
constexpr QSize kDesignSize(375, 246);
// The desktop colour of the classic system scheme, in which the percentage editor is drawn.
const QColor kDesktopColour(0x3a, 0x6e, 0xa5);

constexpr int kListWidth = 120;

} // namespace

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
    // Qt delivers the mouse events of an item view to its viewport, so a filter on the tree itself
    // would not see the double click.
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
    // Three characters are enough for 100, the starting percentage; ShowTextBox() selects the same
    // number.
    txtRatio->setMaxLength(3);
    txtRatio->setFrame(false);
    keepDigits(txtRatio);
    QPalette colours = txtRatio->palette();
    colours.setColor(QPalette::Base, kDesktopColour);
    colours.setColor(QPalette::Text, palette().color(QPalette::Window));
    txtRatio->setPalette(colours);
    // Lets eventFilter() see the double click and the loss of focus that commit the typed
    // percentage.
    txtRatio->installEventFilter(this);
    txtRatio->hide();

    // Each handler passes a reference to the TerravolMain field of its box. The section-drawing
    // window uses the same four fields, so a choice made in one window is found again in the
    // other's.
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

void frmAreaCalc::load()
{
    // The classes are read as part of opening the project, so m_db is open for the reads that
    // follow.
    const DbResult<QList<AreaTypeRow>> areaTypes =
        openCurrentProject(m_db, [this] { return AreasAndClasses(m_db).areaTypes(); });
    // Without the classes load() ends here, and the station and line lists stay empty too.
    if (!areaTypes)
        return;
    for (const AreaTypeRow &type : *areaTypes) {
        auto *row = new QTreeWidgetItem(
            lvArea_Ratio, {type.name, kWholeShare,
                           type.fillCut == FillOrCut::Fill ? QStringLiteral("填面积") : QStringLiteral("挖面积")});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so the unticked state has
        // to be set as well. chosenRun() passes over rows left like this.
        row->setCheckState(TypeColumn, Qt::Unchecked);
    }

    const TerravolMain &m = terravolMain();
    const DbResult<QList<StationRow>> stationRows = StationsAndBreaks(m_db).stationsOf(m.ProjectID);
    // A failed read is told and then treated as a project without stations; the classes already
    // listed stay.
    tellDatabaseFailure(stationRows.error(), this);
    const QList<StationRow> stations = stationRows.valueOr({});
    {
        // m refers to TerravolMain itself, so an index signal sent while filling would overwrite
        // the positions that are restored further down.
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

    // A position remembered from a longer list is skipped: with 12 remembered and 10 stations, the
    // box keeps its design text. A position that fits is chosen with signals on, and
    // stationChosen() writes the same value back.
    for (const auto &[box, position] : {std::pair{cbStaStart, m.StaStartIndex}, std::pair{cbStaEnd, m.StaEndIndex}})
        if (position >= 0 && position < box->count())
            box->setCurrentIndex(position);
    // The line boxes were filled with their signals blocked, so the button has not yet been told
    // of their entries.
    applyButtonRule();
}

void frmAreaCalc::onUnload()
{
    enableMainToolbar();
}

void frmAreaCalc::QueryLineType()
{
    const DbResult<QList<LineTypeRow>> typeRows = LinesAndPoints(m_db).lineTypes();
    tellDatabaseFailure(typeRows.error(), this);
    const QList<LineTypeRow> types = typeRows.valueOr({});
    const QSignalBlocker quietCurrent(cbCurLine_name);
    const QSignalBlocker quietPrevious(cbPreLine_name);
    cbCurLine_name->clear();
    if (types.isEmpty())
        return;
    for (QComboBox *box : {cbCurLine_name, cbPreLine_name}) {
        box->clear();
        for (const LineTypeRow &type : types)
            box->addItem(type.name);
        // With signals blocked, showing the first type does not count as a choice: PreLineIndex
        // and CurLineIndex keep their values, while chosenRun() reads the type now shown.
        box->setCurrentIndex(0);
    }
}

QString frmAreaCalc::comboText(const QComboBox *box)
{
    // The placeholder is not part of currentText(), so it is fetched separately. An untouched
    // start box therefore gives K0+000.00 both to the button rule and to the run.
    return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
}

void frmAreaCalc::applyButtonRule()
{
    // All four texts must be filled. Design texts count, so with no station chosen K0+000.00 and
    // K0+400.00 pass and the line boxes decide.
    bool complete = true;
    for (const QComboBox *box : {cbStaStart, cbStaEnd, cbPreLine_name, cbCurLine_name})
        complete = complete && !comboText(box).isEmpty();
    Command1->setEnabled(complete);
}

void frmAreaCalc::stationChosen(QComboBox *box, int &position)
{
    // The reference leads to a TerravolMain field, so this assignment is what load() finds the
    // next time; it is -1 when no entry is chosen.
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
    // Hiding does not commit: the focus leaves an editor that is already invisible, which
    // eventFilter() ignores.
    txtRatio->hide();
    if (lvArea_Ratio->topLevelItemCount() == 0)
        return;
    // With no current row the editor opens over the first one, which exists because an empty list
    // has returned above.
    QTreeWidgetItem *row = lvArea_Ratio->currentItem() ? lvArea_Ratio->currentItem() : lvArea_Ratio->topLevelItem(0);
    const int rowHeight = lvArea_Ratio->visualItemRect(lvArea_Ratio->topLevelItem(0)).height();
    // The editor is a child of the window, not of the list, so the cell's place in the viewport is
    // converted to window coordinates. The header position allows for the column widths, the
    // item's rectangle for scrolling.
    const QPoint cell =
        lvArea_Ratio->viewport()->mapTo(this, QPoint(lvArea_Ratio->header()->sectionViewportPosition(RatioColumn),
                                                     lvArea_Ratio->visualItemRect(row).top()));
    txtRatio->setGeometry(cell.x(), cell.y(), lvArea_Ratio->columnWidth(RatioColumn), rowHeight);
    txtRatio->raise();
    txtRatio->show();
    txtRatio->setText(row->text(RatioColumn));
    txtRatio->setFocus();
    // Selects the whole percentage, at most three characters, so that typing replaces it.
    txtRatio->setSelection(0, 3);
}

// A percentage is never left empty: an emptied editor keeps the row's percentage as it was.
void frmAreaCalc::txtRatio_LostFocus()
{
    const QString typed = txtRatio->text();
    txtRatio->clear();
    // topLevelItem() gives null for -1, the value m_editedRow has before the first edit, and then
    // nothing is written.
    if (QTreeWidgetItem *row = lvArea_Ratio->topLevelItem(m_editedRow); row && !typed.isEmpty())
        row->setText(RatioColumn, typed);
    // Comes after the row is written. If the editor still has the focus, hiding sends a FocusOut,
    // which the visibility test in eventFilter() keeps from committing again.
    txtRatio->hide();
}

bool frmAreaCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvArea_Ratio->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ShowTextBox();
        // The row is noted when editing starts, because another row may be current by the time the
        // loss of focus commits the text.
        m_editedRow = lvArea_Ratio->indexOfTopLevelItem(lvArea_Ratio->currentItem());
        // The event ends here, so the list does not act on the double click itself.
        return true;
    }
    if (watched == txtRatio) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click in the editor commits to the list's current row and closes the editor
            // without waiting for the focus to move.
            m_editedRow = lvArea_Ratio->indexOfTopLevelItem(lvArea_Ratio->currentItem());
            txtRatio_LostFocus();
            return true;
        }
        // Only a move of the focus to another control of the program commits, not a switch to another window.
        if (event->type() == QEvent::FocusOut && txtRatio->isVisible()) {
            // A popup, such as the editor's own context menu, takes the focus only for a while, so
            // it must not end the edit either.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                txtRatio_LostFocus();
        }
    }
    return OnceWindow::eventFilter(watched, event);
}

void frmAreaCalc::mousePressEvent(QMouseEvent *event)
{
    // A press on the window's own surface abandons the edit: the typed text is not written and the
    // row keeps its percentage.
    txtRatio->hide();
    OnceWindow::mousePressEvent(event);
}

// The ticked classes in list order, each with its percentage as far as it reads as a number.
AreaChoices frmAreaCalc::chosenRun() const
{
    // Filled by position, the previous line before the current one; swapping them would exchange
    // the two lines of the calculation. The station texts may be design texts, so they go through
    // comboText().
    AreaChoices choices{terravolMain().ProjectID,      comboText(cbStaStart),         comboText(cbStaEnd),
                        cbPreLine_name->currentText(), cbCurLine_name->currentText(), {}};
    // The figure is passed on as a percentage, not a fraction: a ticked row showing 35 gives 35.
    for (int i = 0; i < lvArea_Ratio->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lvArea_Ratio->topLevelItem(i);
        if (row->checkState(TypeColumn) == Qt::Checked)
            choices.classes.append({row->text(TypeColumn), leadingNumber(row->text(RatioColumn).toStdString())});
    }
    return choices;
}

// The run's hourglass has gone; from now on the window shows the pointer of a failed run, unless its file
// is missing.
void frmAreaCalc::showFailurePointer()
{
    if (const std::optional<QCursor> pointer =
            pointerFromFile(QDir(QCoreApplication::applicationDirPath()).filePath(kFailurePointerFile)))
        setCursor(*pointer);
}

void frmAreaCalc::Command1_Click()
{
    // The run reports its progress through the two panels of the status bar.
    StatusPanels status(StatusPanel1, StatusPanel2);
    if (!AreaRun(m_db, chosenRun(), WindowMessages(this), status).calculate())
        showFailurePointer();
}

} // namespace terravol
