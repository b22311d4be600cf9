/*
 * Lets the user name the project database, on the server or as a desktop file, and makes it the
 * program's current one. Boxes and stored connection settings feed each other: GetReg fills the
 * boxes from the settings, SaveReg writes them back, and LoadDatabase does both around refilling
 * the lists from the server. Opening builds a connect string from the boxes, tries it on a
 * separate short-lived connection, and sets DBConnected and saves the boxes once that has worked.
 * Creating a database runs over the server's maintenance database and ends in the same open
 * action.
 */
#include "database/frmDatabase.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "data/ConnectSetting.h"
#include "data/ContractsAndProjects.h"
#include "data/ServerDatabase.h"
#include "database/frmDTS.h"
#include "platform/db/Database.h"
#include "platform/messages/MessageService.h"
#include "platform/messages/WaitCursor.h"
#include "platform/settings/SettingsStore.h"
#include "ui/CadLink.h"
#include "ui/FileChooser.h"
#include "ui/KeyFilters.h"
#include "ui/ProjectDatabaseChecks.h"
#include "ui/ShellLinks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

// A typed text stays as typed: no completion from the list, and a text that names an entry (in any letter
// case) is not taken as a choice of that entry. Only choosing from the list chooses.
QComboBox *comboBox(const QString &objectName, QWidget *parent)
{
    auto *box = namedControl<QComboBox>(objectName, parent);
    // The box has to be editable before the lines below, because it has no line edit until then.
    // Cutting the line edit's editingFinished off from the box stops QComboBox from selecting a
    // matching entry and sending activated, which for cbDatabase_type would run typeChosen.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    QObject::disconnect(box->lineEdit(), SIGNAL(editingFinished()), box, nullptr);
    box->setMinimumWidth(220);
    return box;
}

// The caption column is as wide in every frame, so the boxes line up.
constexpr int kCaptionWidth = 100;

QFrame *frame(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

void refill(QComboBox *box, const std::optional<QStringList> &names)
{
    // Clearing empties the typed text too, and the first name added becomes the current entry. A
    // caller that wants to keep what was typed has to store it before the call. Names that could
    // not be read leave the list empty.
    box->clear();
    if (!names)
        return;
    for (const QString &name : *names)
        if (!name.isEmpty())
            box->addItem(name);
}

// The built-in administrators' login is listed under its short name.
std::optional<QStringList> loginListEntries(std::optional<QStringList> logins)
{
    if (logins)
        for (QString &login : *logins)
            if (login == QLatin1String("BUILTIN\\Administrators"))
                login = QStringLiteral("Administrators");
    return logins;
}

} // namespace

frmDatabase::frmDatabase() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("工程库设置维护"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildTypeFrame());
    layout->addWidget(buildServerFrame());
    layout->addWidget(buildButtonFrame());
    DatabaseStatusBar = namedControl<QStatusBar>(QStringLiteral("DatabaseStatusBar"), this);
    DatabaseStatusBar->setSizeGripEnabled(false);
    DatabaseStatusPanel1 = namedLabel(QStringLiteral("DatabaseStatusPanel1"), QString(), DatabaseStatusBar);
    DatabaseStatusPanel2 = namedLabel(QStringLiteral("DatabaseStatusPanel2"), QString(), DatabaseStatusBar);
    DatabaseStatusBar->addWidget(DatabaseStatusPanel1, 1);
    DatabaseStatusBar->addWidget(DatabaseStatusPanel2, 1);
    layout->addWidget(DatabaseStatusBar);
    // The window follows the size its layout asks for and can't be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // QComboBox sends activated for a user's choice and not for setCurrentIndex or setEditText, so
    // filling the boxes from the settings does not start another round of LoadDatabase.
    connect(cbDatabase_type, &QComboBox::activated, this, &frmDatabase::typeChosen);
    connect(Command2, &QToolButton::clicked, this, &frmDatabase::browse);
    connect(cmdLogDatabase, &QPushButton::clicked, this, &frmDatabase::cmdLogDatabase_Click);
    // The finish button runs the open action as well, so it closes the window only when the
    // database could be opened.
    connect(Command1, &QPushButton::clicked, this, &frmDatabase::cmdLogDatabase_Click);
    connect(cmdCreateDatabase, &QPushButton::clicked, this, &frmDatabase::cmdCreateDatabase_Click);
    connect(cmdDT, &QPushButton::clicked, this, &frmDatabase::cmdDT_Click);
}

