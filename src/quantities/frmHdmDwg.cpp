/*
 * Lets the user choose a station range, the lines by name or by period, and the sheet's scale,
 * size and margins, then starts a SectionSheetRun with them. The constructor builds the frames and
 * connects the controls; load() fills the lists with signals blocked and afterwards restores the
 * positions and line mode kept in TerravolMain. Later changes are written back there as they
 * happen. A click on the draw button goes through checkedChoices(), which stops at the first
 * refused figure; then the range is placed, and only after that is the drawing opened.
 */
#include "quantities/frmHdmDwg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/NumberText.h"
#include "data/ContractsAndProjects.h"
#include "data/InstallationSettings.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/messages/MessageService.h"
#include "ui/DatabaseFailure.h"
#include "ui/CadLink.h"
#include "ui/CurrentProjectOpen.h"
#include "ui/KeyFilters.h"
#include "ui/ProgramLocale.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

// A scale or a paper measure in millimetres: six digits reach beyond any sheet a plotter takes, and keep
// every coordinate of a drawing a finite number.
constexpr int kLongestSheetFigure = 6;

// The scale, paper size and margin boxes are all made here, so the limit of six characters holds
// for every figure that checkedChoices() reads.
QLineEdit *numberBox(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *box = namedControl<QLineEdit>(objectName, parent);
    box->setText(text);
    box->setMaximumWidth(60);
    box->setMaxLength(kLongestSheetFigure);
    keepDigits(box);
    return box;
}

// Equal to the minimum width of the date pickers, which take the lists' place in date mode; change
// both together.
constexpr int kListWidth = 150;

QDateEdit *datePicker(const QString &objectName, QWidget *parent)
{
    auto *picker = namedControl<QDateEdit>(objectName, parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(programDateFormat());
    // As wide as the line lists in their place, so that the window keeps its size in either line mode.
    picker->setMinimumWidth(150);
    picker->setDate(QDate::currentDate());
    return picker;
}

QGroupBox *frame(const QString &caption, QWidget *parent)
{
    return new QGroupBox(caption, parent);
}

// Reads the number the text begins with: 250 typed in the scale box gives 250.0. Whether the value
// is usable is left to refuseSheet().
double numericValue(const QLineEdit *box)
{
    return leadingNumber(box->text().toStdString());
}

} // namespace

frmHdmDwg::frmHdmDwg() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("路基施工横断面图形绘制 "));
    DrawingWindow::keepInFront(this);

    auto *projectRow = new QHBoxLayout;
    projectRow->addWidget(new QLabel(QStringLiteral("工程项目名："), this));
    txtProject_Name = nameDisplay(QStringLiteral("txtProject_Name"), this);
    projectRow->addWidget(txtProject_Name, 1);

    auto *choices = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(buildRangeFrame());
    left->addWidget(buildLineFrame());
    left->addStretch();
    choices->addLayout(left);
    choices->addWidget(buildOutputFrame());

    cmdHdmDwg = namedButton(QStringLiteral("cmdHdmDwg"), QStringLiteral("横断面图绘制[&D]"), this);
    cmdFinish = namedButton(QStringLiteral("cmdFinish"), QStringLiteral("完      成 [&X]"), this);
    cmdCheck = namedButton(QStringLiteral("cmdCheck"), QStringLiteral("横断面数据检查(&C)"), this);
    cmdCheck->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {cmdHdmDwg, cmdFinish})
        buttons->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(projectRow);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    // The layout sets the window to its size hint and follows it when controls are shown or
    // hidden, so both line modes have to ask for the same room.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the frames are built, as the control pointers are set there. Option4,
    // Option2 and OptSingle were checked before this, so their defaults reach no handler, and the
    // line mode has to be shown by a call of its own.
    connectControls();
    showLineMode();
    applyDrawButtonRule();
}

QWidget *frmHdmDwg::buildRangeFrame()
{
    QGroupBox *range = frame(QStringLiteral("断面桩号范围"), this);
    cbStaStart = listBox(QStringLiteral("cbStaStart"), kListWidth, range);
    // Shown only while no entry is chosen. The draw button's rule reads currentText(), so this
    // text does not count as a station.
    cbStaStart->setPlaceholderText(QStringLiteral("K0+000"));
    cbStaEnd = listBox(QStringLiteral("cbStaEnd"), kListWidth, range);
    cbStaEnd->setPlaceholderText(QStringLiteral("K0+400"));
    auto *grid = new QGridLayout(range);
    grid->addWidget(new QLabel(QStringLiteral("起始桩号："), range), 0, 0);
    grid->addWidget(cbStaStart, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("终止桩号："), range), 1, 0);
    grid->addWidget(cbStaEnd, 1, 1);
    return range;
}

