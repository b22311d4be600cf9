/*
 * Prepares settings, calls Main() and checks the windows that are up, the messages shown and the
 * state in terravolMain(). The saved database type picks the road: kAccessType opens the desktop
 * file at once, while kServerType or an unknown type shows the login window first and connects
 * when its OK button is clicked. Settings therefore have to be saved before Main() is called.
 * Tests that run several cases in one body call TearDown() and SetUp() between them, so that no
 * window, message or setting of one case is taken for a result of the next.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include "data/ConnectSetting.h"
#include "data/InstallationSettings.h"
#include "data/ProjectSchema.h"
#include "database/frmDatabase.h"
#include "platform/settings/SettingsStore.h"
#include "shell/Main.h"
#include "shell/frmLogin.h"
#include "shell/frmSplash.h"
#include "shell/frmToolBars.h"
#include "support/FaultMakers.h"
#include "support/ProgramWindows.h"
#include "support/ProjectDatabases.h"
#include "ui/ProjectDatabaseChecks.h"
#include "ui/SplashProgress.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

// Fails the test at the save itself, so that a setting that was not stored does not show up later
// as a puzzling start-up result.
void saveConnection(const QString &key, const QString &value)
{
    EXPECT_FALSE(saveSetting(kConnectSection, key, value).isError());
}

// A file that cannot be opened gives an empty array, so a missing file compares equal before and
// after a start.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order is fixed: toolbar, database settings, login, splash. Expected lists must follow it.
// isLoaded() is asked first so that looking at a window does not call instance() for one that is
// not loaded. The splash counts as soon as it is loaded, visible or not, so a splash left over
// after start-up breaks the expected list.
QStringList visibleWindows()
{
    QStringList names;
    if (frmToolBars::isLoaded() && frmToolBars::instance().isVisible())
        names << QStringLiteral("frmToolBars");
    if (frmDatabase::isLoaded() && frmDatabase::instance().isVisible())
        names << QStringLiteral("frmDatabase");
    if (frmLogin::isLoaded() && frmLogin::instance().isVisible())
        names << QStringLiteral("frmLogin");
    if (frmSplash::isLoaded())
        names << QStringLiteral("frmSplash");
    return names;
}

class StartupTest : public ProgramWindowTest
{
};

// No connection has been saved, so start-up takes the program folder itself as the desktop file,
// which cannot be opened as a database. Main() still returns true, because a failed connection
// leaves the program running with the settings window.
TEST_F(StartupTest, FirstRunFailsOnTheProgramFolderAndOpensTheSettingsWindow)
{
    ASSERT_TRUE(Main());

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接失败,请检查数据库或数据库名")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::None);
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmDatabase")});
    EXPECT_EQ(terravolMain().ConnectString, ConnectString::desktopFile(QCoreApplication::applicationDirPath()));
    EXPECT_FALSE(terravolMain().DBConnected);
}

// Settings that cannot be read read as their defaults: start-up says why, and leaves the choice of the project
// database to the user rather than trying the program folder.
TEST_F(StartupTest, SettingsThatCannotBeReadAreToldWithTheirReason)
{
    UnsavableSettings unreadable(UnsavableSettings::Kind::FolderInPlace);
    ASSERT_TRUE(unreadable.error().isEmpty()) << unreadable.error().toStdString();

    ASSERT_TRUE(Main());

    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("设置无法读取：设置文件的位置上是一个文件夹。\n设置文件：")
                          + unreadable.file() + QStringLiteral("\n本次运行按默认设置启动，请重新选择项目数据库。")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmDatabase")});
    EXPECT_FALSE(terravolMain().DBConnected);
}

TEST_F(StartupTest, ASecondCopyIsRefused)
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    // The test plays the first copy by holding the lock itself. Two QLockFile objects exclude each
    // other within one process too.
    QLockFile firstCopy(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                            .filePath(QStringLiteral("terravol.lock")));
    ASSERT_TRUE(firstCopy.tryLock());

    EXPECT_FALSE(Main());

    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("本软件己经运行")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_TRUE(ProgramWindow::loadedWindows().isEmpty());
    // The refused start must leave the lock of the first copy in place.
    EXPECT_TRUE(QFileInfo::exists(firstCopy.fileName()));
}

// A copy that could not write its number into the lock (its disk full) leaves an empty lock file, which names no
// running copy: the next start takes it over.
TEST_F(StartupTest, AnEmptyLockFileIsTakenOver)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile empty(QDir(folder).filePath(QStringLiteral("terravol.lock")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    EXPECT_TRUE(Main());

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接失败,请检查数据库或数据库名")});
    // Starts at 0, which is not the number of this process, so a lock that cannot be read fails
    // the comparison below.
    qint64 holder = 0;
    EXPECT_TRUE(QLockFile(empty.fileName()).getLockInfo(&holder, nullptr, nullptr));
    EXPECT_EQ(holder, QCoreApplication::applicationPid());
}

// No runtime folder, and none can be made, nor a file in the working folder (the home disk full): whether
// another copy runs cannot be told, and the program starts without a word about it.
TEST_F(StartupTest, NoPlaceForTheSingleCopyLockLetsTheProgramStart)
{
    const QByteArray tmpDir = qgetenv("TMPDIR");
    const QString workingFolder = QDir::currentPath();
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // Without this variable Qt looks for the runtime folder below the temporary folder. TMPDIR
    // names a plain file, in which no folder can be made, and that leaves only the working folder,
    // made unwritable below.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    QDir::setCurrent(home);
    bool started = false;
    {
        // The block ends the life of fullHome before the working folder and TMPDIR are put back.
        // The result of Main() leaves it through started.
        UnwritableFile fullHome(home);
        ASSERT_TRUE(fullHome.error().isEmpty()) << fullHome.error().toStdString();
        started = Main();
    }
    QDir::setCurrent(workingFolder);
    qputenv("TMPDIR", tmpDir);

    EXPECT_TRUE(started);
    // The same message as on a first run, and no other: the lock is not mentioned.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接失败,请检查数据库或数据库名")});
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmDatabase")});
}

// A project file this user may read but not write is told as such, with what cannot be written, and not
// opened: every window would fail at its first write.
TEST_F(StartupTest, AProjectFileThatCannotBeWrittenIsToldAsSuch)
{
    const QString folder = dir.filePath(QStringLiteral("project"));
    const QString path = QDir(folder).filePath(QStringLiteral("road.db"));
    // There are two ways to fail: the file itself is read-only, or the file could be written but
    // its folder cannot take the journal file that the database keeps beside it. The second
    // message names both folder and file.
    const struct
    {
        QString unwritable;
        QString message;
    } cases[] = {
        {path, QStringLiteral("项目数据库文件只读，本软件无法写入：\n") + path},
        {folder, QStringLiteral("项目数据库文件所在的文件夹不可写，本软件写入时要在其中建立日志文件：\n") + folder
                     + QStringLiteral("\n数据库文件：") + path},
    };
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    // Made once for both cases, so the test folder has to survive the TearDown() and SetUp() calls
    // in the loop.
    ASSERT_TRUE(ProjectSchema::createDesktopFile(path, &error)) << error.toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unwritable.toStdString());
        // The framework has already called SetUp() once and calls TearDown() after the body, so
        // closing first and opening again keeps the calls in pairs.
        TearDown();
        SetUp();
        saveConnection(QStringLiteral("DATABASE_TYPE"), kAccessType);
        saveConnection(QStringLiteral("BKDATABASE_PATH"), path);
        UnwritableFile unwritable(c.unwritable);
        ASSERT_TRUE(unwritable.error().isEmpty()) << unwritable.error().toStdString();

        ASSERT_TRUE(Main());

        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
        EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmDatabase")});
        EXPECT_FALSE(terravolMain().DBConnected);
    }
}

struct DesktopRoadCase
{
    const char *name;
    DesktopFile file;
    // May contain {file}, which the test replaces with the path of the file made for the case.
    QStringList messages;
    // In the order in which visibleWindows() lists them.
    QStringList windows;
    // Expected of both DBConnected and ProjectReady.
    bool connected;
};

// The test framework finds this function by the type's namespace and prints the case by its name
// instead of its raw bytes.
void PrintTo(const DesktopRoadCase &c, std::ostream *out)
{
    *out << c.name;
}

class DesktopRoadTest : public StartupTest, public testing::WithParamInterface<DesktopRoadCase>
{
};

TEST_P(DesktopRoadTest, OpensTheFileOfTheSettings)
{
    const DesktopRoadCase &c = GetParam();
    const QString path = desktopFile(c.file);
    // Read before the start, to prove below that a file which was not accepted has not been
    // altered by the attempt.
    const QByteArray before = contentOf(path);
    saveConnection(QStringLiteral("DATABASE_TYPE"), kAccessType);
    saveConnection(QStringLiteral("BKDATABASE_PATH"), path);

    ASSERT_TRUE(Main());

    // The case is const and replaceInStrings() changes the list it is called on, hence the copy.
    EXPECT_EQ(messages.texts(), QStringList(c.messages).replaceInStrings(QStringLiteral("{file}"), path));
    EXPECT_EQ(visibleWindows(), c.windows);
    EXPECT_EQ(terravolMain().DBConnected, c.connected);
    EXPECT_EQ(terravolMain().ProjectReady, c.connected);
    EXPECT_EQ(terravolMain().ConnectString, ConnectString::desktopFile(path));
    // A missing file must still be missing: trying to open it may not leave a new, empty database
    // behind.
    EXPECT_EQ(QFileInfo::exists(path), c.file != DesktopFile::Missing);
    if (c.connected) {
        EXPECT_TRUE(frmToolBars::instance().Toolbar1->isEnabled());
    } else {
        EXPECT_EQ(contentOf(path), before);
    }
}

// The window lists show how far a start got. A file that opens as a database but is no whole
// project brings up the toolbar together with the settings window, while a truncated or missing
// file brings up the settings window alone. Only the project file connects.
INSTANTIATE_TEST_SUITE_P(
    Files, DesktopRoadTest,
    testing::Values(
        DesktopRoadCase{"ProjectFile",
                        DesktopFile::Project,
                        {QStringLiteral("数据库连接成功")},
                        {QStringLiteral("frmToolBars")},
                        true},
        DesktopRoadCase{"FileWithoutProjectTables",
                        DesktopFile::Foreign,
                        {QStringLiteral("数据连接失败,请重新检查")},
                        {QStringLiteral("frmToolBars"), QStringLiteral("frmDatabase")},
                        false},
        // The message names the file and the tables or columns it lacks.
        DesktopRoadCase{"FileWithOnlyTheContractTable",
                        DesktopFile::ContractsOnly,
                        {lacksProjectTables("{file}")},
                        {QStringLiteral("frmToolBars"), QStringLiteral("frmDatabase")},
                        false},
        DesktopRoadCase{"PointsWithoutElevation",
                        DesktopFile::LacksColumn,
                        {lacksElevationColumn("{file}")},
                        {QStringLiteral("frmToolBars"), QStringLiteral("frmDatabase")},
                        false},
        DesktopRoadCase{
            "TruncatedFile", DesktopFile::Truncated, {kTruncatedFileText}, {QStringLiteral("frmDatabase")}, false},
        DesktopRoadCase{"MissingFile",
                        DesktopFile::Missing,
                        {QStringLiteral("数据连接失败,请检查数据库或数据库名")},
                        {QStringLiteral("frmDatabase")},
                        false}),
    [](const testing::TestParamInfo<DesktopRoadCase> &info) { return std::string(info.param.name); });

// The login road against the test server.
class LoginRoadTest : public StartupTest
{
protected:
    // Creates a scratch project database on the server and saves everything the login window needs
    // except the password, which a test has to type. Calling it again replaces the database, so
    // changes made to its tables in one case are gone in the next.
    void SetUp() override
    {
        StartupTest::SetUp();
        // Skipping here also keeps the test body from running, so the tests can count on project
        // and server being set.
        if (!testServerConfigured())
            GTEST_SKIP() << "no test server";
        project.emplace(Engine::Server);
        ASSERT_TRUE(project->error().isEmpty()) << project->error().toStdString();
        server = project->connectString();
        saveConnection(QStringLiteral("DATABASE_TYPE"), kServerType);
        saveConnection(QStringLiteral("SERVER_NAME"), server.server);
        saveConnection(QStringLiteral("USER_NAME"), server.login);
        saveConnection(QStringLiteral("DATABASE_NAME"), server.database);
    }

    // Starts the program and sends the login form once. The returned window is only good after a
    // failed login, because a successful one unloads it. Main() is checked with EXPECT since
    // ASSERT cannot be used in a function that returns a value.
    frmLogin &logIn(const QString &user, const QString &password)
    {
        EXPECT_TRUE(Main());
        frmLogin &login = frmLogin::instance();
        login.txtUserName->setText(user);
        login.txtPassword->setText(password);
        login.cmdOK->click();
        return login;
    }

    std::optional<ScratchProjectDatabase> project;
    ConnectString server;
};

TEST_F(LoginRoadTest, ShowsTheLoginFilledFromTheSettingsWithoutTouchingTheServer)
{
    ASSERT_TRUE(Main());

    frmLogin &login = frmLogin::instance();
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmLogin")});
    EXPECT_EQ(login.txtServerName->text(), server.server);
    EXPECT_EQ(login.txtUserName->text(), server.login);
    EXPECT_TRUE(login.txtPassword->text().isEmpty());
    // Server and user are already filled in, so the cursor waits in the one box left to type in.
    EXPECT_EQ(login.focusWidget(), login.txtPassword);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(frmDatabase::isLoaded());
    // The password is empty because it is not among the settings. Both connection strings hold
    // this value until the user logs in.
    const ConnectString expected =
        ConnectString::serverDatabase(server.server, server.login, QString(), server.database);
    EXPECT_EQ(terravolMain().SqlConnectString, expected);
    EXPECT_EQ(terravolMain().ConnectString, expected);
}

TEST_F(LoginRoadTest, RightPasswordReachesTheToolbar)
{
    logIn(server.login, server.password);

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接成功")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Information);
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmToolBars")});
    EXPECT_FALSE(frmLogin::isLoaded());
    EXPECT_TRUE(frmToolBars::instance().Toolbar1->isEnabled());
    EXPECT_TRUE(terravolMain().DBConnected);
    EXPECT_TRUE(terravolMain().ProjectReady);
    // Compared with the complete string of the scratch database, no longer with the one built
    // without a password.
    EXPECT_EQ(terravolMain().ConnectString, server);
}

// A database the login reaches that is not a whole project database is refused as the settings window's open
// action refuses it: nothing says it connected, and the toolbar's gate stays closed.
TEST_F(LoginRoadTest, ADatabaseThatIsNotAWholeProjectDatabaseIsRefused)
{
    const struct
    {
        const char *name;
        QString change; // none: the server's own database
        QString lacks;
    } cases[] = {
        {"the server's own database", QString(), QString()},
        {"no points table", QStringLiteral("DROP TABLE DBHDM_POINT"), QStringLiteral("缺少数据表 DBHDM_POINT")},
        {"points without elevation", QStringLiteral("ALTER TABLE DBHDM_POINT DROP COLUMN ELEVATION"),
         QStringLiteral("缺少数据列 DBHDM_POINT.ELEVATION")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // This text holds for the first case, where the database is none of this software's. The
        // other two name what is missing and replace it below.
        QString message = kNotProjectDatabaseText;
        if (c.change.isEmpty()) {
            // Overrides the scratch database name that SetUp() has just saved.
            saveConnection(QStringLiteral("DATABASE_NAME"), kServerMaintenanceDatabase);
        } else {
            // The change goes through a connection of its own, which ends with this block, before
            // the program logs in.
            Database owner;
            ASSERT_TRUE(owner.open(server));
            ASSERT_TRUE(owner.exec(c.change));
            // The first place takes what is missing and the second the database. For the dropped
            // table the text in brackets is 缺少数据表 DBHDM_POINT, followed by the database name on
            // the next line.
            message = QStringLiteral("所选数据库不是本软件的项目数据库（%1）：\n%2").arg(c.lacks, server.database);
        }
        logIn(server.login, server.password);

        EXPECT_EQ(messages.texts(), QStringList{message});
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmLogin")});
        EXPECT_FALSE(frmToolBars::isLoaded());
        EXPECT_FALSE(terravolMain().DBConnected);
        EXPECT_TRUE(frmLogin::isLoaded() && frmLogin::instance().txtPassword->text().isEmpty());
    }
}

// A login that may not read the whole project database is refused for its lack of rights, not as one of a
// database that is none of this software's; one that may read it reaches the toolbar.
TEST_F(LoginRoadTest, WhatTheLoginMayNotReadIsToldAsItsLackOfRights)
{
    for (const LoginRights &c : loginRightsCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Has to come after SetUp(), which makes a new database and fills server anew: the rights
        // are granted in the database of this round.
        const ThrowawayLogin login(QStringLiteral("tv_reader"), c.grants, {}, server);
        logIn(login.name, login.password);

        // Nothing withheld means that the login may read the whole project, so this case has to
        // succeed.
        if (c.withheld.isEmpty()) {
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接成功")});
            EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmToolBars")});
            EXPECT_TRUE(terravolMain().DBConnected);
            continue;
        }
        EXPECT_EQ(messages.texts(), QStringList{lacksRights(c.withheld, server.database)});
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmLogin")});
        EXPECT_FALSE(terravolMain().DBConnected);
    }
}

TEST_F(LoginRoadTest, WrongPasswordKeepsTheLoginWithAnEmptyPasswordBox)
{
    frmLogin &login = logIn(server.login, QStringLiteral("not the password"));

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接失败,请检查 SQL SERVER 服务器或服务器名")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmLogin")});
    // The window stays loaded after a failed login, so the reference is still good here.
    EXPECT_TRUE(login.txtPassword->text().isEmpty());
    EXPECT_FALSE(terravolMain().DBConnected);
}

TEST_F(LoginRoadTest, OnlyTheExactAdministratorReachesTheSettingsWindowAfterAFailedLogin)
{
    struct Case
    {
        bool administratorSet;
        QString user, password;
        bool settingsWindow;
    };
    // Name and password must match to the letter: admin for Admin or S3cret for s3cret is not
    // enough. The last row has no administrator set, and empty boxes must not count as a match for
    // that.
    const Case cases[] = {
        {true, QStringLiteral("Admin"), QStringLiteral("s3cret"), true},
        {true, QStringLiteral("admin"), QStringLiteral("s3cret"), false},
        {true, QStringLiteral("Admin"), QStringLiteral("S3cret"), false},
        {false, QStringLiteral(""), QStringLiteral(""), false},
    };
    for (const Case &c : cases) {
        // Starts from fresh settings, so that the administrator saved for the first three rows is
        // gone when the last one runs.
        TearDown();
        SetUp();
        if (c.administratorSet) {
            EXPECT_FALSE(setAdministrator(QStringLiteral("Admin"), QStringLiteral("s3cret")).isError());
        }
        logIn(c.user, c.password);
        EXPECT_EQ(frmDatabase::isLoaded(), c.settingsWindow)
            << c.user.toStdString() << "/" << c.password.toStdString();
        // Each row fails at the server first, the administrator's too. Only then is the entry
        // compared with the administrator.
        EXPECT_EQ(messages.texts().first(), QStringLiteral("数据连接失败,请检查 SQL SERVER 服务器或服务器名"));
    }
}

TEST_F(StartupTest, AnUnknownTypeTakesTheLoginRoadToTheDesktopFile)
{
    ScratchProjectDatabase project(Engine::Desktop);
    saveConnection(QStringLiteral("DATABASE_TYPE"), QStringLiteral("Access"));
    saveConnection(QStringLiteral("BKDATABASE_PATH"), project.connectString().filePath);

    ASSERT_TRUE(Main());
    ASSERT_EQ(visibleWindows(), QStringList{QStringLiteral("frmLogin")});
    // Clicked with nothing typed: the desktop file from the settings opens without a user name or
    // password.
    frmLogin::instance().cmdOK->click();

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据连接成功")});
    EXPECT_EQ(terravolMain().ConnectString, project.connectString());
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmToolBars")});
}

TEST_F(StartupTest, LoginButtonsEndTheProgramOrOpenTheSettingsWindow)
{
    // Only the type is saved and no server is named. The login window appears all the same, since
    // nothing is contacted before OK is clicked.
    saveConnection(QStringLiteral("DATABASE_TYPE"), kServerType);
    ASSERT_TRUE(Main());
    frmLogin::instance().cmdCancel->click();
    // Ending the program is only counted here, so the test can go on and use the same login window
    // for the other button.
    EXPECT_EQ(programEnds, 1);

    frmLogin::instance().Command1->click();
    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("frmDatabase")});
    EXPECT_FALSE(frmLogin::isLoaded());
}

TEST_F(StartupTest, SplashBarStopsShortOfItsEndAndTheSplashReportsOnlyWhileLoaded)
{
    frmSplash &splash = frmSplash::instance();
    // While the splash is loaded, the reporting interface is the splash itself, so texts and steps
    // sent through it land in this window.
    EXPECT_EQ(&splashProgress(), static_cast<SplashProgress *>(&splash));
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("正在启动系统"));
    EXPECT_TRUE(splash.Timer1->isActive());

    const struct
    {
        int from, step, to;
    } steps[] = {{0, 10, 10}, {110, 10, 120}, {115, 10, 115}, {120, 20, 120}};
    for (const auto &s : steps) {
        splash.setProgress(s.from);
        splash.advance(s.step);
        EXPECT_EQ(splash.StarProgressBar->value(), s.to) << s.from << "+" << s.step;
    }
    splash.setProgress(30);
    // Sends the timer's signal by hand instead of waiting for it. One tick adds 10, so 30 becomes
    // 40.
    QMetaObject::invokeMethod(splash.Timer1, "timeout");
    EXPECT_EQ(splash.StarProgressBar->value(), 40);

    splashProgress().setStatusText(QStringLiteral("正在初始化AUTOCAD"));
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("正在初始化AUTOCAD"));
    splashProgress().unload();
    EXPECT_FALSE(frmSplash::isLoaded());
    // After unloading, the interface is served by another object, so callers can go on reporting
    // without asking whether a splash is there.
    EXPECT_NE(&splashProgress(), static_cast<SplashProgress *>(&splash));
}

} // namespace
} // namespace terravol::test
