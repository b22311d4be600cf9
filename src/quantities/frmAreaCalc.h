#pragma once

#include "platform/db/Database.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace terravol {

struct AreaChoices;

// The earthwork calculation window: for the stations of a chainage range it computes the fill and the cut
// between a previous and a current line, stores them as the area record of the line pair, and splits them by
// the ticked soil/rock classes with their percentages into sub-areas. It is the one writer of the area
// records and the sub-areas, which every quantity table reads.
class frmAreaCalc : public OnceWindow<frmAreaCalc>
{
    Q_OBJECT

public:
    frmAreaCalc();

    // Fills both line lists with every line type and shows the first.
    void QueryLineType();
    // Opens the percentage editor over the percentage of the list's chosen row.
    void ShowTextBox();

    // Runs the area calculation over the chosen range (AreaRun), its status in the status bar.
    void Command1_Click();

    QLabel *Label1;
    QComboBox *cbStaStart;
    QLabel *Label2;
    QComboBox *cbStaEnd;
    QLabel *Label3;
    QComboBox *cbPreLine_name;
    QLabel *Label4;
    QComboBox *cbCurLine_name;
    QTreeWidget *lvArea_Ratio;
    QLineEdit *txtRatio;
    QPushButton *Command1;
    QPushButton *Command3;
    QStatusBar *CalcStatusBar;
    QLabel *StatusPanel1;
    QLabel *StatusPanel2;

protected:
    void load() override;
    void onUnload() override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyButtonRule();
    void stationChosen(QComboBox *box, int &position);
    void lineChosen(QComboBox *box, int &position);
    void txtRatio_LostFocus();
    // A combo's text: its chosen entry, or its design text while none is chosen.
    static QString comboText(const QComboBox *box);

    AreaChoices chosenRun() const;
    void showFailurePointer();

    Database m_db;
    int m_editedRow = -1;
};

} // namespace terravol
