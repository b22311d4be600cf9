#pragma once

#include "ui/ProgramWindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace terravol {

// Copies the whole project database between the server database of the settings window and a desktop
// database file, in either direction, emptying the destination first or keeping its rows.
class frmDTS : public OnceWindow<frmDTS>
{
    Q_OBJECT

public:
    frmDTS();

    QLabel *Label1;
    QLineEdit *txtDataName;
    QLabel *Label2;
    QLineEdit *txtAccess;
    QToolButton *cmdMdbDir;
    QGroupBox *directionFrame;
    QRadioButton *opSqlToAccess;
    QRadioButton *opAccessToSQL;
    QGroupBox *existingRowsFrame;
    QRadioButton *ClsData;
    QRadioButton *SaveData;
    QPushButton *cmdDts;
    QPushButton *cmdCancel;
    QProgressBar *pgbDTS;

protected:
    void load() override;
    void onUnload() override;

private:
    QWidget *buildNameRows();
    QWidget *buildOptionFrames();
    void exportChosen();
    void importChosen();
    void browse();
    void cmdDts_Click();
    void finish();
};

} // namespace terravol
