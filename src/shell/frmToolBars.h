#pragma once

#include <QHash>
#include <functional>

#include "ui/ProgramWindow.h"

class QSystemTrayIcon;
class QToolBar;

namespace terravol {

// The main window: a top-most strip with one toolbar from which the work windows are opened, and an icon
// in the notification area. Closing it ends the program after a question; once it is loaded, nothing else does.
class frmToolBars : public OnceWindow<frmToolBars>
{
    Q_OBJECT

public:
    // Shows a key's window and answers it, or nullptr when it could not be opened.
    using WindowOpener = std::function<QWidget *()>;

    frmToolBars();

    // Every work window calls this when it unloads.
    static void enableToolbarIfLoaded();

    // Wires a toolbar key to its window; a key without a window does nothing.
    void setKeyWindow(const QString &key, WindowOpener open);
    void clickKey(const QString &key);
    // Hides every window of the program when this one is visible, else shows them all again.
    void toggleAllWindows();

    QToolBar *Toolbar1;
    QSystemTrayIcon *AniTray1;

protected:
    void load() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildToolbar();
    void buildTray();
    void openKeyWindow(const QString &key);
    bool ConfirmExit();
    void snapToStrip();
    void keepDrawingClear();

    QHash<QString, WindowOpener> m_keyWindows;
    bool m_drawingKeptClear = false;
};

} // namespace terravol
