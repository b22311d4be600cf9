#pragma once

#include "ui/ProgramWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace terravol {

// Login to the server database: server, login and password, with the way to the settings window.
class frmLogin : public OnceWindow<frmLogin>
{
    Q_OBJECT

public:
    frmLogin();

    QLineEdit *txtServerName;
    QLineEdit *txtUserName;
    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QPushButton *Command1;
    QPushButton *cmdCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cmdOK_Click();
    // After the refusal was told: the password goes, and only the administrator is shown the settings window.
    void loginRefused();
    void openSettingsWindow();
};

} // namespace terravol
