#pragma once

#include <QDateTime>

#include "data/GridModel.h"
#include "platform/db/Database.h"
#include "ui/OpenerLink.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace terravol {

class DataGrid;

// The cross-section lines of the current project's stations: for a chosen station its lines, a line of a
// chosen type added with its survey date, a line deleted with all that hangs on it; or the chosen type
// given to every station at once. Top-most; opened from the base data window, the point window or the
// trapezoid-mode window, and it keeps the first two disabled while it is open.
class frmLine : public OnceWindow<frmLine>
{
    Q_OBJECT

public:
    frmLine();

    // Fills the station list with the project's station names by chainage and shows the first; a failed read is
    // told.
    void Init();
    // The keys of the station and the line type the boxes show; 0 for what was not found, or could not be read,
    // which is told.
    void Query(qint64 &stationId, qint64 &lineTypeId);
    // The grid's captions and hidden key columns.
    void SetGrid();

    QLabel *Label1;
    QComboBox *cbProject_Name;
    QLabel *Label2;
    QComboBox *cbStation_name;
    QLabel *Label3;
    QComboBox *cbLine_Name;
    QLabel *Label4;
    QDateEdit *LineDTPicker;
    QPushButton *cmdAddRecord;
    QPushButton *cmdAddRecordAll;
    QPushButton *Command3;
    QPushButton *Command1;
    DataGrid *DataGrid1;

protected:
    void load() override;
    void onUnload() override;

private:
    void chooseStation(int index);
    void refreshLineType();
    void addLine();
    void addLineAtEveryStation();
    void deleteLine();
    QDateTime pickedDate() const;
    // Whether another copy deleted or renamed the chosen station, or deleted the line of that row: told, and
    // the window then shows what is stored.
    bool chosenStationGone();
    bool shownLineGone(int row);

    Database m_db;
    GridModel m_lines{m_db}; // after m_db, so it goes first
    OpenerLink m_opener;
    // Opened neither from the base data window nor from the point window: by the trapezoid-mode window.
};

} // namespace terravol
