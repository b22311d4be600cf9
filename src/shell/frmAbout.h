#pragma once

#include "ui/ProgramWindow.h"

class QLabel;
class QPushButton;

namespace terravol {

// The program's title, edition and version, with the help page, the system information program and the
// maker's home page and support mail.
class frmAbout : public OnceWindow<frmAbout>
{
    Q_OBJECT

public:
    frmAbout();

    QLabel *picIcon;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDescription;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *lblDisclaimer;
    QPushButton *cmdOK;
    QPushButton *Command1;
    QPushButton *cmdSysInfo;

protected:
    void load() override;
    void onUnload() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void StartSysInfo();
};

} // namespace terravol