QWidget *frmHdmDwg::buildLineFrame()
{
    QGroupBox *lines = frame(QStringLiteral("断面线选择"), this);
    // The two options share one parent, which makes them exclude each other; they stay independent
    // of the paper and form options, whose parents are other boxes.
    Option4 = namedOption(QStringLiteral("Option4"), QStringLiteral(" 线   名"), lines);
    Option4->setChecked(true);
    Option5 = namedOption(QStringLiteral("Option5"), QStringLiteral(" 起止时间"), lines);
    Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("前期施工线："), lines);
    Label3 = namedLabel(QStringLiteral("Label3"), QStringLiteral("本期施工线："), lines);
    cbSgxOld = listBox(QStringLiteral("cbSgxOld"), kListWidth, lines);
    cbSgxNew = listBox(QStringLiteral("cbSgxNew"), kListWidth, lines);
    dtpOld = datePicker(QStringLiteral("dtpOld"), lines);
    dtpNew = datePicker(QStringLiteral("dtpNew"), lines);
    auto *grid = new QGridLayout(lines);
    grid->addWidget(Option4, 0, 0);
    grid->addWidget(Option5, 0, 1);
    grid->addWidget(Label1, 1, 0);
    // The list and the picker share one grid cell, here and in the row of Label3; showLineMode()
    // keeps one of the two visible.
    grid->addWidget(cbSgxOld, 1, 1);
    grid->addWidget(dtpOld, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(cbSgxNew, 2, 1);
    grid->addWidget(dtpNew, 2, 1);
    return lines;
}

QWidget *frmHdmDwg::buildOutputFrame()
{
    QGroupBox *output = frame(QStringLiteral("绘图输出定义"), this);
    txtScale = numberBox(QStringLiteral("txtScale"), QStringLiteral("250"), output);
    txtTableMan = namedControl<QLineEdit>(QStringLiteral("txtTableMan"), output);

    // A group box of its own, so that choosing a paper does not uncheck the choice of drawing form
    // below.
    QGroupBox *paper = frame(QStringLiteral("图纸类型"), output);
    Option1 = namedOption(QStringLiteral("Option1"), QStringLiteral("  A3"), paper);
    Option2 = namedOption(QStringLiteral("Option2"), QStringLiteral("  A4"), paper);
    Option2->setChecked(true);
    // Has no handler: choosing it leaves the size and margin figures as they stand, ready to be
    // edited.
    Option3 = namedOption(QStringLiteral("Option3"), QStringLiteral(" 自定义"), paper);
    auto *paperRow = new QHBoxLayout(paper);
    for (QRadioButton *option : {Option1, Option2, Option3})
        paperRow->addWidget(option);

    QGroupBox *size = frame(QStringLiteral("图框大小"), output);
    // These figures and the margins below repeat the preset of Option2, which is checked before
    // its handler is connected and so does not write them. A changed preset has to be changed here
    // too.
    txtLenth = numberBox(QStringLiteral("txtLenth"), QStringLiteral("297"), size);
    txtHigh = numberBox(QStringLiteral("txtHigh"), QStringLiteral("210"), size);
    auto *sizeRow = new QHBoxLayout(size);
    sizeRow->addWidget(new QLabel(QStringLiteral("长"), size));
    sizeRow->addWidget(txtLenth);
    sizeRow->addWidget(new QLabel(QStringLiteral("宽"), size));
    sizeRow->addWidget(txtHigh);

    QGroupBox *margins = frame(QStringLiteral("图框边距"), output);
    txtUp = numberBox(QStringLiteral("txtUp"), QStringLiteral("10"), margins);
    txtDown = numberBox(QStringLiteral("txtDown"), QStringLiteral("10"), margins);
    txtLeft = numberBox(QStringLiteral("txtLeft"), QStringLiteral("20"), margins);
    txtRight = numberBox(QStringLiteral("txtRight"), QStringLiteral("20"), margins);
    auto *marginGrid = new QGridLayout(margins);
    marginGrid->addWidget(new QLabel(QStringLiteral("上"), margins), 0, 0);
    marginGrid->addWidget(txtUp, 0, 1);
    marginGrid->addWidget(new QLabel(QStringLiteral("下"), margins), 0, 2);
    marginGrid->addWidget(txtDown, 0, 3);
    marginGrid->addWidget(new QLabel(QStringLiteral("左"), margins), 1, 0);
    marginGrid->addWidget(txtLeft, 1, 1);
    marginGrid->addWidget(new QLabel(QStringLiteral("右"), margins), 1, 2);
    marginGrid->addWidget(txtRight, 1, 3);

    QGroupBox *form = frame(QStringLiteral("断面图形式"), output);
    OptSingle = namedOption(QStringLiteral("OptSingle"), QStringLiteral(" 单幅详图"), form);
    OptSingle->setChecked(true);
    OptMore = namedOption(QStringLiteral("OptMore"), QStringLiteral(" 一幅多图"), form);
    auto *formRow = new QHBoxLayout(form);
    formRow->addWidget(OptSingle);
    formRow->addWidget(OptMore);

    // Two columns, so that the frame stands no taller than the range and line frames beside it.
    auto *names = new QHBoxLayout;
    names->addWidget(new QLabel(QStringLiteral("绘 图 比 例："), output));
    names->addWidget(txtScale);
    names->addSpacing(12);
    names->addWidget(new QLabel(QStringLiteral("绘   制："), output));
    names->addWidget(txtTableMan, 1);
    auto *grid = new QGridLayout(output);
    grid->addLayout(names, 0, 0, 1, 2);
    grid->addWidget(paper, 1, 0);
    grid->addWidget(form, 1, 1);
    grid->addWidget(size, 2, 0, Qt::AlignTop);
    grid->addWidget(margins, 2, 1);
    return output;
}

