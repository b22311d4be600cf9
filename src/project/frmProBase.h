#pragma once

#include "data/GridModel.h"
#include "platform/db/Database.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace terravol {

class DataGrid;

// The base data window of the current project: its chainage breaks, the line types and soil/rock classes
// of the whole database, and its stations added in batches. It opens the station and line windows, which
// keep it disabled while they are open.
class frmProBase : public OnceWindow<frmProBase>
{
    Q_OBJECT

public:
    frmProBase();

    // Loads the project's break rows into the break grid, by their after-break names.
    void BeforeBreakStation();
    // Lays the fill/cut chooser over the current cell of the class grid when that is a fill/cut cell.
    void ShowAreaTypeText();

    QLineEdit *cbContract_name;
    QLineEdit *cbProject_name;
    QTabWidget *SSTab1;

    DataGrid *DataGrid1;
    QPushButton *cmdAddRecord;
    QPushButton *cmdDeleteRecord;
    QPushButton *cmdBreakCalc;
    QPushButton *Command4;

    DataGrid *DataGrid2;
    QPushButton *Command1;
    QPushButton *cmdDelRecord;
    QPushButton *Command5;

    DataGrid *DataGrid3;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *Command6;
    QComboBox *cbFillCut;

    QLineEdit *txtStaStart;
    QLineEdit *txtStaEnd;
    QLineEdit *txtStation;
    QPushButton *cmdAddMore;
    QPushButton *cmdStation;
    QPushButton *cmdLine;
    QPushButton *Command7;

    QStatusBar *StatusBar;
    QLabel *Panel1;
    QLabel *Panel2;
    QTimer *Timer1;

protected:
    void load() override;
    void onUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildBreakTab();
    QWidget *buildLineTypeTab();
    QWidget *buildAreaTypeTab();
    QWidget *buildStationTab();
    void switchTab();

    void addBreak();
    void deleteCurrentBreak();
    void Timer1_Timer();
    void calculateBreaks();
    void rereadBreaksKeepingCurrent();

    void refusedDelete(GridModel &grid, int row, const QString &stillUsed);
    void loadLineTypes();
    bool mayEditLineType(const QModelIndex &cell);
    void addLineType();
    void deleteLineType();

    void loadAreaTypes();
    void addAreaType();
    void deleteAreaType();
    void writeFillCutChoice();
    bool fillCutKey(QEvent *event);
    bool fillCutGridKey(QEvent *event);

    void addStationBatch();

    Database m_db;
    // After m_db, so they go first.
    GridModel m_breaks{m_db};
    GridModel m_lineTypes{m_db};
    GridModel m_areaTypes{m_db};
    int m_pressCount = 0;
};

} // namespace terravol
