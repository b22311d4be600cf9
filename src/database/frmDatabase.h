#pragma once

#include "data/ConnectSetting.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace terravol {

struct ConnectString;
struct DbError;

// Connections that only probe a database wait this long (the server driver makes it its shortest wait).
inline constexpr int kProbeTimeoutSeconds = 1;

// The open dialogs for a desktop database file.
inline const QString kDesktopFileFilter = QStringLiteral("ACCESS文件(*.db);;所有文件(*)");

// Where the project database is: the type, and either the server, login, password and database, or the
// path of the desktop database file. Keeps these in the connection settings and opens the database.
class frmDatabase : public OnceWindow<frmDatabase>
{
    Q_OBJECT

public:
    frmDatabase();

    void GetReg();
    void SaveReg();
    void SetButton();
    void LoadDatabase();
    // Makes the database the boxes describe the project database of the run; DBConnected tells the outcome.
    void cmdLogDatabase_Click();
    // The connection from the server boxes, or from the desktop path of the settings as last read.
    void SetConnString();
    // Creates the server database that the database box names, with the whole schema; false, and said so,
    // when none was made. strNewDatabase then holds its name, else nothing.
    bool CreateSQLServerDb();
    // The boxes as the settings keep them.
    ConnectSettingBoxes boxes() const;

    QComboBox *cbDatabase_type;
    QComboBox *cbDataBase;
    QLineEdit *BKDBPath;
    QToolButton *Command2;
    QComboBox *cbServer_name;
    QComboBox *cbUser_name;
    QLineEdit *txtPassWord;
    QPushButton *cmdCreateDatabase;
    QPushButton *cmdLogDatabase;
    QPushButton *cmdDT;
    QPushButton *Command1;
    QStatusBar *DatabaseStatusBar;
    QLabel *DatabaseStatusPanel1; // the state of a server database creation
    QLabel *DatabaseStatusPanel2; // the name of the database it makes
    QString strNewDatabase;

protected:
    void load() override;
    void onUnload() override;

private:
    QWidget *buildTypeFrame();
    QWidget *buildServerFrame();
    QWidget *buildButtonFrame();
    bool serverMode() const;
    // A database on the server of the boxes, with their login and password.
    ConnectString serverConnect(const QString &database) const;
    void chooseType(const QString &type);
    void typeChosen();
    void browse();
    void cmdCreateDatabase_Click();
    void cmdDT_Click();
    void creationFailed(const DbError &error);
};

} // namespace terravol