QWidget *frmDatabase::buildTypeFrame()
{
    QFrame *f = frame(this);
    cbDatabase_type = comboBox(QStringLiteral("cbDatabase_type"), f);
    // serverMode and chooseType compare with these exact texts. The window starts on the server
    // type at index 0, until GetReg puts the stored type in the box.
    cbDatabase_type->addItems({kServerType, kAccessType});
    cbDatabase_type->setCurrentIndex(0);
    cbDataBase = comboBox(QStringLiteral("cbDataBase"), f);
    keepDatabaseNameCharacters(cbDataBase->lineEdit());
    BKDBPath = namedControl<QLineEdit>(QStringLiteral("BKDBPath"), f);
    BKDBPath->setMinimumWidth(320);
    Command2 = namedControl<QToolButton>(QStringLiteral("Command2"), f);
    Command2->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    auto *grid = new QGridLayout(f);
    grid->setColumnMinimumWidth(0, kCaptionWidth);
    grid->addWidget(namedLabel(QStringLiteral("Label1"), QStringLiteral("数据库类型"), f), 0, 0);
    grid->addWidget(cbDatabase_type, 0, 1);
    grid->addWidget(namedLabel(QStringLiteral("DataBase"), QStringLiteral("项目名(SQL)"), f), 1, 0);
    grid->addWidget(cbDataBase, 1, 1);
    grid->addWidget(namedLabel(QStringLiteral("laDB"), QStringLiteral("项目名(ACCESS)"), f), 2, 0);
    auto *path = new QHBoxLayout;
    path->addWidget(BKDBPath, 1);
    path->addWidget(Command2);
    grid->addLayout(path, 2, 1);
    return f;
}

QWidget *frmDatabase::buildServerFrame()
{
    QFrame *f = frame(this);
    cbServer_name = comboBox(QStringLiteral("cbServer_name"), f);
    cbUser_name = comboBox(QStringLiteral("cbUser_name"), f);
    txtPassWord = passwordBox(QStringLiteral("txtPassWord"), f);
    auto *grid = new QGridLayout(f);
    grid->setColumnMinimumWidth(0, kCaptionWidth);
    grid->addWidget(namedLabel(QStringLiteral("Label4"), QStringLiteral("服务器名"), f), 0, 0);
    grid->addWidget(cbServer_name, 0, 1);
    grid->addWidget(namedLabel(QStringLiteral("Label5"), QStringLiteral("用户名"), f), 1, 0);
    grid->addWidget(cbUser_name, 1, 1);
    grid->addWidget(namedLabel(QStringLiteral("Label6"), QStringLiteral("密码"), f), 2, 0);
    grid->addWidget(txtPassWord, 2, 1);
    return f;
}

QWidget *frmDatabase::buildButtonFrame()
{
    QFrame *f = frame(this);
    cmdCreateDatabase = namedButton(QStringLiteral("cmdCreateDatabase"), QStringLiteral("新建项目 [&B]"), f);
    cmdLogDatabase = namedButton(QStringLiteral("cmdLogDatabase"), QStringLiteral("打开项目 [&O]"), f);
    cmdDT = namedButton(QStringLiteral("cmdDT"), QStringLiteral("导入/导出[&C]"), f);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("完    成 [&X]"), f);
    auto *row = new QHBoxLayout(f);
    for (QPushButton *b : {cmdCreateDatabase, cmdLogDatabase, cmdDT, Command1})
        row->addWidget(b);
    return f;
}

void frmDatabase::load()
{
    // Without the PostgreSQL driver no server database can be reached, so the desktop type is
    // chosen and the type box locked.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        chooseType(kAccessType);
        cbDatabase_type->setEnabled(false);
    }
    // GetReg comes first because SetButton and LoadDatabase both go by the type it puts in the
    // box. cmdCreateDatabase_Click calls this method again to reread the settings after a
    // creation.
    GetReg();
    SetButton();
    LoadDatabase();
}

void frmDatabase::onUnload()
{
    enableMainToolbar();
}

// The database is a parameter because the same server, login and password serve for the
// maintenance database, for a new database and for the chosen one.
ConnectString frmDatabase::serverConnect(const QString &database) const
{
    return ConnectString::serverDatabase(cbServer_name->currentText(), cbUser_name->currentText(), txtPassWord->text(),
                                         database);
}

bool frmDatabase::serverMode() const
{
    // The comparison is with the text in the box, not with the current entry. A typed text that
    // differs from the server type in any way counts as the desktop type.
    return cbDatabase_type->currentText() == kServerType;
}

void frmDatabase::chooseType(const QString &type)
{
    // Setting the index sends no activated signal, so the work of a user's choice is called for by
    // hand.
    cbDatabase_type->setCurrentIndex(cbDatabase_type->findText(type));
    typeChosen();
}

void frmDatabase::typeChosen()
{
    SetButton();
    LoadDatabase();
}

