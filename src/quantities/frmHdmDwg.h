#pragma once

#include "platform/db/Database.h"
#include "quantities/SectionSheets.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace terravol {

// The section-drawing window: the user chooses a station range, the previous and current lines (by
// line type name, or found per station for a period of dates), the sheet, its margins and scale and the
// layout, and draws the sections of the current project into the drawing window, one per sheet with its
// point table or several per sheet. The station range, line choices and line mode are shared with the other
// quantity windows through the remembered positions.
class frmHdmDwg : public OnceWindow<frmHdmDwg>
{
    Q_OBJECT

public:
    frmHdmDwg();

    // The drawing window attached (started when there is none) and its drawing, as a run of sheets opens it;
    // no document when none could be had, which the attaching told.
    static SheetDrawing attachedDrawing();

    // The draw button: one section per sheet or several per sheet, as chosen, after the boxes are checked.
    void cmdHdmDwg_Click();
    void proHdmDwgSingle();
    void proHdmDwgMore();

    QLineEdit *txtProject_Name;
    QComboBox *cbStaStart;
    QComboBox *cbStaEnd;
    QRadioButton *Option4;
    QRadioButton *Option5;
    QLabel *Label1;
    QLabel *Label3;
    QComboBox *cbSgxOld;
    QComboBox *cbSgxNew;
    QDateEdit *dtpOld;
    QDateEdit *dtpNew;
    QLineEdit *txtScale;
    QLineEdit *txtTableMan;
    QRadioButton *Option1;
    QRadioButton *Option2;
    QRadioButton *Option3;
    QLineEdit *txtLenth;
    QLineEdit *txtHigh;
    QLineEdit *txtUp;
    QLineEdit *txtDown;
    QLineEdit *txtLeft;
    QLineEdit *txtRight;
    QRadioButton *OptSingle;
    QRadioButton *OptMore;
    QPushButton *cmdHdmDwg;
    QPushButton *cmdFinish;
    QPushButton *cmdCheck;

protected:
    void load() override;
    void onUnload() override;

private:
    QWidget *buildRangeFrame();
    QWidget *buildLineFrame();
    QWidget *buildOutputFrame();
    void connectControls();
    DbError fillLists();
    void restoreChoices();
    void applyDrawButtonRule();
    void showLineMode();
    void writePreset(int length, int height, int left, int top, int right, int bottom);
    // The boxes as a run takes them; none, with the box's check shown and the focus on it, when they cannot
    // make a sheet of the layout.
    std::optional<SectionSheetChoices> checkedChoices(SheetLayout layout);
    void drawSheets(SheetLayout layout);

    Database m_db;
};

} // namespace terravol
