#pragma once

#include "data/ContractsAndProjects.h"
#include "data/GridModel.h"
#include "platform/db/Database.h"
#include "ui/ProgramWindow.h"
#include "ui/UniqueName.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace terravol {

class DataGrid;

// The projects window: the user chooses the current contract section and project, and adds, deletes and
// renames the projects of a contract section. Its finish button makes the chosen project current, in the
// shared state and in the settings every work window reads when it loads. Names of projects are unique in
// the whole database; keys, not names, travel between windows and into the settings.
class frmProSet : public OnceWindow<frmProSet>
{
    Q_OBJECT

public:
    frmProSet();

    // Shows the projects of the contract section chosen in the contract box.
    void cbContract_name_Click();
    // Makes the chosen contract section and the project named in the project box current, in ContractID
    // and ProjectID and in the settings; false when a lookup failed (nothing is saved then).
    bool proSaveReg();
    // The contract box's list, each entry carrying its key; nothing is chosen afterwards and the choice
    // runs nothing. The contract sections window refills it so, then chooses an entry.
    void fillContractList(const QList<ContractRow> &contracts);

    QLabel *Label1;
    QComboBox *cbContract_name;
    QToolButton *cmdContract;
    QLabel *Label2;
    QLineEdit *txtProject_Name;
    DataGrid *DataGrid1;
    QPushButton *cmdAddRecord;
    QPushButton *cmdDelRecord;
    QPushButton *cmdQuit;

    // Suffixes of duplicate names, counted for the whole run.
    static inline terravol::NameCounter NameCounter;

protected:
    void load() override;
    void onUnload() override;

private:
    void addProject();
    void deleteProject();
    void finish();
    void showProject(qint64 id, const QString &name);
    void followGrid();
    DbResult<std::optional<qint64>> chosenContract();

    Database m_db;
    GridModel m_projects{m_db}; // after m_db, so it goes first
    // The project the project box was filled from, while the box still shows its name.
    qint64 m_boxProject = 0;
};

} // namespace terravol