// Reads the settings again and copies them from the main window's fields into the boxes. The
// password box is left alone, so a password already typed outlives every reload. setEditText
// accepts names that are not in the list.
void frmDatabase::GetReg()
{
    GetConnectSetting();
    const TerravolMain &m = terravolMain();
    cbDatabase_type->setEditText(m.DatabaseType);
    cbDataBase->setEditText(m.DatabaseName);
    BKDBPath->setText(m.BKDatabasePath);
    cbServer_name->setEditText(m.ServerName);
    cbUser_name->setEditText(m.UserName);
}

ConnectSettingBoxes frmDatabase::boxes() const
{
    // The values are matched by position, so their order has to stay that of the fields of
    // ConnectSettingBoxes.
    return {cbDataBase->currentText(),
            cbServer_name->currentText(),
            cbUser_name->currentText(),
            cbDatabase_type->currentText(),
            BKDBPath->text(),
            txtPassWord->text(),
            std::nullopt};
}

void frmDatabase::SaveReg()
{
    tellUnsavedSettings(SaveConnectSetting(boxes()));
}

// Server boxes and desktop path are enabled in turn, never together. Creating a database and the
// import and export need the server boxes, so their buttons go with them. The type box and the two
// open buttons are not touched here.
void frmDatabase::SetButton()
{
    const bool server = serverMode();
    for (QWidget *w : {static_cast<QWidget *>(cbServer_name), static_cast<QWidget *>(cbUser_name),
                       static_cast<QWidget *>(txtPassWord), static_cast<QWidget *>(cbDataBase),
                       static_cast<QWidget *>(cmdCreateDatabase), static_cast<QWidget *>(cmdDT)})
        w->setEnabled(server);
    BKDBPath->setEnabled(!server);
    Command2->setEnabled(!server);
}

// Fills the lists of databases, logins and servers from the server that the boxes name. It does
// nothing for a desktop file.
void frmDatabase::LoadDatabase()
{
    if (!serverMode())
        return;
    Database master;
    // A server that can't be reached ends the method before anything is saved or cleared, so
    // boxes, lists and settings stay as they were.
    if (!master.open(serverConnect(kServerMaintenanceDatabase), kProbeTimeoutSeconds)) {
        showMessage(QStringLiteral("SQL SERVER 数据库没有打开或用户名、密码不正确,请检查"), MsgIcon::Exclamation);
        return;
    }
    // Each box's text is saved before its list is refilled, and put back from the settings afterwards.
    SettingsSaveError unsaved = saveConnectSetting(QStringLiteral("DATABASE_NAME"), cbDataBase->currentText());
    // With "proj" typed and "alpha" first in the server's list, the box shows "alpha" after this
    // line. GetReg further down brings back "proj", which was saved just before.
    refill(cbDataBase, serverDatabaseNames(master));
    unsaved.keepFirst(saveConnectSetting(QStringLiteral("USER_NAME"), cbUser_name->currentText()));
    refill(cbUser_name, loginListEntries(serverLoginNames(master)));
    const QString server = cbServer_name->currentText();
    unsaved.keepFirst(saveConnectSetting(QStringLiteral("SERVER_NAME"), server));
    // The server list holds just the name in use; no search for other servers is made.
    refill(cbServer_name, QStringList{server});
    master.close();
    // GetReg overwrites the type box as well. Without saving the type first, a type just chosen
    // would jump back to the stored one.
    unsaved.keepFirst(saveConnectSetting(QStringLiteral("DATABASE_TYPE"), cbDatabase_type->currentText()));
    GetReg();
    tellUnsavedSettings(unsaved);
}

void frmDatabase::browse()
{
    // The dialog starts in the folder of the file now in the box.
    const QString folder = QFileInfo(BKDBPath->text()).absolutePath();
    BKDBPath->setText(chooseFileToOpen(this, QStringLiteral("选择数据库文件"), folder, kDesktopFileFilter));
    // An empty answer has already wiped the box, so the stored path is brought back. Any other
    // answer is stored at once.
    if (BKDBPath->text().isEmpty())
        GetReg();
    else
        SaveReg();
}

void frmDatabase::SetConnString()
{
    // The desktop branch takes the stored path, not the box, and leaves SqlConnectString as it
    // was. The server branch sets both strings.
    TerravolMain &m = terravolMain();
    if (!serverMode()) {
        m.ConnectString = ConnectString::desktopFile(m.BKDatabasePath);
        return;
    }
    m.SqlConnectString = serverConnect(cbDataBase->currentText());
    m.ConnectString = m.SqlConnectString;
}

