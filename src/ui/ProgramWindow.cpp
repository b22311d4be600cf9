#include "ui/ProgramWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace terravol {

namespace {
QList<ProgramWindow *> loaded;
}

ProgramWindow::ProgramWindow(Qt::WindowFlags flags) : QWidget(nullptr, flags)
{
    loaded.append(this);
}

ProgramWindow::~ProgramWindow()
{
    loaded.removeOne(this);
}

QList<ProgramWindow *> ProgramWindow::loadedWindows()
{
    return loaded;
}

void ProgramWindow::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProgramWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    onUnload();
    // The window may be closing from inside one of its own handlers, so it goes once they have returned;
    // from now on it is no longer loaded.
    loaded.removeOne(this);
    forget();
    deleteLater();
}

void ProgramWindow::showEvent(QShowEvent *event)
{
    m_hasBeenShown = true;
    QWidget::showEvent(event);
}

Qt::WindowFlags fixedDialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
           | Qt::MSWindowsFixedSizeDialogHint;
}

} // namespace terravol
