/*
 * Copies data between the server database and a desktop file, in the direction the user picks.
 * load() fills the boxes and presets the direction, the radio buttons decide whether existing rows
 * may be kept, and cmdDts_Click builds both connect strings and passes them to
 * ProjectCopy::DataTranslate with the progress bar attached. The window leans on frmDatabase
 * throughout: it takes the database name, the password and the other settings from there, and
 * brings that window back when it closes.
 */
#include "database/frmDTS.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/ConnectSetting.h"
#include "data/ProjectCopy.h"
#include "database/frmDatabase.h"
#include "platform/messages/MessageService.h"
#include "platform/settings/SettingsStore.h"
#include "ui/FileChooser.h"
#include "ui/MessageReporter.h"
#include "ui/TerravolMain.h"
#include "ui/WindowControls.h"

namespace terravol {

namespace {

// The window's progress bar as a run reports to it.
class BarProgress : public RunProgress
{
public:
    // The bar is borrowed and must outlive this object, which cmdDts_Click creates for a single
    // run.
    explicit BarProgress(QProgressBar *bar) : m_bar(bar) {}
    // The window has no place for a status text, so it is dropped.
    void setStatusText(const QString &) override {}
    void setProgress(int value) override { m_bar->setValue(value); }
    int progress() const override { return m_bar->value(); }
    int progressEnd() const override { return m_bar->maximum(); }

private:
    QProgressBar *m_bar;
};

} // namespace

frmDTS::frmDTS() : OnceWindow(fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("数据导入导出"));
    cmdDts = namedButton(QStringLiteral("cmdDts"), QStringLiteral("数据导出 [&E]"), this);
    cmdCancel = namedButton(QStringLiteral("cmdCancel"), QStringLiteral("完   成 [&X]"), this);
    pgbDTS = namedControl<QProgressBar>(QStringLiteral("pgbDTS"), this);
    // The upper end is what BarProgress::progressEnd() answers to a run.
    pgbDTS->setRange(0, 100);
    pgbDTS->setValue(0);
    pgbDTS->setTextVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDts);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildNameRows());
    layout->addWidget(buildOptionFrames());
    layout->addLayout(buttons);
    layout->addWidget(pgbDTS);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked is emitted for the user's clicks but not for setChecked(), so code that changes the
    // direction itself must also call the matching handler, as load() does.
    connect(opSqlToAccess, &QRadioButton::clicked, this, &frmDTS::exportChosen);
    connect(opAccessToSQL, &QRadioButton::clicked, this, &frmDTS::importChosen);
    connect(cmdMdbDir, &QToolButton::clicked, this, &frmDTS::browse);
    connect(cmdDts, &QPushButton::clicked, this, &frmDTS::cmdDts_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDTS::finish);
}

QWidget *frmDTS::buildNameRows()
{
    auto *rows = new QWidget(this);
    Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("SQLServer数据库名称 "), rows);
    txtDataName = namedControl<QLineEdit>(QStringLiteral("txtDataName"), rows);
    // Not for typing: load() fills it from the settings window, and cmdDts_Click compares it with
    // the program's current database name.
    txtDataName->setEnabled(false);
    Label2 = namedLabel(QStringLiteral("Label2"), QStringLiteral("Access数据库名称"), rows);
    txtAccess = namedControl<QLineEdit>(QStringLiteral("txtAccess"), rows);
    txtAccess->setMinimumWidth(320);
    cmdMdbDir = namedControl<QToolButton>(QStringLiteral("cmdMdbDir"), rows);
    cmdMdbDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtDataName, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(txtAccess, 1, 1);
    grid->addWidget(cmdMdbDir, 1, 2);
    return rows;
}

QWidget *frmDTS::buildOptionFrames()
{
    auto *frames = new QWidget(this);
    // Radio buttons exclude each other among siblings of one parent. The two group boxes therefore
    // keep the direction and the treatment of existing rows as independent choices.
    directionFrame = new QGroupBox(QStringLiteral("数据导向选择"), frames);
    opSqlToAccess = namedOption(QStringLiteral("opSqlToAccess"), QStringLiteral("SQLServer 数据库导出为 Access文件"),
                                directionFrame);
    opAccessToSQL = namedOption(QStringLiteral("opAccessToSQL"), QStringLiteral("Access 文件导入到 SQLServer数据库"),
                                directionFrame);
    opSqlToAccess->setChecked(true);
    auto *direction = new QVBoxLayout(directionFrame);
    direction->addWidget(opSqlToAccess);
    direction->addWidget(opAccessToSQL);

    existingRowsFrame = new QGroupBox(QStringLiteral("原数据处理"), frames);
    ClsData = namedOption(QStringLiteral("ClsData"), QStringLiteral("清除"), existingRowsFrame);
    SaveData = namedOption(QStringLiteral("SaveData"), QStringLiteral("保留"), existingRowsFrame);
    ClsData->setChecked(true);
    auto *existing = new QVBoxLayout(existingRowsFrame);
    existing->addWidget(ClsData);
    existing->addWidget(SaveData);

    auto *row = new QHBoxLayout(frames);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(directionFrame, 1);
    row->addWidget(existingRowsFrame);
    return frames;
}

