#pragma once

#include "data/GridModel.h"
#include "platform/db/Database.h"
#include "ui/OpenerLink.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace terravol {

class DataGrid;

// The stations of the current project, one at a time: added, named, placed, deleted with all that hangs on
// them. A typed name is stored in canonical form with its chainage, or refused; stations without a name
// are temporary rows that go when the window closes. Opened from the base data window or the point window,
// which it keeps disabled while it is open; the point window gets the new station list when it closes.
class frmStation : public OnceWindow<frmStation>
{
    Q_OBJECT

public:
    frmStation();

    // The grid's captions and hidden key columns.
    void SetGrid();
    // Deletes the current project's stations without a name.
    void ClearEmptyStation();

    QLabel *Label2;
    QComboBox *cbContract_name;
    QLabel *Label1;
    QComboBox *cbProject_name;
    DataGrid *DataGrid1;
    QPushButton *cmdAddRecord;
    QPushButton *cmdDeleteRecord;
    QPushButton *cmdBreakCalc;
    QPushButton *cmdQuit;

protected:
    void load() override;
    void onUnload() override;

private:
    bool checkName(GridRowEdit &edit);
    DbResult<bool> nameFree(const GridRowEdit &edit);
    void addStation();
    void deleteStation();
    void recalculateChainages();

    Database m_db;
    GridModel m_stations{m_db}; // after m_db, so it goes first
    OpenerLink m_opener;
};

} // namespace terravol
