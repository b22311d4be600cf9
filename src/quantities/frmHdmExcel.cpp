/*
 * Collects the choices for an earthwork quantity table and writes the table into a new workbook.
 * The constructor builds and connects the controls; load() opens m_db, fills the lists and puts
 * back the positions kept in terravolMain(), and the handlers store later choices of station, line
 * and line mode there again. The date lookups and the table run use the connection that load()
 * opened. writeTable() checks the ticked classes and the station range before it starts the
 * spreadsheet program, so a refused choice starts nothing. finish() closes the window and lets go
 * of the shared workbook objects.
 */
#include "quantities/frmHdmExcel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/InstallationSettings.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "platform/workbook/Workbook.h"
#include "ui/DatabaseFailure.h"
#include "ui/ExcelApplication.h"
#include "ui/KeyFilters.h"
#include "ui/ProgramLocale.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

const QString kTemplateName = QStringLiteral("hdmgcl.xltx");

// What the saved workbook is called: the table, then the project it is of.
QString workbookTitle(Database &db, TableKind kind)
{
    const QString table =
        kind == TableKind::Standard ? QStringLiteral("土石方数量计算表") : QStringLiteral("Norvel表");
    const auto project = ContractsAndProjects(db).projectById(terravolMain().ProjectID);
    // Two tests are needed: the outer one is for a query that failed, the inner one for a project
    // that was not found. Either way the title is the table's name alone, without the space.
    return project && *project ? table + QLatin1Char(' ') + (*project)->name : table;
}

// A combo box filled from the database: a choice from its list, never typing. A line combo also shows the
// name of a line found by date, which need not be in its list.
QComboBox *choiceBox(const QString &objectName, QWidget *parent, bool showsOtherNames = false)
{
    QComboBox *box = listBox(objectName, 130, parent);
    if (showsOtherNames) {
        // Only an editable combo box can show a text outside its list, which nameLineOfDate()
        // needs for setEditText(). The read-only line edit keeps the user from typing there all
        // the same.
        box->setEditable(true);
        box->lineEdit()->setReadOnly(true);
        refuseTyping(box->lineEdit());
    }
    return box;
}

QDateEdit *datePicker(const QString &objectName, QWidget *parent)
{
    auto *picker = namedControl<QDateEdit>(objectName, parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(programDateFormat());
    return picker;
}

} // namespace

