/*
 * Collects server, user name and password, turns them into the shared connection string, and goes
 * on to the toolbar only if that string opens a project database. A login passes through the file
 * check, the open and the content check in that order; a failure in one of them ends in
 * loginRefused, which leaves this window up for another try. Success sets the shared DBConnected,
 * then runs the splash, the drawing set-up and the toolbar in turn.
 */
#include "shell/frmLogin.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/ConnectSetting.h"
#include "data/InstallationSettings.h"
#include "database/frmDatabase.h"
#include "platform/db/Database.h"
#include "platform/messages/MessageService.h"
#include "shell/Main.h"
#include "shell/ProgramEnd.h"
#include "shell/frmSplash.h"
#include "shell/frmToolBars.h"
#include "ui/CadLink.h"
#include "ui/ProjectDatabaseChecks.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

QLabel *caption(const QString &objectName, const QString &text, QWidget *buddy, QWidget *parent)
{
    QLabel *label = namedLabel(objectName, text, parent);
    // The buddy makes the caption's mnemonic work: with "用户名称(&U):", Alt+U puts the focus into
    // txtUserName. The box must therefore exist before its caption.
    label->setBuddy(buddy);
    return label;
}

constexpr int kBoxWidth = 200;

QLineEdit *textBox(const QString &objectName, QWidget *parent)
{
    auto *box = namedControl<QLineEdit>(objectName, parent);
    box->setMinimumWidth(kBoxWidth);
    return box;
}

} // namespace

frmLogin::frmLogin() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("Halvo路基工程量计算软件登录界面"));

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    txtServerName = textBox(QStringLiteral("txtServerName"), frame);
    txtUserName = textBox(QStringLiteral("txtUserName"), frame);
    txtPassword = passwordBox(QStringLiteral("txtPassword"), frame);
    txtPassword->setMinimumWidth(kBoxWidth);
    auto *boxes = new QGridLayout(frame);
    boxes->addWidget(caption(QStringLiteral("lblServer(2)"), QStringLiteral("数据库服务器:"), txtServerName, frame), 0,
                     0);
    boxes->addWidget(txtServerName, 0, 1);
    boxes->addWidget(caption(QStringLiteral("lblLabels(0)"), QStringLiteral("用户名称(&U):"), txtUserName, frame), 1,
                     0);
    boxes->addWidget(txtUserName, 1, 1);
    boxes->addWidget(caption(QStringLiteral("lblLabels(1)"), QStringLiteral("密码(&P):"), txtPassword, frame), 2, 0);
    boxes->addWidget(txtPassword, 2, 1);

    cmdOK = namedButton(QStringLiteral("cmdOK"), QStringLiteral("登录 [&E]"), this);
    cmdOK->setDefault(true);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("系统设置[&S]"), this);
    cmdCancel = namedButton(QStringLiteral("cmdCancel"), QStringLiteral("取消 [&C]"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(Command1);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Ties the window to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(Command1, &QPushButton::clicked, this, &frmLogin::openSettingsWindow);
    // Cancel ends the whole program, not just this window.
    connect(cmdCancel, &QPushButton::clicked, this, [] { endProgram(); });

    adjustSize();
    centreOnScreen();
}

void frmLogin::keyPressEvent(QKeyEvent *event)
{
    // Going through click() keeps keyboard and mouse on one path, and a disabled button ignores
    // both.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdOK->click(); break;
    case Qt::Key_Escape: cmdCancel->click(); break;
    default: OnceWindow::keyPressEvent(event);
    }
}

void frmLogin::resizeEvent(QResizeEvent *event)
{
    OnceWindow::resizeEvent(event);
    // Qt sends a resize event when the window first comes up, so typing starts in the password
    // box.
    txtPassword->setFocus();
}

void frmLogin::cmdOK_Click()
{
    txtPassword->setFocus();
    GetConnectSetting();
    TerravolMain &m = terravolMain();
    // Only the server type uses the three boxes; for another type they are ignored and the file at
    // BKDatabasePath is opened.
    m.ConnectString = m.DatabaseType == kServerType ? ConnectString::serverDatabase(
                          txtServerName->text(), txtUserName->text(), txtPassword->text(), m.DatabaseName)
                                                    : ConnectString::desktopFile(m.BKDatabasePath);
    // What it opens is checked as the open action of the settings window checks it: a connection alone does
    // not make a project database, and the toolbar's windows would fail one by one on another.
    Database db;
    // Comes before the open, so db never touches a file that is refused here.
    if (!projectFileWritable(m.ConnectString)) {
        loginRefused();
        return;
    }
    if (!db.open(m.ConnectString, kProbeTimeoutSeconds)) {
        tellOpenFailure(db.lastError(), QStringLiteral("数据连接失败,请检查 SQL SERVER 服务器或服务器名"),
                        MsgIcon::Exclamation);
        loginRefused();
        return;
    }
    if (!holdsProjectDatabase(db, kNotProjectDatabaseText, MsgIcon::Critical)) {
        loginRefused();
        return;
    }
    showMessage(QStringLiteral("数据连接成功"), MsgIcon::Information);
    // Must be set before the toolbar loads: its load() counts the projects into the gate only when
    // this is true.
    m.DBConnected = true;
    // This connection served the check only; work windows open their own from the shared
    // ConnectString.
    db.close();

    // The splash comes up before the login window goes, so the program never stands without a window.
    frmSplash &splash = frmSplash::instance();
    splash.show();
    close();
    splash.advance(20);
    // Events run during this wait, so the splash timer adds its own steps to the two advances of
    // 20.
    frmSplash::hold(startupWaits().loginRoad);
    splash.advance(20);
    // Unloads the splash itself and returns even when no drawing window could be started, so the
    // toolbar comes up either way.
    InitAutoCAD();
    frmToolBars &toolBars = frmToolBars::instance();
    toolBars.show();
    // Also covers a strip that was loaded earlier and that openKeyWindow had disabled.
    toolBars.Toolbar1->setEnabled(true);
}

void frmLogin::loginRefused()
{
    txtPassword->setFocus();
    // Reads the password box, so it has to run before the box is cleared.
    if (isAdministrator(txtUserName->text(), txtPassword->text()))
        frmDatabase::instance().show();
    txtPassword->clear();
    terravolMain().DBConnected = false;
}

void frmLogin::openSettingsWindow()
{
    // Shown before this window closes, because Qt by default quits when the last visible window is
    // closed.
    frmDatabase::instance().show();
    close();
}

} // namespace terravol
