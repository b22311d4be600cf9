#include "ui/TerravolMain.h"

#include "data/ConnectSetting.h"
#include "data/ContractsAndProjects.h"

namespace terravol {

namespace {
TerravolMain shared;
}

TerravolMain &TerravolMain::instance()
{
    return shared;
}

void TerravolMain::reset()
{
    shared = TerravolMain{};
}

void GetConnectSetting()
{
    const ConnectSettingValues values = readConnectSetting();
    TerravolMain &main = terravolMain();
    main.DatabaseType = values.databaseType;
    main.DatabaseName = values.databaseName;
    main.BKDatabasePath = values.bkDatabasePath;
    main.ServerName = values.serverName;
    main.UserName = values.userName;
}

void countProjectsIntoGate()
{
    TerravolMain &main = terravolMain();
    Database db;
    // Counted or not, the gate opens: whatever the count says, the work windows may be entered.
    if (db.open(main.ConnectString))
        passOver(ContractsAndProjects(db).projectCount());
    main.ProjectReady = true;
}

} // namespace terravol
