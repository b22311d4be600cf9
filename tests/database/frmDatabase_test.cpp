/*
 * Drives the database settings window through its own boxes and buttons and checks three things
 * after an action: the messages told, the connection settings saved, and the state of the main
 * object (connected, project ready, connection string). The fixtures collect messages in a shared
 * list and take file dialog answers in advance, so a test that judges an action often clears the
 * list just before it. A successful open unloads the window, so tests that go on afterwards fetch
 * it again through instance(). Desktop files are covered by a table of outcomes, both engines by a
 * parameterised suite, and server work by a fixture that skips without a configured test server.
 */
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

#include "data/ConnectSetting.h"
#include "data/ProjectSchema.h"
#include "database/frmDatabase.h"
#include "platform/settings/SettingsStore.h"
#include "project/frmProSet.h"
#include "shell/frmLogin.h"
#include "shell/frmToolBars.h"
#include "support/FaultMakers.h"
#include "support/ProgramWindows.h"
#include "support/ProjectDatabases.h"
#include "ui/TerravolMain.h"

namespace terravol::test {
namespace {

// Reads the entry as getSetting() returns it, so that a test can search the stored value for the
// plain password.
QString storedPassword()
{
    return getSetting(kConnectSection, QStringLiteral("PASSWORD"));
}

// A failed open is recorded but does not stop the function, because the ASSERT macros need a
// function that returns void. The result is then an empty array.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class DatabaseWindowTest : public ProgramWindowTest
{
protected:
    // Chooses a type as a user picks it from the list.
    static void chooseType(frmDatabase &window, const QString &type)
    {
        window.cbDatabase_type->setCurrentIndex(window.cbDatabase_type->findText(type));
        // setCurrentIndex() does not raise activated(), which Qt sends only for a choice by the
        // user, so the signal is emitted by hand. Without it the window's reaction to a choice
        // would not run.
        emit window.cbDatabase_type->activated(window.cbDatabase_type->currentIndex());
    }
};

TEST_F(DatabaseWindowTest, FirstLoadShowsTheDefaultsInDesktopMode)
{
    frmDatabase &window = frmDatabase::instance();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("工程库设置维护"));
    EXPECT_EQ(window.cbDatabase_type->currentText(), kAccessType);
    EXPECT_EQ(window.BKDBPath->text(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(window.cbServer_name->currentText(), QStringLiteral("(Local)"));
    EXPECT_EQ(window.cbUser_name->currentText(), QStringLiteral("sa"));
    EXPECT_TRUE(window.cbDataBase->currentText().isEmpty());
    EXPECT_TRUE(window.txtPassWord->text().isEmpty());
    // The type can be changed only where Qt has its PostgreSQL driver, so the expected value is
    // worked out on the running machine instead of being fixed.
    EXPECT_EQ(window.cbDatabase_type->isEnabled(), QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));
    // The casts give the braced list one element type; a range-for cannot deduce one from pointers
    // to different widget classes.
    for (QWidget *serverControl :
         {static_cast<QWidget *>(window.cbServer_name), static_cast<QWidget *>(window.cbUser_name),
          static_cast<QWidget *>(window.txtPassWord), static_cast<QWidget *>(window.cbDataBase),
          static_cast<QWidget *>(window.cmdCreateDatabase), static_cast<QWidget *>(window.cmdDT)})
        EXPECT_FALSE(serverControl->isEnabled()) << serverControl->objectName().toStdString();
    EXPECT_TRUE(window.BKDBPath->isEnabled());
    EXPECT_TRUE(window.Command2->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DatabaseWindowTest, DatabaseNameTakesOnlyLettersDigitsAndUnderscore)
{
    frmDatabase &window = frmDatabase::instance();
    window.cbDatabase_type->setEditText(kServerType);
    // Setting the edit text does not count as a choice, so SetButton() is called to bring the
    // controls in line with the type. The database box starts disabled in desktop mode, and a
    // disabled box takes no keys.
    window.SetButton();
    window.show();
    // The hyphen, the dot and the space must be dropped: "Road-1.a b" leaves "Road1ab", the
    // Chinese character adds nothing, and "_2" makes it "Road1ab_2".
    QTest::keyClicks(window.cbDataBase->lineEdit(), QStringLiteral("Road-1.a b"));
    // This character has no Latin key to click, so the event is built by hand with key 0 and
    // carries the character as its text.
    QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
    QCoreApplication::sendEvent(window.cbDataBase->lineEdit(), &chinese);
    QTest::keyClicks(window.cbDataBase->lineEdit(), QStringLiteral("_2"));
    QTest::keyClick(window.cbDataBase->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(window.cbDataBase->currentText(), QStringLiteral("Road1ab_2"));
    // Editing keys must get past the character filter: Backspace takes off the last digit, and the
    // Tab below still moves the focus on.
    QTest::keyClick(window.cbDataBase->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(window.cbDataBase->currentText(), QStringLiteral("Road1ab_"));

    // A widget gains keyboard focus only in the active window, so the window is activated before
    // setFocus(); otherwise the check that Tab leaves the box would prove nothing.
    QApplication::setActiveWindow(&window);
    window.cbDataBase->setFocus();
    QTest::keyClick(window.cbDataBase->lineEdit(), Qt::Key_Tab);
    EXPECT_FALSE(window.cbDataBase->hasFocus());
}

TEST_F(DatabaseWindowTest, ATypedTypeStaysAsTypedUntilAnEntryIsChosen)
{
    frmDatabase &window = frmDatabase::instance();
    window.show();
    QApplication::setActiveWindow(&window);
    QTest::keyClick(window.cbDatabase_type, Qt::Key_Down);
    // The rest of the test depends on this starting entry: the Up key at the end steps from it to
    // the server type.
    ASSERT_EQ(window.cbDatabase_type->currentText(), kAccessType);
    // By default an editable combo box completes text without regard to case and could swap what
    // was typed for the list's entry. The two spellings and the bare "S" must each survive Return
    // and Tab unchanged and leave the server boxes disabled.
    for (const QString &typed : {QStringLiteral("sql server"), QStringLiteral("SQL SERVER"), QStringLiteral("S")}) {
        window.cbDatabase_type->setFocus();
        window.cbDatabase_type->clearEditText();
        QTest::keyClicks(window.cbDatabase_type->lineEdit(), typed);
        QTest::keyClick(window.cbDatabase_type->lineEdit(), Qt::Key_Return);
        QTest::keyClick(window.cbDatabase_type->lineEdit(), Qt::Key_Tab);
        EXPECT_EQ(window.cbDatabase_type->currentText(), typed);
        EXPECT_FALSE(window.cbServer_name->isEnabled()) << typed.toStdString();
    }
    EXPECT_TRUE(messages.texts().isEmpty());

    window.cbDatabase_type->setFocus();
    // An arrow key picks an entry as a user's choice does, so this time the type takes effect and
    // the server boxes are enabled.
    QTest::keyClick(window.cbDatabase_type, Qt::Key_Up);
    EXPECT_EQ(window.cbDatabase_type->currentText(), kServerType);
    EXPECT_TRUE(window.cbServer_name->isEnabled());
}

TEST_F(DatabaseWindowTest, PasswordBoxesShowAStarForEachCharacter)
{
    for (QLineEdit *box : {frmDatabase::instance().txtPassWord, frmLogin::instance().txtPassword}) {
        // The password box of the database window is disabled in desktop mode and would ignore the
        // keys.
        box->setEnabled(true);
        QTest::keyClicks(box, QStringLiteral("pa55"));
        // displayText() gives what is drawn on screen, while text() would return the password
        // itself. The mask character otherwise depends on the widget style, so the star has to be
        // checked.
        EXPECT_EQ(box->displayText(), QStringLiteral("****")) << box->objectName().toStdString();
    }
}

TEST_F(DatabaseWindowTest, BrowseSavesEveryBoxOrRestoresThemWhenCancelled)
{
    frmDatabase &window = frmDatabase::instance();
    window.cbUser_name->setEditText(QStringLiteral("surveyor"));
    window.txtPassWord->setText(QStringLiteral("pa55word"));
    // The answer is laid ready before the click, because click() runs the whole browse action,
    // dialog included, before it returns.
    answerFileDialog(QStringLiteral("/data/road.db"));
    window.Command2->click();

    EXPECT_EQ(fileDialogTitles, QStringList{QStringLiteral("选择数据库文件")});
    EXPECT_TRUE(fileDialogFilters.first().startsWith(QStringLiteral("ACCESS文件(*.db);;所有文件")));
    const ConnectSettingValues saved = readConnectSetting();
    EXPECT_EQ(saved.bkDatabasePath, QStringLiteral("/data/road.db"));
    EXPECT_EQ(saved.userName, QStringLiteral("surveyor"));
    // Two checks are needed: the password must have been saved at all, and the saved value must
    // not contain it in plain form.
    EXPECT_FALSE(storedPassword().isEmpty());
    EXPECT_FALSE(storedPassword().contains(QStringLiteral("pa55word")));

    window.cbUser_name->setEditText(QStringLiteral("unsaved"));
    // An empty file name is what a cancelled dialog returns. The boxes then go back to the saved
    // settings, so "unsaved" gives way to "surveyor" from the first browse.
    answerFileDialog(QString());
    window.Command2->click();
    EXPECT_EQ(window.BKDBPath->text(), QStringLiteral("/data/road.db"));
    EXPECT_EQ(window.cbUser_name->currentText(), QStringLiteral("surveyor"));
}

// One row of the outcome table. The message may hold "{file}", which the test replaces with the
// real path, since that path is not known when the table is built. Most of the expectations follow
// from connected alone.
struct OpenCase
{
    const char *name;
    DesktopFile file;
    QString message;
    MsgIcon icon;
    bool connected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// OpenCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const OpenCase &c, std::ostream *out)
{
    *out << c.name;
}

class OpenActionTest : public DatabaseWindowTest, public testing::WithParamInterface<OpenCase>
{
};

// Every outcome from the hidden window, as start-up runs it, and from the finish button of the shown one.
TEST_P(OpenActionTest, OpensTheDesktopFileOfThePathBox)
{
    const OpenCase &c = GetParam();
    const QString path = desktopFile(c.file);
    for (const bool fromFinishButton : {false, true}) {
        // Set-up and tear-down are called by hand so that the second pass does not inherit the
        // first one's connection and windows. GoogleTest also calls both around the body, so
        // SetUp() runs twice before the first pass and TearDown() twice after the last; both must
        // bear that.
        SetUp();
        // A made-up server connection that opening a desktop file must leave alone; its server "s"
        // is looked for again below.
        terravolMain().SqlConnectString = ConnectString::serverDatabase(QStringLiteral("s"), QStringLiteral("u"),
                                                                        QStringLiteral("p"), QStringLiteral("d"));
        // Both windows are loaded beforehand so that the checks can tell success, which unloads
        // them, from failure, which leaves them loaded.
        frmLogin::instance();
        frmProSet::instance();
        messages.clear();
        frmDatabase &window = frmDatabase::instance();
        window.BKDBPath->setText(path);
        if (fromFinishButton) {
            window.show();
            window.Command1->click();
        } else {
            window.cmdLogDatabase_Click();
        }

        // This has to be an ASSERT, because the next line takes the first message and would have
        // nothing to take from an empty list.
        ASSERT_EQ(messages.texts(), QStringList{QString(c.message).replace("{file}", path)}) << fromFinishButton;
        EXPECT_EQ(messages.messages().first().icon, c.icon);
        const TerravolMain &m = terravolMain();
        EXPECT_EQ(m.DBConnected, c.connected);
        EXPECT_EQ(m.ProjectReady, c.connected);
        // The connection string names the chosen file even when the open fails, whereas the saved
        // setting below takes the path only on success.
        EXPECT_EQ(m.ConnectString, ConnectString::desktopFile(path));
        EXPECT_EQ(m.SqlConnectString.server, QStringLiteral("s"));
        EXPECT_EQ(readConnectSetting().bkDatabasePath == path, c.connected);
        EXPECT_EQ(frmDatabase::isLoaded(), !c.connected);
        EXPECT_EQ(frmLogin::isLoaded(), !c.connected);
        EXPECT_EQ(frmProSet::isLoaded(), !c.connected);
        EXPECT_EQ(frmToolBars::isLoaded() && frmToolBars::instance().isVisible(), c.connected);
        // Success has unloaded the window, so the reference may be used only after a failure. From
        // the hidden window, Foreign, ContractsOnly and LacksColumn bring it up, while Truncated,
        // Missing and Empty leave it hidden: for Truncated with fromFinishButton false, every term
        // of the expression is false. From the finish button it stays visible in each case.
        if (!c.connected) {
            EXPECT_EQ(window.isVisible(), fromFinishButton || c.file == DesktopFile::Foreign
                                              || c.file == DesktopFile::ContractsOnly
                                              || c.file == DesktopFile::LacksColumn);
        }
        // SQLite creates a missing file when it opens one in its default mode, so this checks that
        // a mistyped path does not leave a new empty file behind.
        EXPECT_EQ(QFileInfo::exists(path), c.file != DesktopFile::Missing && c.file != DesktopFile::Empty);
        TearDown();
    }
}

// The name of each case becomes the end of the test's name, so it must be unique and hold only
// letters, digits or underscores. A new outcome needs a row here and, if it brings the hidden
// window up, a term in the visibility check above.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OpenActionTest,
    testing::Values(
        OpenCase{"ProjectFile", DesktopFile::Project, QStringLiteral("数据库连接成功"), MsgIcon::Information, true},
        OpenCase{"FileWithoutProjectTables", DesktopFile::Foreign, QStringLiteral("所选项目数据库不是本软件数据库！"),
                 MsgIcon::Critical, false},
        OpenCase{"FileWithOnlyTheContractTable", DesktopFile::ContractsOnly, lacksProjectTables("{file}"),
                 MsgIcon::Critical, false},
        OpenCase{"PointsWithoutElevation", DesktopFile::LacksColumn, lacksElevationColumn("{file}"), MsgIcon::Critical,
                 false},
        // A file that is there but damaged is told as damaged, not as a wrong name.
        OpenCase{"TruncatedFile", DesktopFile::Truncated, kTruncatedFileText, MsgIcon::Critical, false},
        OpenCase{"MissingFile", DesktopFile::Missing, QStringLiteral("数据连接失败,请检查服务器、服务器名或项目名！"),
                 MsgIcon::Exclamation, false},
        OpenCase{"EmptyPath", DesktopFile::Empty, QStringLiteral("数据连接失败,请检查服务器、服务器名或项目名！"),
                 MsgIcon::Exclamation, false}),
    [](const testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

// A file that turns out not to be a project database, wholly or in part, keeps every byte, and nothing is left
// beside it.
TEST_F(DatabaseWindowTest, AFailedOpenLeavesTheFileAsItWas)
{
    const QString notOurs = QStringLiteral("所选项目数据库不是本软件数据库！");
    const QString cannotOpen = QStringLiteral("数据连接失败,请检查服务器、服务器名或项目名！");
    const QString emptyFile = dir.filePath(QStringLiteral("empty.db"));
    const QString textFile = dir.filePath(QStringLiteral("notes.db"));
    // The two files fail differently. SQLite takes a file of zero bytes as a valid database
    // without tables, so it opens and is refused as not this software's; the text file is no
    // database at all and cannot be opened.
    for (const auto &[path, bytes] :
         {std::pair{emptyFile, QByteArray()}, std::pair{textFile, QByteArray("K0+000 fill 12.5\nK0+020 cut 3.1\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString contractsOnly = desktopFile(DesktopFile::ContractsOnly);
    const struct
    {
        QString path;
        QString message;
    } cases[] = {{emptyFile, notOurs},
                 {textFile, cannotOpen},
                 {desktopFile(DesktopFile::Foreign), notOurs},
                 {contractsOnly, lacksProjectTables(contractsOnly)}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = readAll(c.path);
        // The names in the folder are compared as well as the bytes, because SQLite may put a
        // journal beside a file it writes to. All the case files are made before the loop, so the
        // list should stay the same throughout.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        messages.clear();
        frmDatabase &window = frmDatabase::instance();
        window.BKDBPath->setText(c.path);
        window.cmdLogDatabase_Click();

        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_FALSE(terravolMain().DBConnected);
        EXPECT_EQ(readAll(c.path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    }
}

// A file in a folder this user may not write is told as such, not as a wrong name, and not opened.
TEST_F(DatabaseWindowTest, AProjectFileInAFolderThatCannotBeWrittenIsToldAsSuch)
{
    const QString folder = dir.filePath(QStringLiteral("project"));
    const QString path = QDir(folder).filePath(QStringLiteral("road.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    ASSERT_TRUE(ProjectSchema::createDesktopFile(path, &error)) << error.toStdString();
    // The project file is made first, since nothing could be created in the folder once it refuses
    // writing. The error check that follows stops the test if the folder could not be brought into
    // that state.
    UnwritableFile unwritable(folder);
    ASSERT_TRUE(unwritable.error().isEmpty()) << unwritable.error().toStdString();
    frmDatabase &window = frmDatabase::instance();
    window.show();
    window.BKDBPath->setText(path);
    window.cmdLogDatabase->click();

    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("项目数据库文件所在的文件夹不可写")));
    EXPECT_TRUE(messages.texts().first().contains(path));
    EXPECT_FALSE(terravolMain().DBConnected);
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(readConnectSetting().bkDatabasePath, path);
}

// A catalogue that cannot be read is told as such, with the engine's words: it says nothing of whether the
// database is one of this software's. Here a table of the file is one of a module this engine does not have.
TEST_F(DatabaseWindowTest, ACatalogueThatCannotBeReadIsToldForWhatItIs)
{
    const QString path = desktopFile(DesktopFile::Project);
    {
        // The inner block ends this connection before the window opens the same file.
        Database file;
        ASSERT_TRUE(file.open(ConnectString::desktopFile(path)));
        // An ordinary CREATE VIRTUAL TABLE would fail at once for want of the module. With
        // writable_schema on, the row can be put straight into sqlite_master, and the trouble
        // appears only when the catalogue is next read.
        ASSERT_TRUE(file.exec(QStringLiteral("PRAGMA writable_schema = ON")));
        ASSERT_TRUE(file.exec(QStringLiteral("INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES "
                                             "('table', 'ghost', 'ghost', 0, "
                                             "'CREATE VIRTUAL TABLE ghost USING no_such_module()')")))
            << file.lastError().text.toStdString();
    }
    frmDatabase &window = frmDatabase::instance();
    window.show();
    window.BKDBPath->setText(path);
    window.cmdLogDatabase->click();

    ASSERT_EQ(messages.texts().size(), 1);
    const QString told = messages.texts().first();
    // Only the beginning, with the engine's words, and the end, with the path, are pinned down, so
    // the text the engine may add after the module name does not matter.
    EXPECT_TRUE(
        told.startsWith(QStringLiteral("无法读取所选数据库的数据表目录（数据库错误: no such module: no_such_module")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("）：\n") + path)) << told.toStdString();
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_FALSE(terravolMain().DBConnected);
    EXPECT_TRUE(window.isVisible());
}

// Settings the file cannot take are told once, with the file and the reason, and hold for the run: the
// window opened again shows the path chosen.
TEST_F(DatabaseWindowTest, SettingsThatCannotBeSavedAreToldOnceAndHoldForTheRun)
{
    const QString path = desktopFile(DesktopFile::Project);
    // Puts a folder where the settings file belongs, so that saving fails although the database
    // itself opens normally.
    UnsavableSettings unsavable(UnsavableSettings::Kind::FolderInPlace);
    ASSERT_TRUE(unsavable.error().isEmpty()) << unsavable.error().toStdString();
    // The second round shows that the warning is not repeated: two opens give "connected", the
    // warning, "connected", which makes three messages and not four.
    for (int open = 0; open < 2; ++open) {
        frmDatabase &window = frmDatabase::instance();
        window.show();
        window.BKDBPath->setText(path);
        window.cmdLogDatabase->click();
        EXPECT_FALSE(frmDatabase::isLoaded());
    }

    const QString connected = QStringLiteral("数据库连接成功");
    EXPECT_EQ(
        messages.texts(),
        (QStringList{connected,
                     QStringLiteral("设置无法保存：设置文件的位置上是一个文件夹。\n设置文件：") + unsavable.file()
                         + QStringLiteral("\n本次运行仍按所做的选择工作，程序再次启动时这些选择不再保留。"),
                     connected}));
    EXPECT_EQ(messages.messages().at(1).icon, MsgIcon::Exclamation);
    EXPECT_TRUE(terravolMain().DBConnected);
    // The second success unloaded the window, so instance() loads it afresh and the path must come
    // from the settings held in memory, not from a box left filled.
    EXPECT_EQ(frmDatabase::instance().BKDBPath->text(), path);
}

// The open action on the project database of either engine, its schema or its access changed first.
class OpenProjectDatabaseTest : public ProjectWindowTest
{
protected:
    // Fills only the boxes that the engine uses. Setting the edit texts raises no activated()
    // signal, so the server's lists are not fetched as they are when a type is chosen, and
    // clearing the messages just before the click leaves only those of the open.
    void open()
    {
        const ConnectString &where = scratch->connectString();
        frmDatabase &window = frmDatabase::instance();
        if (GetParam() == Engine::Server) {
            window.cbDatabase_type->setEditText(kServerType);
            window.cbServer_name->setEditText(where.server);
            window.cbUser_name->setEditText(where.login);
            window.txtPassWord->setText(where.password);
            window.cbDataBase->setEditText(where.database);
        } else {
            window.BKDBPath->setText(where.filePath);
        }
        messages.clear();
        window.cmdLogDatabase->click();
    }

    // The name by which a refusal refers to the database: the database's own name on a server, the
    // file path on the desktop.
    QString name() const
    {
        return GetParam() == Engine::Server ? scratch->connectString().database : scratch->connectString().filePath;
    }

    // open() does not show the window itself, so finding it visible here shows that a refusal
    // brings it up. The missing toolbar window confirms that the program did not go on to its
    // working state.
    void expectRefused(const QString &message)
    {
        EXPECT_EQ(messages.texts(), QStringList{message});
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        EXPECT_FALSE(terravolMain().DBConnected);
        EXPECT_FALSE(terravolMain().ProjectReady);
        EXPECT_TRUE(frmDatabase::isLoaded() && frmDatabase::instance().isVisible());
        EXPECT_FALSE(frmToolBars::isLoaded());
    }
};

TEST_P(OpenProjectDatabaseTest, APointsTableWithoutElevationIsRefused)
{
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE DBHDM_POINT DROP COLUMN ELEVATION")));
    // The test's own connection is closed first, so that it cannot stand in the way of the one the
    // window opens.
    db.close();
    open();
    expectRefused(lacksElevationColumn(name()));
}

// A read of DBCONTRACT that fails for the database's own sake says what stood in the way: the file's page of
// contracts damaged, or the table held by another user past the wait.
TEST_P(OpenProjectDatabaseTest, AProbeThatFailsIsToldForWhatItIs)
{
    // Declared outside the branch so that it lives to the end of the test. The lock lasts as long
    // as its transaction, which must still be open while open() waits for the table.
    Database holder;
    QString expected;
    if (GetParam() == Engine::Server) {
        ASSERT_TRUE(holder.open(scratch->connectString()));
        // PostgreSQL accepts LOCK TABLE only inside a transaction. ACCESS EXCLUSIVE is the mode
        // that blocks even a plain SELECT; a weaker one would let the read through.
        ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(holder.exec(QStringLiteral("LOCK TABLE DBCONTRACT IN ACCESS EXCLUSIVE MODE")));
        expected = QStringLiteral("数据库被其他用户占用，等待超时");
    } else {
        // An empty string means that the damage was done; otherwise it holds the reason, which the
        // failed ASSERT prints.
        ASSERT_EQ(damageTablePage(db, "DBCONTRACT"), QString());
        expected = QStringLiteral("数据库文件已损坏");
    }
    open();

    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(expected)) << messages.texts().first().toStdString();
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
    EXPECT_FALSE(terravolMain().DBConnected);
    EXPECT_TRUE(frmDatabase::instance().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, OpenProjectDatabaseTest, bothEngines(), engineName);

TEST_F(DatabaseWindowTest, OnlyTheExactServerTypeLeavesTheDesktopFile)
{
    frmDatabase &window = frmDatabase::instance();
    window.BKDBPath->setText(missingFile());
    // Differs from the server type only in its letters' case, so the open must still go to the
    // file of the path box. The file does not exist, but the connection string shows which target
    // was tried.
    window.cbDatabase_type->setEditText(QStringLiteral("sql server"));
    window.cmdLogDatabase_Click();
    EXPECT_EQ(terravolMain().ConnectString, ConnectString::desktopFile(missingFile()));

    // The connection of the creation takes the desktop path of the settings, not of the box.
    terravolMain().BKDatabasePath = QStringLiteral("/saved.db");
    window.SetConnString();
    EXPECT_EQ(terravolMain().ConnectString, ConnectString::desktopFile(QStringLiteral("/saved.db")));
}

// The server side against the test server.
class ServerSettingsTest : public DatabaseWindowTest
{
protected:
    // The skip returns from here before a project database is made, and GoogleTest does not run a
    // test's body after a skip or a fatal failure in SetUp(). The tests can therefore rely on
    // project and server being filled.
    void SetUp() override
    {
        DatabaseWindowTest::SetUp();
        if (!testServerConfigured())
            GTEST_SKIP() << "no test server";
        project.emplace(Engine::Server);
        ASSERT_TRUE(project->error().isEmpty()) << project->error().toStdString();
        server = project->connectString();
    }

    // The type is chosen last because that choice already connects with whatever the boxes hold. A
    // wrong password is therefore told here, before any button is clicked.
    frmDatabase &fillServerBoxes(const QString &password)
    {
        frmDatabase &window = frmDatabase::instance();
        window.cbServer_name->setEditText(server.server);
        window.cbUser_name->setEditText(server.login);
        window.txtPassWord->setText(password);
        window.cbDataBase->setEditText(server.database);
        chooseType(window, kServerType);
        return window;
    }

    // Empty until SetUp() has found a configured test server, so that a skipped test makes no
    // database.
    std::optional<ScratchProjectDatabase> project;
    ConnectString server;
};

QStringList items(const QComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

TEST_F(ServerSettingsTest, ChoosingTheServerTypeListsItsDatabasesAndLoginsAndKeepsTheBoxes)
{
    Database cluster;
    ASSERT_TRUE(cluster.open(server));
    // The double quotes belong to the SQL, which needs them for a role name with capitals and a
    // backslash. In the list the part before the backslash must be gone, leaving "Administrators".
    const QString builtinAdministrators = QStringLiteral("\"BUILTIN\\Administrators\"");
    cluster.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(builtinAdministrators));
    frmDatabase &window = fillServerBoxes(server.password);
    // Roles belong to the whole server, not to one database, so this one is dropped as soon as the
    // list is filled and before a check can fail.
    cluster.exec(QStringLiteral("DROP ROLE %1").arg(builtinAdministrators));

    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(items(window.cbDataBase).contains(server.database));
    EXPECT_FALSE(items(window.cbDataBase).contains(QStringLiteral("postgres")));
    EXPECT_FALSE(items(window.cbDataBase).contains(QStringLiteral("template1")));
    EXPECT_TRUE(items(window.cbUser_name).contains(server.login));
    EXPECT_TRUE(items(window.cbUser_name).contains(QStringLiteral("Administrators")));
    EXPECT_FALSE(items(window.cbUser_name).contains(QStringLiteral("BUILTIN\\Administrators")));
    EXPECT_EQ(items(window.cbServer_name), QStringList{server.server});
    EXPECT_EQ(window.cbDataBase->currentText(), server.database);
    EXPECT_EQ(window.cbUser_name->currentText(), server.login);
    EXPECT_EQ(window.cbServer_name->currentText(), server.server);
    EXPECT_TRUE(window.cbServer_name->isEnabled());
    EXPECT_FALSE(window.BKDBPath->isEnabled());
    const ConnectSettingValues saved = readConnectSetting();
    EXPECT_EQ(saved.databaseType, kServerType);
    EXPECT_EQ(saved.databaseName, server.database);
    // Choosing a type saves the type and the names but not the password; that is stored when the
    // database is opened.
    EXPECT_TRUE(storedPassword().isEmpty());
}

TEST_F(ServerSettingsTest, AWrongPasswordLeavesListsAndSettingsAlone)
{
    frmDatabase &window = fillServerBoxes(QStringLiteral("wrong"));

    // No button is clicked: the message comes from choosing the type in fillServerBoxes(). The
    // list stays empty and the saved type remains the desktop one.
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("SQL SERVER 数据库没有打开或用户名、密码不正确,请检查")});
    EXPECT_EQ(messages.messages().first().icon, MsgIcon::Exclamation);
    EXPECT_EQ(window.cbDataBase->count(), 0);
    EXPECT_EQ(readConnectSetting().databaseType, kAccessType);
}

TEST_F(ServerSettingsTest, OpeningTheServerDatabaseSavesTheBoxesWithThePasswordHashed)
{
    // The returned window is used only for this click, because a successful open unloads it.
    fillServerBoxes(server.password).cmdLogDatabase->click();

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据库连接成功")});
    EXPECT_EQ(terravolMain().ConnectString, server);
    EXPECT_EQ(terravolMain().SqlConnectString, server);
    EXPECT_TRUE(terravolMain().DBConnected);
    EXPECT_FALSE(frmDatabase::isLoaded());
    const ConnectSettingValues saved = readConnectSetting();
    EXPECT_EQ(saved.databaseType, kServerType);
    EXPECT_EQ(saved.databaseName, server.database);
    EXPECT_EQ(saved.serverName, server.server);
    EXPECT_EQ(saved.userName, server.login);
    EXPECT_FALSE(storedPassword().contains(server.password));
    // The stored form cannot be compared with the password directly, so the check goes through
    // protectedSettingMatches().
    EXPECT_TRUE(protectedSettingMatches(kConnectSection, QStringLiteral("PASSWORD"), server.password));
}

// A login that may not read the whole project database is told what it may not read, as its lack of rights:
// the database is one of this software's all the same. One that may read it opens it.
TEST_F(ServerSettingsTest, WhatTheLoginMayNotReadIsToldAsItsLackOfRights)
{
    for (const LoginRights &c : loginRightsCases()) {
        SCOPED_TRACE(c.name);
        const ThrowawayLogin login(QStringLiteral("tv_reader"), c.grants, {}, server);
        // This first tries the project owner's name with the other login's password. The right
        // name is put in afterwards, and the messages are cleared so that nothing said meanwhile
        // counts against the open.
        frmDatabase &window = fillServerBoxes(login.password);
        window.cbUser_name->setEditText(login.name);
        messages.clear();
        window.cmdLogDatabase->click();

        // Nothing withheld means that the login may read the whole project, so the open must
        // succeed.
        if (c.withheld.isEmpty()) {
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据库连接成功")});
            EXPECT_TRUE(terravolMain().DBConnected);
            EXPECT_FALSE(frmDatabase::isLoaded());
            continue;
        }
        ASSERT_EQ(messages.texts(), QStringList{lacksRights(c.withheld, server.database)});
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        EXPECT_FALSE(terravolMain().DBConnected);
        EXPECT_TRUE(window.isVisible());
        EXPECT_NE(readConnectSetting().userName, login.name);
    }
}

// A name of its own on the test server for a database a test makes; whatever made it, it goes with the test.
struct NewServerDatabase
{
    // The process id and a random number keep runs that share the server apart, as in
    // "Tv_New_4711_90210". The name begins with a letter and holds only letters, digits and
    // underscores, as the window demands.
    QString name = QStringLiteral("Tv_New_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate());

    // Works from the maintenance database, since PostgreSQL will not drop the one it is connected
    // to. IF EXISTS covers creations that failed, FORCE ends sessions still open on the database,
    // and the quotes keep the capitals of the name.
    ~NewServerDatabase()
    {
        Database maintenance;
        if (maintenance.open(testServerConnect(kServerMaintenanceDatabase)))
            maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }

    // Also false when the maintenance database cannot be opened.
    bool onServer() const
    {
        Database maintenance;
        return maintenance.open(testServerConnect(kServerMaintenanceDatabase))
               && maintenance.query("SELECT 1 FROM pg_database WHERE datname = ?", {name})->size() == 1;
    }
};

// A query that fails gives -1, which no expected count can equal, so a broken query is not
// mistaken for an empty table.
int countOf(Database &db, const QString &sql)
{
    const std::optional<DbRows> rows = db.query(sql);
    return rows ? rows->first().value(0).toInt() : -1;
}

TEST_F(ServerSettingsTest, ANewDatabaseHoldsTheWholeSchemaAndBecomesTheProjectDatabase)
{
    // Declared first and so destroyed last: the connection opened further down is gone before the
    // database is dropped.
    NewServerDatabase created;
    frmDatabase &window = fillServerBoxes(server.password);
    messages.clear();
    window.cbDataBase->setEditText(created.name);
    window.cmdCreateDatabase->click();

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据库连接成功")});
    EXPECT_TRUE(terravolMain().DBConnected);
    EXPECT_EQ(terravolMain().ConnectString, testServerConnect(created.name));
    EXPECT_FALSE(frmDatabase::isLoaded());
    EXPECT_EQ(readConnectSetting().databaseName, created.name);
    // The wait cursor must have been taken back once the creation is over.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Database db;
    ASSERT_TRUE(db.open(testServerConnect(created.name)));
    // These counts mirror the schema: 12 tables, 9 foreign keys and 5 unique indexes besides the
    // primary keys. A change to the schema has to be carried over here.
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public'"), 12);
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM pg_constraint WHERE contype = 'f'"), 9);
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                          "WHERE i.indisunique AND NOT i.indisprimary AND c.relnamespace = 'public'::regnamespace"),
              5);
    const DbRows seeds = *db.query("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE ORDER BY LINE_TYPE_ID");
    ASSERT_EQ(seeds.size(), 2);
    EXPECT_EQ(seeds[0].value(0).toInt(), 1);
    EXPECT_EQ(seeds[0].value(1).toString(), QStringLiteral("地面线"));
    EXPECT_EQ(seeds[1].value(0).toInt(), 2);
    EXPECT_EQ(seeds[1].value(1).toString(), QStringLiteral("设计线"));
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM DBCONTRACT"), 0);
}

TEST_F(ServerSettingsTest, ANewDatabaseNameMustBeginWithALetter)
{
    frmDatabase &window = fillServerBoxes(server.password);
    Database maintenance;
    ASSERT_TRUE(maintenance.open(testServerConnect(kServerMaintenanceDatabase)));
    // Only the refused names are counted: other tests make and drop databases of the same server meanwhile.
    const QString refusedMade = QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname IN ('_road', '1road')");
    // The keyboard filter of the box lets underscores and digits through in any place, so the
    // creation has to check the first character itself. The empty name is refused with the same
    // message.
    for (const QString &name : {QString(), QStringLiteral("_road"), QStringLiteral("1road")}) {
        messages.clear();
        window.cbDataBase->setEditText(name);
        window.cmdCreateDatabase->click();
        ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("数据库名要以字母打头")}) << name.toStdString();
        EXPECT_EQ(messages.messages().first().icon, MsgIcon::Critical);
        // The refused name is left selected, so the next key typed replaces it.
        EXPECT_EQ(window.cbDataBase->lineEdit()->selectedText(), name);
    }
    EXPECT_EQ(countOf(maintenance, refusedMade), 0);
    EXPECT_FALSE(terravolMain().DBConnected);
}

// The creation stops at a failure and says so, opens no other database, and leaves none half made.
TEST_F(ServerSettingsTest, AFailedCreationSaysSoOpensNothingAndLeavesNothingBehind)
{
    // A login whose search path names no schema may make a database but cannot lay tables into it: the creation
    // fails halfway.
    const ThrowawayLogin halfway(
        QStringLiteral("tv_half"),
        {QStringLiteral("ALTER ROLE %1 CREATEDB"), QStringLiteral("ALTER ROLE %1 SET search_path = no_such_schema")});
    // A login that may make databases but may not read the server's list of them: its search path finds a table
    // of that name, which it may not read, before the catalogue's own.
    const ThrowawayLogin blind(QStringLiteral("tv_blind"),
                               {QStringLiteral("ALTER ROLE %1 CREATEDB"), QStringLiteral("CREATE SCHEMA %1"),
                                QStringLiteral("CREATE TABLE %1.pg_database (datname name)"),
                                QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %1"),
                                QStringLiteral("ALTER ROLE %1 SET search_path = %1, pg_catalog")},
                               {QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE")});
    // Each message is compared only by its beginning, because a reason follows the line break in
    // the general failure, while the panel text must match in full. The flag existing picks the
    // scratch project's own name instead of a new one.
    const struct
    {
        const char *name;
        QString login, password, message, panel;
        bool existing;
    } cases[] = {
        // Only a name that is there is told as existing.
        {"list unreadable", blind.name, blind.password, QStringLiteral("创建数据库失败!\n"),
         QStringLiteral("创建数据库失败!"), false},
        {"existing name", server.login, server.password, QStringLiteral("数据库已存在"),
         QStringLiteral("不能创建已存在数据库!"), true},
        {"wrong password", server.login, QStringLiteral("wrong"), QStringLiteral("创建数据库失败!\n"),
         QStringLiteral("创建数据库失败!"), false},
        {"schema refused", halfway.name, halfway.password, QStringLiteral("创建数据库失败!\n"),
         QStringLiteral("创建数据库失败!"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NewServerDatabase created;
        frmDatabase &window = frmDatabase::instance();
        window.cbUser_name->setEditText(c.login);
        window.cbServer_name->setEditText(server.server);
        window.txtPassWord->setText(c.password);
        window.cbDataBase->setEditText(c.existing ? server.database : created.name);
        chooseType(window, kServerType);
        // Set once more after the type is chosen, so that the click works with this name whatever
        // filling the list did to the box.
        window.cbDataBase->setEditText(c.existing ? server.database : created.name);
        messages.clear();
        // A connection to recognise: after a failed creation the main object must still hold it,
        // not that of the new or the maintenance database.
        const ConnectString current = ConnectString::desktopFile(QStringLiteral("/data/current.db"));
        terravolMain().ConnectString = current;
        window.cmdCreateDatabase->click();

        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(c.message)) << messages.texts().first().toStdString();
        if (c.login == blind.name) {
            // Shows that this case failed at reading the list of databases and not at some later
            // step.
            EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("permission denied for table pg_database")));
        }
        EXPECT_EQ(window.DatabaseStatusPanel1->text(), c.panel);
        EXPECT_FALSE(terravolMain().DBConnected);
        EXPECT_EQ(terravolMain().ConnectString, current);
        EXPECT_TRUE(frmDatabase::isLoaded());
        // For the refused schema this shows that the database made in the first half was removed
        // again. It has to be checked inside the loop, because the destructor of created would
        // drop a leftover at the end of the pass.
        EXPECT_FALSE(created.onServer());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

} // namespace
} // namespace terravol::test
