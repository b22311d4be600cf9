#pragma once

#include <chrono>
#include <optional>

#include "platform/messages/WaitCursor.h"
#include "ui/ProgramWindow.h"
#include "ui/SplashProgress.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace terravol {

// The start-up picture with a status text and a bar, shown while start-up waits and the drawing window is
// attached. While it is loaded it is where the CAD set-up reports.
class frmSplash : public OnceWindow<frmSplash>, public SplashProgress
{
    Q_OBJECT

public:
    frmSplash();
    ~frmSplash() override;

    void setStatusText(const QString &text) override;
    void setProgress(int value) override;
    int progress() const override;
    void unload() override;

    // Lets the given time pass while the program goes on processing its events (the bar moves on).
    static void hold(std::chrono::milliseconds time);

    QLabel *imgLogo;
    QLabel *Label1;
    QProgressBar *StarProgressBar;
    QTimer *Timer1;

protected:
    void load() override;
    void onUnload() override;

private:
    void stopReporting();

    std::optional<WaitCursor> m_waitCursor;
};

} // namespace terravol