void frmHdmDwg::connectControls()
{
    // Takes a pointer to a TerravolMain member, so one lambda serves four boxes and the field is
    // looked up when the signal comes. The earthwork window writes the same fields, so a range
    // chosen there comes up here as well.
    const auto remember = [this](QComboBox *box, int TerravolMain::*position) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, position](int index) {
            terravolMain().*position = index;
            applyDrawButtonRule();
        });
    };
    remember(cbStaStart, &TerravolMain::StaStartIndex);
    remember(cbStaEnd, &TerravolMain::StaEndIndex);
    remember(cbSgxOld, &TerravolMain::PreLineIndex);
    remember(cbSgxNew, &TerravolMain::CurLineIndex);
    // Both options of a pair send toggled when the choice changes; the one being unchecked returns
    // at once, so the work is done once, by the option now chosen.
    connect(Option4, &QRadioButton::toggled, this, [this](bool chosen) {
        if (!chosen)
            return;
        showLineMode();
        terravolMain().SgxByTime = false;
    });
    connect(Option5, &QRadioButton::toggled, this, [this](bool chosen) {
        if (!chosen)
            return;
        showLineMode();
        terravolMain().SgxByTime = true;
    });
    // A sheet of 420 by 297 with 25 on the left and 10 on the other sides, which leaves 420 - 25 -
    // 10 = 385 by 297 - 10 - 10 = 277 inside the margins.
    connect(Option1, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            writePreset(420, 297, 25, 10, 10, 10);
    });
    // Leaves 297 - 20 - 20 = 257 by 210 - 10 - 10 = 190 inside the margins. Choosing the paper
    // again overwrites any figures typed meanwhile.
    connect(Option2, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            writePreset(297, 210, 20, 10, 20, 10);
    });
    connect(cmdHdmDwg, &QPushButton::clicked, this, &frmHdmDwg::cmdHdmDwg_Click);
    connect(cmdFinish, &QPushButton::clicked, this, [this] {
        close();
        showToolbarWindow();
    });
}

