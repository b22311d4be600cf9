/*
 * Runs start-up: Main links the windows to each other, reads the connection settings, claims the
 * single running copy and then takes one of two roads by database type. The desktop road checks
 * and opens the project file, attaches the drawing window and logs in by itself; the login road
 * fills in the login window and leaves the rest to the user. Both pass their connection string on
 * through the shared TerravolMain object. Where the project database can't be used, the database
 * window is shown and the program keeps running.
 */
#include "shell/Main.h"

#include <QLineEdit>

#include "data/ConnectSetting.h"
#include "data/CurrentProject.h"
#include "database/frmDatabase.h"
#include "project/frmLine.h"
#include "project/frmProSet.h"
#include "project/frmStation.h"
#include "platform/db/Database.h"
#include "platform/messages/MessageService.h"
#include "platform/settings/SettingsStore.h"
#include "sections/frmPoint.h"
#include "sections/frmPoint_Nv.h"
#include "shell/SingleInstance.h"
#include "shell/frmLogin.h"
#include "shell/frmSplash.h"
#include "shell/frmToolBars.h"
#include "ui/CadLink.h"
#include "ui/ProjectDatabaseChecks.h"
#include "ui/ShellLinks.h"
#include "ui/WindowLinks.h"
#include "ui/TerravolMain.h"

namespace terravol {

namespace {

void startDesktopRoad()
{
    TerravolMain &m = terravolMain();
    m.ConnectString = ConnectString::desktopFile(m.BKDatabasePath);
    m.DBConnected = false;
    // A file that can't be written ends the road before any connection is tried; the database
    // window lets the user choose another.
    if (!projectFileWritable(m.ConnectString)) {
        frmDatabase::instance().show();
        return;
    }
    Database db;
    if (!db.open(m.ConnectString)) {
        tellOpenFailure(db.lastError(), QStringLiteral("数据连接失败,请检查数据库或数据库名"), MsgIcon::None);
        frmDatabase::instance().show();
        return;
    }
    // The file opened but is not accepted as a project database; unlike the two exits above, this
    // one shows the toolbar as well.
    if (!holdsProjectDatabase(db, QStringLiteral("数据连接失败,请重新检查"), MsgIcon::None)) {
        frmToolBars::instance().show();
        frmDatabase::instance().show();
        return;
    }
    frmSplash &splash = frmSplash::instance();
    splash.show();
    frmSplash::hold(startupWaits().desktopRoad);
    splash.advance(10);
    // Unloads the splash when it ends, whether or not a drawing window was attached, so the road
    // goes on without one.
    InitAutoCAD();
    frmToolBars::instance().show();
    // Runs the database window's button handler directly, so the user need not click it.
    frmDatabase::instance().cmdLogDatabase_Click();
}

// The server string is built from the settings alone: nobody has typed a password yet.
void startLoginRoad()
{
    TerravolMain &m = terravolMain();
    frmLogin &login = frmLogin::instance();
    login.txtServerName->setText(m.ServerName);
    login.txtUserName->setText(m.UserName);
    login.show();
    m.ContractID = 1;
    m.ProjectID = currentProjectIdSetting();
    if (m.DatabaseType != kServerType) {
        m.ConnectString = ConnectString::desktopFile(m.BKDatabasePath);
        return;
    }
    // The empty QString stands in the password's place.
    m.SqlConnectString = ConnectString::serverDatabase(m.ServerName, m.UserName, QString(), m.DatabaseName);
    m.ConnectString = m.SqlConnectString;
}

} // namespace

void installShellLinks()
{
    setShellLinks({[] { frmToolBars::instance().show(); }, frmToolBars::enableToolbarIfLoaded, frmLogin::unload});
    // Each link is answered by the window that owns the operation: the point windows, the station and line
    // windows, the database settings and projects windows.
    WindowLinks links;
    // isLoaded is asked first, so a window that is not loaded is left alone.
    links.enableTrapezoidWindow = [] {
        if (frmPoint_Nv::isLoaded())
            frmPoint_Nv::instance().setEnabled(true);
    };
    links.unloadTrapezoidWindow = frmPoint_Nv::unload;
    links.showStationWindow = [] { frmStation::showInstance(); };
    links.showLineWindow = [] { frmLine::showInstance(); };
    links.showDatabaseWindow = [] { frmDatabase::instance().show(); };
    links.unloadProjectsWindow = frmProSet::unload;
    links.loadedPointWindow = []() -> QWidget * { return frmPoint::isLoaded() ? &frmPoint::instance() : nullptr; };
    links.refillPointStationList = [] { frmPoint::instance().RefillStationList(); };
    links.queryPointLineType = [](const QString &lineTypeName) {
        if (frmPoint::isLoaded())
            frmPoint::instance().QueryLineType(lineTypeName);
    };
    setWindowLinks(links);
}

// One object for the whole run, handed out by reference: a wait changed before Main runs is the
// one the splash is held for.
StartupWaits &startupWaits()
{
    static StartupWaits waits;
    return waits;
}

bool Main()
{
    installShellLinks();
    GetConnectSetting();
    // Only HeldByAnotherCopy stops the start; CannotTell goes on like Claimed.
    if (claimSingleInstance() == InstanceClaim::HeldByAnotherCopy) {
        showMessage(QStringLiteral("本软件己经运行"), MsgIcon::Critical);
        return false;
    }
    // Unreadable settings read as their defaults, which name no project database: the user chooses one.
    if (const SettingsReadError unreadable = settingsReadError(); unreadable.isError()) {
        showMessage(unreadable.text() + QStringLiteral("\n本次运行按默认设置启动，请重新选择项目数据库。"),
                    MsgIcon::Exclamation);
        frmDatabase::instance().show();
        return true;
    }
    if (terravolMain().DatabaseType == kAccessType)
        startDesktopRoad();
    else
        startLoginRoad();
    return true;
}

} // namespace terravol
