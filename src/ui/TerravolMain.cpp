/*
 * Keeps one static state object, which the free functions here reach through terravolMain() to
 * store settings, remember the failure last told and open the toolbar's gate.
 */
#include "ui/TerravolMain.h"

#include "data/ConnectSetting.h"
#include "data/ContractsAndProjects.h"
#include "platform/messages/MessageService.h"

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
    // Assigns over the same object, so references from instance() stay valid and see the default
    // values.
    shared = TerravolMain{};
}

// Changes the five plain setting fields only; ConnectString and SqlConnectString stay as they
// were.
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

void tellUnsavedSettings(const SettingsSaveError &failure)
{
    SettingsSaveError &told = terravolMain().unsavedSettingsTold;
    if (!failure.isError() || (failure.file == told.file && failure.reason == told.reason))
        return;
    // Recorded before the message is shown, so the same failure arriving during that call is not
    // told again.
    told = failure;
    showMessage(failure.text() + QStringLiteral("\n本次运行仍按所做的选择工作，程序再次启动时这些选择不再保留。"),
                MsgIcon::Exclamation);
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