void frmHdmDwg::load()
{
    // Only a starting value: the box can be edited, and its text at the click goes into the
    // sheet's table.
    txtTableMan->setText(organisationName());
    // fillLists() runs as part of opening the project and gives its own failure back through the
    // same result, so one test covers both.
    const DbError lists = openCurrentProject(
        m_db, [this] { return fillLists(); }, kDatabaseErrorText);
    if (lists.isError())
        return;
    // The lists were filled with their signals blocked, so the button is still in the state it had
    // before they had entries.
    applyDrawButtonRule();
    // The period starts as today to today; unlike the list positions, the dates are not kept in
    // TerravolMain.
    dtpNew->setDate(QDate::currentDate());
    dtpOld->setDate(QDate::currentDate());
    // Comes last, because a remembered position is checked against the number of entries in its
    // list.
    restoreChoices();
}

void frmHdmDwg::onUnload()
{
    enableMainToolbar();
}

// The project's name, its stations by chainage and every line type, each list showing its first entry
// without counting as a choice; the failure when the project or its stations cannot be read.
DbError frmHdmDwg::fillLists()
{
    const qint64 projectId = terravolMain().ProjectID;
    const DbResult<std::optional<ProjectRow>> project = ContractsAndProjects(m_db).projectById(projectId);
    const DbResult<QList<StationRow>> stations = StationsAndBreaks(m_db).stationsOf(projectId);
    // The read can succeed and still find no project. The name then stays unset, and an empty name
    // keeps the draw button off. The name is set before the stations' result is looked at, so it
    // shows even when that read failed.
    if (project && *project)
        txtProject_Name->setText((*project)->name);
    if (!project)
        return project.error();
    if (!stations)
        return stations.error();

    // Showing the first entries below would otherwise send index 0 to the handlers and wipe out
    // the positions that restoreChoices() is about to read.
    const QSignalBlocker quietStart(cbStaStart), quietEnd(cbStaEnd), quietOld(cbSgxOld), quietNew(cbSgxNew);
    for (const StationRow &station : *stations) {
        cbStaStart->addItem(station.name);
        cbStaEnd->addItem(station.name);
    }
    const DbResult<QList<LineTypeRow>> types = LinesAndPoints(m_db).lineTypes();
    if (!types)
        return types.error();
    for (const LineTypeRow &type : *types) {
        cbSgxNew->addItem(type.name);
        cbSgxOld->addItem(type.name);
    }
    // An empty list gets -1, no entry; its text is then empty, and for a station box that keeps
    // the draw button off.
    for (QComboBox *box : {cbStaStart, cbStaEnd, cbSgxOld, cbSgxNew})
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    return {};
}

// Each list at its remembered position when the list reaches it (choosing it counts as the user's choice),
// and the line mode last chosen.
void frmHdmDwg::restoreChoices()
{
    const TerravolMain &m = terravolMain();
    const std::pair<QComboBox *, int> positions[] = {{cbStaStart, m.StaStartIndex},
                                                     {cbStaEnd, m.StaEndIndex},
                                                     {cbSgxOld, m.PreLineIndex},
                                                     {cbSgxNew, m.CurLineIndex}};
    // With 7 remembered and 5 entries, the list stays on its first entry and TerravolMain keeps
    // the 7, so a longer list can still return to it. A position that fits is chosen with signals
    // on and written back unchanged.
    for (const auto &[box, index] : positions) {
        if (index >= 0 && index < box->count())
            box->setCurrentIndex(index);
    }
    (m.SgxByTime ? Option5 : Option4)->setChecked(true);
    // Checking an option that is already checked sends no signal, as with Option4 after
    // construction, so the labels and controls are set here in any case.
    showLineMode();
}

void frmHdmDwg::applyDrawButtonRule()
{
    // Reads what the boxes show, so a first entry put there by fillLists() is enough and the user
    // need not choose anything. Missing line types do not disable the button.
    cmdHdmDwg->setEnabled(!cbStaStart->currentText().isEmpty() && !cbStaEnd->currentText().isEmpty()
                          && !txtProject_Name->text().isEmpty());
}

void frmHdmDwg::showLineMode()
{
    // Option4 alone decides. When Option5 reports that it was chosen, Qt has already unchecked
    // Option4, so the handlers of both options can call this.
    const bool byNames = Option4->isChecked();
    Label1->setText(byNames ? QStringLiteral("前期施工线：") : QStringLiteral("  起始时间："));
    Label3->setText(byNames ? QStringLiteral("本期施工线：") : QStringLiteral("  终止时间："));
    cbSgxOld->setVisible(byNames);
    cbSgxNew->setVisible(byNames);
    dtpOld->setVisible(!byNames);
    dtpNew->setVisible(!byNames);
}