void frmDTS::load()
{
    GetConnectSetting();
    const TerravolMain &m = terravolMain();
    txtDataName->setText(frmDatabase::instance().cbDataBase->currentText());
    txtAccess->setText(m.BKDatabasePath);
    if (m.DatabaseType == kServerType) {
        opSqlToAccess->setChecked(true);
    } else {
        opAccessToSQL->setChecked(true);
        importChosen();
    }
    // Read once more, with the server as the default: only a desktop installation keeps the direction.
    const bool desktopOnly = getSetting(kConnectSection, QStringLiteral("DATABASE_TYPE"), kServerType) == kAccessType;
    // A missing DATABASE_TYPE entry reads as the server type and leaves both directions open. On a
    // desktop installation both buttons are locked at the direction set above.
    opSqlToAccess->setEnabled(!desktopOnly);
    opAccessToSQL->setEnabled(!desktopOnly);
}

// Closed through its title bar, the window would leave the settings window hidden, and with it the toolbar
// that waits for the settings window to close.
void frmDTS::onUnload()
{
    // With the settings window no longer loaded there is nothing to bring back, so instance() is
    // not called.
    if (frmDatabase::isLoaded())
        frmDatabase::instance().show();
}

// Makes keeping rows possible again but does not select it: after a switch to import and back,
// ClsData is still checked.
void frmDTS::exportChosen()
{
    cmdDts->setText(QStringLiteral("数据导出"));
    existingRowsFrame->setEnabled(true);
    SaveData->setEnabled(true);
}

// An import always empties the server database first.
void frmDTS::importChosen()
{
    cmdDts->setText(QStringLiteral("数据导入"));
    // cmdDts_Click looks only at ClsData, so checking it here is what makes an import run with
    // Existing::Clear. Disabling SaveData then keeps the user from changing that.
    ClsData->setChecked(true);
    SaveData->setEnabled(false);
}

void frmDTS::browse()
{
    const QString folder = QFileInfo(txtAccess->text()).absolutePath();
    // The choice goes straight into the box, so an empty box afterwards means that no file was
    // chosen, and nothing is saved.
    txtAccess->setText(chooseFileToOpen(this, QString(), folder, kDesktopFileFilter));
    if (txtAccess->text().isEmpty()) {
        GetConnectSetting();
        return;
    }
    // SaveConnectSetting takes the whole set of boxes, so the others are filled from the settings
    // window and only the file path is replaced.
    ConnectSettingBoxes boxes = frmDatabase::instance().boxes();
    boxes.txtAccess = txtAccess->text();
    tellUnsavedSettings(SaveConnectSetting(boxes));
}

void frmDTS::cmdDts_Click()
{
    pgbDTS->setValue(0);
    TerravolMain &m = terravolMain();
    // The password comes from the settings window's box at the moment of the click, while the
    // other three parts come from the program's current settings.
    const ConnectString server = ConnectString::serverDatabase(
        m.ServerName, m.UserName, frmDatabase::instance().txtPassWord->text(), m.DatabaseName);
    const ConnectString file = ConnectString::desktopFile(txtAccess->text());
    // Set before the check below, so the program's server connection changes even when the copy is
    // then refused.
    m.SqlConnectString = server;
    // The names differ when the database picked in the settings window is not the one in the
    // program's settings. The copy would then run against another database than the one shown.
    if (txtDataName->text() != m.DatabaseName) {
        showMessage(QStringLiteral("当前 SQL SERVER 数据库没登录或不存在，请查证！"), MsgIcon::Critical);
        return;
    }

    const bool exporting = opSqlToAccess->isChecked();
    RunResult copied;
    {
        // The block ends the run, its reporter and its progress before the closing message is
        // shown, while the result, declared outside, lives on.
        BarProgress progress(pgbDTS);
        MessageReporter reporter(WindowMessages(this));
        LongRun run(progress, reporter, {}, LongRun::Keeps::Nothing);
        // The source comes first and the target second: an export passes server then file, an
        // import file then server.
        copied = ProjectCopy::DataTranslate(
            exporting ? server : file, exporting ? file : server,
            ClsData->isChecked() ? ProjectCopy::Existing::Clear : ProjectCopy::Existing::Keep, run);
        // A failure of a database as a whole met while copying is told by the run, as every run tells it; one
        // that cannot be opened is told as the copy's failure.
        const DbError &failure = copied.failure.database;
        if (failure.concernsWholeDatabase() && failure.kind != DbErrorKind::CannotConnect) {
            // stopAt tells the user about the failure, so the method returns here. Going on would
            // show a second message for it.
            run.stopAt(
                {exporting ? QStringLiteral("数据导出") : QStringLiteral("数据导入"), copied.failure.why, failure});
            return;
        }
    }
    if (copied.failed())
        showMessage((exporting ? QStringLiteral("数据导出失败: ") : QStringLiteral("数据导入失败: "))
                        + copied.failure.why,
                    MsgIcon::Critical);
    else
        showMessage(exporting ? QStringLiteral("数据导出完成") : QStringLiteral("数据导入完成"), MsgIcon::Information);
}

void frmDTS::finish()
{
    // Closing may already have shown the settings window through onUnload. Showing a visible
    // window again changes nothing in Qt.
    close();
    frmDatabase::instance().show();
}

} // namespace terravol
