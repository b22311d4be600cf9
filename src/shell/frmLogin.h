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
    void loginFailed();
    void openSettingsWindow();
};

} // namespace terravol
