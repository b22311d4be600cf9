/*
 * Shows a frameless picture with a status text and a bar, and acts as the program's progress
 * target while it is loaded. Loading starts the timer and the wait cursor and registers the window
 * as target; unloading undoes all three. The bar moves both by the timer and by the steps that
 * callers report.
 */
#include "shell/frmSplash.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "ui/ProgramPictures.h"
#include "ui/TopMost.h"

namespace terravol {

namespace {

constexpr QSize kSplashSize(480, 300);
constexpr int kBarHeight = 16;
constexpr auto kTimerInterval = std::chrono::milliseconds(600);
constexpr int kTimerStep = 10;

} // namespace

frmSplash::frmSplash() : OnceWindow(Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(kSplashSize);
    // A disabled window and its children take no mouse or keyboard input.
    setEnabled(false);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // The picture fills the window; the label and the bar are created after it and so lie on top.
    imgLogo->setGeometry(rect());
    imgLogo->setScaledContents(true);
    imgLogo->setPixmap(splashPicture(kSplashSize));
    imgLogo->setFrameShape(QFrame::Box);

    Label1 = new QLabel(QStringLiteral("正在启动系统"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setBold(true);
    Label1->setFont(font);
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // With a height of 300 the label spans y 250 to 274 and the bar below it 276 to 292.
    Label1->setGeometry(12, height() - kBarHeight - 34, width() - 24, 24);

    StarProgressBar = new QProgressBar(this);
    StarProgressBar->setObjectName(QStringLiteral("StarProgressBar"));
    StarProgressBar->setRange(0, kBarFull);
    StarProgressBar->setValue(0);
    StarProgressBar->setTextVisible(false);
    StarProgressBar->setGeometry(12, height() - kBarHeight - 8, width() - 24, kBarHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { advance(kTimerStep); });

    centreOnScreen();
}

frmSplash::~frmSplash()
{
    stopReporting();
}

void frmSplash::load()
{
    Timer1->start();
    SetTopMost(1, this);
    m_waitCursor.emplace();
    installSplashProgress(this);
}

void frmSplash::onUnload()
{
    Timer1->stop();
    m_waitCursor.reset();
    stopReporting();
}

void frmSplash::stopReporting()
{
    // Leaves a target alone that another object has installed since.
    if (&splashProgress() == this)
        installSplashProgress(nullptr);
}

void frmSplash::setStatusText(const QString &text)
{
    Label1->setText(text);
}

void frmSplash::setProgress(int value)
{
    // QProgressBar ignores a value outside 0 to kBarFull, and the bar then stays where it was.
    StarProgressBar->setValue(value);
}

int frmSplash::progress() const
{
    return StarProgressBar->value();
}

void frmSplash::unload()
{
    close();
}

// Runs a nested event loop, so slots can run before this returns; in 1200 ms, for example, Timer1
// fires about twice.
void frmSplash::hold(std::chrono::milliseconds time)
{
    // A steady clock: the wait is as long as asked, whatever the wall clock does meanwhile.
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace terravol