void frmDatabase::cmdLogDatabase_Click()
{
    TerravolMain &m = terravolMain();
    // The desktop path comes straight from the box here, since a path typed by hand may not be in
    // the settings yet.
    if (serverMode())
        SetConnString();
    else
        m.ConnectString = ConnectString::desktopFile(BKDBPath->text());

    // Cleared before the checks, so that every early return below leaves the program marked as not
    // connected. ConnectString already names the new database by then.
    m.DBConnected = false;
    if (!projectFileWritable(m.ConnectString))
        return;
    Database probe;
    if (!probe.open(m.ConnectString, kProbeTimeoutSeconds)) {
        tellOpenFailure(probe.lastError(), QStringLiteral("数据连接失败,请检查服务器、服务器名或项目名！"),
                        MsgIcon::Exclamation);
        return;
    }
    // A connection that opens is not enough: the database must also hold the project tables.
    // Otherwise the window stays up for another choice.
    if (!holdsProjectDatabase(probe, kNotProjectDatabaseText, MsgIcon::Critical)) {
        show();
        return;
    }
    m.DBConnected = true;
    probe.close();
    showMessage(QStringLiteral("数据库连接成功"), MsgIcon::Information);
    // The boxes are saved after the checks, so this action stores no database that failed them.
    SaveReg();
    countProjectsIntoGate();
    showToolbarWindow();
    InitAutoCAD();
    unloadLoginWindow();
    unloadProjectsWindow();
    close();
}

void frmDatabase::cmdCreateDatabase_Click()
{
    // Held in an optional so that reset can end the wait cursor before the message about the name
    // and before the open action. On the other returns its destructor does so.
    std::optional<WaitCursor> hourglass(std::in_place);
    if (!serverMode())
        return;
    const QString name = cbDataBase->currentText();
    // isLetter is true for letters of any script, so the limit of 128 narrows it to A-Z and a-z.
    // "p1" passes, "1p" fails as a digit, and "工程" fails because its first code is 24037. The test
    // for an empty name comes first because at(0) needs a character.
    const bool startsWithLetter = !name.isEmpty() && name.at(0).isLetter() && name.at(0).unicode() < 128;
    if (!startsWithLetter) {
        hourglass.reset();
        showMessage(QStringLiteral("数据库名要以字母打头"), MsgIcon::Critical);
        cbDataBase->setFocus();
        cbDataBase->lineEdit()->selectAll();
        return;
    }
    // A creation that failed has said so; no other database is opened in its place.
    if (!CreateSQLServerDb())
        return;
    // Rereading the settings puts the stored database name back in the box, so the new name is set
    // after it. chooseType then passes through LoadDatabase, which saves the new name and restores
    // it after refilling the list.
    load();
    cbDataBase->setEditText(strNewDatabase);
    chooseType(kServerType);
    hourglass.reset();
    cmdLogDatabase_Click();
}

bool frmDatabase::CreateSQLServerDb()
{
    // Emptied first, so that after any failing return it can't still hold the name of an earlier
    // creation.
    strNewDatabase.clear();
    const QString name = cbDataBase->currentText();
    // The program's connection stays on its database until the open action makes the new one current: a
    // creation that fails leaves the program where it was.
    Database master;
    if (!master.open(serverConnect(kServerMaintenanceDatabase), kProbeTimeoutSeconds)) {
        creationFailed(master.lastError());
        return false;
    }
    DatabaseStatusPanel1->setText(QStringLiteral("正创建数据库..."));
    const DbResult<bool> exists = ServerDatabase::exists(master, name.trimmed());
    // The result has two levels: !exists means that the question could not be answered, while
    // *exists is the answer itself.
    if (!exists) {
        creationFailed(exists.error());
        return false;
    }
    if (*exists) {
        showMessage(QStringLiteral("数据库已存在"), MsgIcon::Exclamation);
        DatabaseStatusPanel1->setText(QStringLiteral("不能创建已存在数据库!"));
        return false;
    }
    DatabaseStatusPanel2->setText(name);
    // The call gets the open maintenance connection as well as a connect string that names the new
    // database.
    if (const DbError failure = ServerDatabase::createProjectDatabase(master, serverConnect(name));
        failure.isError()) {
        creationFailed(failure);
        return false;
    }
    DatabaseStatusPanel1->setText(QStringLiteral("创建数据库结束..."));
    cbDataBase->addItem(name);
    strNewDatabase = name;
    return true;
}

// Ends a creation that failed at connecting, at looking for the name or at creating. A name
// already taken has its own message and does not come here.
void frmDatabase::creationFailed(const DbError &error)
{
    DatabaseStatusPanel1->setText(QStringLiteral("创建数据库失败!"));
    showMessage(QStringLiteral("创建数据库失败!\n") + failureText(error), MsgIcon::Critical);
}

void frmDatabase::cmdDT_Click()
{
    // Hidden rather than closed, so the boxes keep the server, login and password while the other
    // window is up.
    hide();
    frmDTS::instance().show();
}

} // namespace terravol
