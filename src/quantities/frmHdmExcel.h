#pragma once

#include "platform/db/Database.h"
#include "quantities/QuantityTableRun.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace terravol {

// The quantity table window: the user settles the station range, the two construction stages (by line type
// name or by a period of dates), the soil/rock classes and the footer names, and writes the standard table or
// the Norvel table into a new workbook made from the template, which opens in the spreadsheet program.
class frmHdmExcel : public OnceWindow<frmHdmExcel>
{
    Q_OBJECT

public:
    frmHdmExcel();

    QComboBox *cbStaStart;
    QComboBox *cbStaEnd;
    QRadioButton *Option4; // lines by line type name
    QRadioButton *Option5; // lines by a period of dates
    QLabel *Label6;
    QComboBox *cbSgxOld;
    QDateEdit *dtpOld;
    QLabel *Label3;
    QComboBox *cbSgxNew;
    QDateEdit *dtpNew;
    QListWidget *ListAreaType;
    QLineEdit *txtTableMan;
    QLineEdit *txtCheckMan;
    QPushButton *cmdHdmExcel;
    QPushButton *Command1;
    QPushButton *cmdFinish;

protected:
    void load() override;
    void onUnload() override;

private:
    void cbStaStart_Click();
    void cbStaEnd_Click();
    void enableStandardTable();
    void switchMode();
    // Puts the name of the line dated nearest to the picked date, at the station the combo names, into the
    // line combo; the latest line on or before the date, or the earliest on or after it.
    void nameLineOfDate(const QComboBox *station, const QDate &picked, bool latest, QComboBox *line);
    void restorePosition(QComboBox *combo, int position, void (frmHdmExcel::*click)());
    QStringList tickedAreaTypes() const;
    TableChoices choices() const;
    void writeTable(TableKind kind);
    void finish();

    Database m_db;
};

} // namespace terravol