frmHdmExcel::frmHdmExcel() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("土石方数量计算表绘制"));

    auto *stations = new QGroupBox(QStringLiteral("桩号选择："), this);
    cbStaStart = choiceBox(QStringLiteral("cbStaStart"), stations);
    cbStaEnd = choiceBox(QStringLiteral("cbStaEnd"), stations);
    auto *stationGrid = new QGridLayout(stations);
    stationGrid->addWidget(new QLabel(QStringLiteral("起始桩号："), stations), 0, 0);
    stationGrid->addWidget(new QLabel(QStringLiteral("终止桩号："), stations), 0, 1);
    stationGrid->addWidget(cbStaStart, 1, 0);
    stationGrid->addWidget(cbStaEnd, 1, 1);

    auto *lines = new QGroupBox(QStringLiteral("断面线选择"), this);
    auto *modes = new QGroupBox(lines);
    Option4 = namedControl<QRadioButton>(QStringLiteral("Option4"), modes);
    Option4->setText(QStringLiteral(" 线    号"));
    Option5 = namedControl<QRadioButton>(QStringLiteral("Option5"), modes);
    Option5->setText(QStringLiteral(" 起止时间"));
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(Option4);
    modeRow->addWidget(Option5);
    Label6 = namedLabel(QStringLiteral("Label6"), QStringLiteral("前期施工线："), lines);
    cbSgxOld = choiceBox(QStringLiteral("cbSgxOld"), lines, true);
    dtpOld = datePicker(QStringLiteral("dtpOld"), lines);
    Label3 = namedLabel(QStringLiteral("Label3"), QStringLiteral("本期施工线："), lines);
    cbSgxNew = choiceBox(QStringLiteral("cbSgxNew"), lines, true);
    dtpNew = datePicker(QStringLiteral("dtpNew"), lines);
    auto *lineGrid = new QGridLayout(lines);
    lineGrid->addWidget(modes, 0, 0, 1, 2);
    lineGrid->addWidget(Label6, 1, 0);
    lineGrid->addWidget(Label3, 1, 1);
    // Each date picker lies where its line combo lies; the mode shows one of the two.
    lineGrid->addWidget(cbSgxOld, 2, 0);
    lineGrid->addWidget(dtpOld, 2, 0);
    lineGrid->addWidget(cbSgxNew, 2, 1);
    lineGrid->addWidget(dtpNew, 2, 1);

    auto *classes = new QGroupBox(QStringLiteral("制表项目选择："), this);
    ListAreaType = namedControl<QListWidget>(QStringLiteral("ListAreaType"), classes);
    ListAreaType->setMinimumWidth(140);
    (new QVBoxLayout(classes))->addWidget(ListAreaType);

    txtTableMan = namedControl<QLineEdit>(QStringLiteral("txtTableMan"), this);
    txtCheckMan = namedControl<QLineEdit>(QStringLiteral("txtCheckMan"), this);
    // This name stands until the user types another; load() fills only txtTableMan.
    txtCheckMan->setText(QStringLiteral("工程师"));
    auto *names = new QGridLayout;
    names->addWidget(new QLabel(QStringLiteral("制表："), this), 0, 0);
    names->addWidget(new QLabel(QStringLiteral("复核："), this), 0, 1);
    names->addWidget(txtTableMan, 1, 0);
    names->addWidget(txtCheckMan, 1, 1);

    cmdHdmExcel = namedButton(QStringLiteral("cmdHdmExcel"), QStringLiteral("土石方表绘制[&D]"), this);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("Norvel表"), this);
    cmdFinish = namedButton(QStringLiteral("cmdFinish"), QStringLiteral("完      成 [&X]"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {cmdHdmExcel, Command1, cmdFinish})
        buttons->addWidget(button);

    auto *choicesColumn = new QVBoxLayout;
    choicesColumn->addWidget(stations);
    choicesColumn->addWidget(lines);
    choicesColumn->addLayout(names);
    auto *top = new QHBoxLayout;
    top->addLayout(choicesColumn);
    top->addWidget(classes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The window follows the size its layout asks for, also when switchMode() swaps combos and
    // pickers, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // currentIndexChanged is also sent when code changes the index or fills an empty list, so
    // load() and restorePosition() have to block it while they work.
    connect(cbStaStart, &QComboBox::currentIndexChanged, this, &frmHdmExcel::cbStaStart_Click);
    connect(cbStaEnd, &QComboBox::currentIndexChanged, this, &frmHdmExcel::cbStaEnd_Click);
    connect(cbSgxNew, &QComboBox::currentIndexChanged, this, [](int index) { terravolMain().CurLineIndex = index; });
    connect(cbSgxOld, &QComboBox::currentIndexChanged, this, [](int index) { terravolMain().PreLineIndex = index; });
    // The period is searched inwards from its two ends. The end date looks at the end station for
    // the latest line up to it, the start date at the start station for the earliest line from it
    // on.
    connect(dtpNew, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { nameLineOfDate(cbStaEnd, date, true, cbSgxNew); });
    connect(dtpOld, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { nameLineOfDate(cbStaStart, date, false, cbSgxOld); });
    // clicked comes from the user and not from setChecked(), which is why load() calls
    // switchMode() itself after restoring the mode.
    connect(Option4, &QRadioButton::clicked, this, &frmHdmExcel::switchMode);
    connect(Option5, &QRadioButton::clicked, this, &frmHdmExcel::switchMode);
    connect(cmdHdmExcel, &QPushButton::clicked, this, [this] { writeTable(TableKind::Standard); });
    connect(Command1, &QPushButton::clicked, this, [this] { writeTable(TableKind::Norvel); });
    connect(cmdFinish, &QPushButton::clicked, this, &frmHdmExcel::finish);
}

void frmHdmExcel::load()
{
    TerravolMain &m = terravolMain();
    m.ProjectID = currentProjectIdSetting();
    m.ContractID = currentContractIdSetting();
    txtTableMan->setText(organisationName());
    // A connection that does not open is turned into the same kind of result as a failed query, so
    // the one test below covers both.
    const DbResult<QList<AreaTypeRow>> areaTypes = m_db.open(m.ConnectString)
                                                       ? AreasAndClasses(m_db).areaTypes()
                                                       : DbResult<QList<AreaTypeRow>>(m_db.lastError());
    if (!areaTypes) {
        showMessage(QStringLiteral("请退出,再检查数据库连接"), MsgIcon::Exclamation);
        return;
    }
    for (const AreaTypeRow &type : *areaTypes) {
        // Giving the list as parent adds the item to it and makes the list its owner.
        auto *item = new QListWidgetItem(type.name, ListAreaType);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    {
        // The first item added to an empty combo box becomes current and sends currentIndexChanged
        // with 0. Unblocked, that would overwrite the remembered positions before
        // restorePosition() reads them further down.
        const QSignalBlocker quietStart(cbStaStart), quietEnd(cbStaEnd), quietNew(cbSgxNew), quietOld(cbSgxOld);
        DatabaseFailures failures(this);
        // A failed query gives an empty list here, so the loop adds nothing and loading goes on.
        for (const StationRow &station : failures.told(StationsAndBreaks(m_db).stationsOf(m.ProjectID)).valueOr({})) {
            cbStaStart->addItem(station.name);
            cbStaEnd->addItem(station.name);
        }
        for (const LineTypeRow &type : failures.told(LinesAndPoints(m_db).lineTypes()).valueOr({})) {
            cbSgxNew->addItem(type.name);
            cbSgxOld->addItem(type.name);
        }
    }
    // The combos took their first station while their signals were blocked, so the button states
    // have to be worked out here.
    enableStandardTable();
    Command1->setEnabled(cmdHdmExcel->isEnabled());
    {
        // Without the blockers, setting today's date would start a line lookup for each picker and
        // replace the line names.
        const QSignalBlocker quietOld(dtpOld), quietNew(dtpNew);
        dtpOld->setDate(QDate::currentDate());
        dtpNew->setDate(QDate::currentDate());
    }
    restorePosition(cbStaStart, m.StaStartIndex, &frmHdmExcel::cbStaStart_Click);
    restorePosition(cbStaEnd, m.StaEndIndex, &frmHdmExcel::cbStaEnd_Click);
    // The line combos pass no handler: theirs would only store the position that was just read.
    restorePosition(cbSgxNew, m.CurLineIndex, nullptr);
    restorePosition(cbSgxOld, m.PreLineIndex, nullptr);
    (m.SgxByTime ? Option5 : Option4)->setChecked(true);
    switchMode();
}

void frmHdmExcel::onUnload()
{
    enableMainToolbar();
}

// Puts back a remembered position if the list still has it: with 5 stations, 0 to 4 are taken,
// while -1 or 7 leaves the current choice alone. The signal is blocked and the handler called
// directly, so it runs exactly once, even when the position is already current and no signal would
// come.
void frmHdmExcel::restorePosition(QComboBox *combo, int position, void (frmHdmExcel::*click)())
{
    if (position < 0 || position >= combo->count())
        return;
    {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(position);
    }
    if (click)
        (this->*click)();
}

void frmHdmExcel::cbStaStart_Click()
{
    terravolMain().StaStartIndex = cbStaStart->currentIndex();
    enableStandardTable();
}

void frmHdmExcel::cbStaEnd_Click()
{
    terravolMain().StaEndIndex = cbStaEnd->currentIndex();
    enableStandardTable();
}

void frmHdmExcel::enableStandardTable()
{
    cmdHdmExcel->setEnabled(!cbStaStart->currentText().isEmpty() && !cbStaEnd->currentText().isEmpty());
}

// Shows either the line combos or the date pickers and remembers the mode for the next load(). The
// hidden controls keep their values, and choices() reads both pairs whichever is visible.
void frmHdmExcel::switchMode()
{
    const bool byDates = Option5->isChecked();
    Label6->setText(byDates ? QStringLiteral("起始时间：") : QStringLiteral("前期施工线："));
    Label3->setText(byDates ? QStringLiteral("终止时间：") : QStringLiteral("本期施工线："));
    cbSgxOld->setVisible(!byDates);
    cbSgxNew->setVisible(!byDates);
    dtpOld->setVisible(byDates);
    dtpNew->setVisible(byDates);
    terravolMain().SgxByTime = byDates;
}

void frmHdmExcel::nameLineOfDate(const QComboBox *station, const QDate &picked, bool latest, QComboBox *line)
{
    DatabaseFailures failures(this);
    const DbResult<std::optional<StationRow>> found =
        failures.told(StationsAndBreaks(m_db).stationNamed(terravolMain().ProjectID, station->currentText()));
    // The first test is for a failed query, the second for a station name the project does not
    // have; the line combo then keeps its text.
    if (!found || !*found)
        return;
    const DbResult<QList<LineRow>> lines = failures.told(LinesAndPoints(m_db).linesOf((*found)->id));
    if (!lines)
        return;
    // Dates are compared with the start of the picked day, so a line stored at midnight of that
    // day counts for both directions.
    const QDateTime day = picked.startOfDay();
    const LineRow *nearest = nullptr;
    // With lines of 1, 10 and 20 May and 15 May picked, latest gives the line of 10 May and the
    // other direction that of 20 May. The comparisons between candidates are strict, so of two
    // lines with the same date the first in the list is kept.
    for (const LineRow &candidate : *lines) {
        const bool onTheSide = latest ? candidate.date <= day : candidate.date >= day;
        const bool nearer = !nearest || (latest ? candidate.date > nearest->date : candidate.date < nearest->date);
        if (onTheSide && nearer)
            nearest = &candidate;
    }
    if (nearest) {
        // Only the text changes: the remembered list position stays.
        const QSignalBlocker quiet(line);
        line->setEditText(nearest->name);
    }
}

QStringList frmHdmExcel::tickedAreaTypes() const
{
    QStringList ticked;
    for (int row = 0; row < ListAreaType->count(); ++row)
        if (ListAreaType->item(row)->checkState() == Qt::Checked)
            ticked << ListAreaType->item(row)->text();
    return ticked;
}

// The values are matched to TableChoices by position. The order is uneven: the new line comes
// before the old one, but the old date before the new one, so a swap of two neighbours of the same
// type would still compile.
TableChoices frmHdmExcel::choices() const
{
    return {cbStaStart->currentText(), cbStaEnd->currentText(), Option4->isChecked(), cbSgxNew->currentText(),
            cbSgxOld->currentText(),   dtpOld->date(),          dtpNew->date(),       tickedAreaTypes(),
            txtTableMan->text(),       txtCheckMan->text()};
}

// Takes the choices once and writes that set, so the run does not read the boxes again. The checks
// go from cheap to costly: ticked classes, then the station range, then the start of the
// spreadsheet program and the workbook from the template. Each failure ends the run there.
void frmHdmExcel::writeTable(TableKind kind)
{
    const TableChoices chosen = choices();
    QuantityTableRun run(m_db, terravolMain().ProjectID, kind, chosen, WindowMessages(this));
    if (chosen.areaTypes.isEmpty()) {
        showMessage(kind == TableKind::Standard ? QStringLiteral("请先选择制表项目！")
                                                : QStringLiteral("请先进行制表项目选择"),
                    MsgIcon::Exclamation);
        return;
    }
    if (!run.placeRange())
        return;
    InitExcel();
    TerravolMain &m = terravolMain();
    // InitExcel() returns nothing; whether the program could be had shows only in this pointer.
    if (!m.ExcelApp)
        return;
    std::shared_ptr<Workbook> book = m.ExcelApp->addWorkbook(kTemplateName);
    if (!book)
        return;
    m.ExcelBook = book;
    m.ExcelSheet = run.write(*book);
    // The workbook is shown and titled only when run.write() gave a sheet.
    if (m.ExcelSheet)
        m.ExcelApp->show(*book, workbookTitle(m_db, kind));
    // The spreadsheet program keeps the workbook; the next run attaches again.
    m.ExcelApp.reset();
}

// Nothing after close() uses a member of this window, only the shared state and a free function.
// The sheet is let go first, then the book, then the application, so none outlasts what it belongs
// to.
void frmHdmExcel::finish()
{
    close();
    TerravolMain &m = terravolMain();
    m.ExcelSheet = nullptr;
    m.ExcelBook.reset();
    m.ExcelApp.reset();
    showToolbarWindow();
}

} // namespace terravol