// The margins come in the order left, top, right, bottom, while SheetInputs takes left, right, up,
// down; keep the two apart when changing either.
void frmHdmDwg::writePreset(int length, int height, int left, int top, int right, int bottom)
{
    txtLenth->setText(QString::number(length));
    txtHigh->setText(QString::number(height));
    txtLeft->setText(QString::number(left));
    txtUp->setText(QString::number(top));
    txtRight->setText(QString::number(right));
    txtDown->setText(QString::number(bottom));
}

void frmHdmDwg::cmdHdmDwg_Click()
{
    if (OptSingle->isChecked())
        proHdmDwgSingle();
    else
        proHdmDwgMore();
}

void frmHdmDwg::proHdmDwgSingle()
{
    drawSheets(SheetLayout::OnePerSheet);
}

void frmHdmDwg::proHdmDwgMore()
{
    drawSheets(SheetLayout::SeveralPerSheet);
}

std::optional<SectionSheetChoices> frmHdmDwg::checkedChoices(SheetLayout layout)
{
    SectionSheetChoices choices;
    // Filled by position: scale, length, height, then the left, right, upper and lower margins.
    choices.sheet =
        SheetInputs{numericValue(txtScale), numericValue(txtLenth), numericValue(txtHigh), numericValue(txtLeft),
                    numericValue(txtRight), numericValue(txtUp),    numericValue(txtDown)};
    // The check depends on the layout, so figures accepted for one section per sheet may be
    // refused for several. It comes before the other choices are read, since SectionSheetRun takes
    // only accepted boxes.
    if (const std::optional<LayoutRefusal> refusal = refuseSheet(choices.sheet, layout)) {
        // Indexed by the refusal's box, so the order has to match both that enumeration and
        // SheetInputs: a value of 3 puts the focus in txtLeft.
        QLineEdit *const boxes[] = {txtScale, txtLenth, txtHigh, txtLeft, txtRight, txtUp, txtDown};
        showMessage(QString::fromStdString(refusal->message), MsgIcon::Exclamation);
        boxes[static_cast<int>(refusal->box)]->setFocus();
        return std::nullopt;
    }
    choices.projectId = terravolMain().ProjectID;
    choices.projectName = txtProject_Name->text();
    choices.startStation = cbStaStart->currentText();
    choices.endStation = cbStaEnd->currentText();
    // Passed in date mode too: the hidden lists keep their texts, and these still decide how a
    // section and its table are drawn.
    choices.boxes = LineBoxes{cbSgxOld->currentText().toStdString(), cbSgxNew->currentText().toStdString()};
    choices.linesByDates = !Option4->isChecked();
    // The pickers are read even while hidden; linesByDates tells the run whether the period
    // counts.
    choices.periodStart = dtpOld->date();
    choices.periodEnd = dtpNew->date();
    choices.scaleText = txtScale->text();
    choices.maker = txtTableMan->text();
    // The print date is the end of the period. In line-name mode the picker is hidden and still
    // holds the day load() set, unless it was changed in date mode.
    choices.printDate = programDateText(dtpNew->date());
    return choices;
}

void frmHdmDwg::drawSheets(SheetLayout layout)
{
    const std::optional<SectionSheetChoices> choices = checkedChoices(layout);
    if (!choices)
        return;
    SectionSheetRun run(m_db, *choices, layout, WindowMessages(this));
    // A range that cannot be placed ends here with the drawing untouched. attachedDrawing is
    // passed as a function, not called, so the drawing is opened only when draw() asks for it.
    if (run.placeRange())
        run.draw(attachedDrawing);
}

SheetDrawing frmHdmDwg::attachedDrawing()
{
    // Has to run before the pointers are read, since the document and its model space are looked
    // up in TerravolMain afterwards.
    InitAutoCAD();
    const TerravolMain &main = terravolMain();
    // Both are needed for drawing. The empty result has a null document, which OpenDrawing defines
    // as no drawing opened.
    if (!main.AcadDoc || !main.AcadModelSpace)
        return {};
    return {main.AcadApp, main.AcadDoc};
}

} // namespace terravol
