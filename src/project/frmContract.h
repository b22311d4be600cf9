#pragma once

#include "data/GridModel.h"
#include "platform/db/Database.h"
#include "ui/OpenerLink.h"
#include "ui/ProgramWindow.h"
#include "ui/UniqueName.h"

class QPushButton;

namespace terravol {

class DataGrid;

// The contract sections window, a child of the projects window: it adds, deletes and renames contract
// sections. While it is open the projects window is disabled; when it closes, the projects window gets the
// new list of contract sections and shows the projects of the last one.
class frmContract : public OnceWindow<frmContract>
{
    Q_OBJECT

public:
    frmContract();

    DataGrid *DataGrid1;
    QPushButton *cmdAddRecord;
    QPushButton *cmdDelRecord;
    QPushButton *cmdQuit;

    // Suffixes of duplicate names, counted for the whole run; the projects window counts its own.
    static inline terravol::NameCounter NameCounter;

protected:
    void load() override;
    void onUnload() override;

private:
    void addContract();
    void deleteContract();

    Database m_db;
    GridModel m_contracts{m_db}; // after m_db, so it goes first
    OpenerLink m_opener;
};

} // namespace terravol
