#include "shell/frmToolBars.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QVBoxLayout>

#include "database/frmDatabase.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/messages/MessageService.h"
#include "project/frmProBase.h"
#include "project/frmProSet.h"
#include "quantities/frmAreaCalc.h"
#include "quantities/frmHdmDwg.h"
#include "quantities/frmHdmExcel.h"
#include "sections/frmPoint.h"
#include "sections/frmPoint_Nv.h"
#include "shell/HelpPage.h"
#include "shell/ProgramEnd.h"
#include "shell/frmAbout.h"
#include "ui/ProgramPictures.h"
#include "ui/TerravolMain.h"
#include "ui/TopMost.h"

namespace terravol {

namespace {

struct ToolbarKey
{
    const char *key; // nullptr: a gap between two groups
    const char *toolTip;
    const char *glyph;
    QColor tile;
    bool gated;
};

const ToolbarKey kToolbarKeys[] = {
    {"SetDataBase", "工程库设置维护", "库", QColor(0x1f, 0x5f, 0x8b), false},
    {"SetProject", "工程项目管理", "项", QColor(0x1f, 0x5f, 0x8b), true},
    {nullptr, nullptr, nullptr, {}, false},
    {"probase", "基础资料编辑", "基", QColor(0x2e, 0x7d, 0x32), true},
    {"HdmSgx", "通用横断面点数据录入", "点", QColor(0x2e, 0x7d, 0x32), true},
    {"HdmSgx_Nv", "梯形方式横断面点录入", "梯", QColor(0x2e, 0x7d, 0x32), true},
    {nullptr, nullptr, nullptr, {}, false},
    {"HdmCalc", "路基土石数量计算", "算", QColor(0xc6, 0x6a, 0x00), true},
    {"HdmDwg", "路基施工横断面图形绘制 ", "图", QColor(0xc6, 0x6a, 0x00), true},
    {"HdmExcel", "数量计算表绘制", "表", QColor(0xc6, 0x6a, 0x00), true},
    {nullptr, nullptr, nullptr, {}, false},
    {"OutSystem", "退出系统", "退", QColor(0xb7, 0x1c, 0x1c), false},
    {"prohelp", "关于本软件", "?", QColor(0x55, 0x55, 0x55), false},
};

bool isGated(const QString &key)
{
    for (const ToolbarKey &k : kToolbarKeys)
        if (k.key && key == QLatin1String(k.key))
            return k.gated;
    return false;
}

// The two strips, in twips, and the width that divides them.
constexpr int kTwipsPerPixel = 15;
constexpr QSize kHorizontalStrip(6400, 1000);
constexpr QSize kVerticalStrip(650, 6500);
constexpr int kDividingWidth = 3500;
constexpr int kIconSize = 26;

QSize pixels(QSize twips)
{
    return QSize((twips.width() + kTwipsPerPixel / 2) / kTwipsPerPixel,
                 (twips.height() + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

template<class Window> QWidget *showWindow()
{
    Window &window = Window::instance();
    // A window whose load failed has unloaded itself again.
    if (!Window::isLoaded())
        return nullptr;
    window.show();
    window.raise();
    window.activateWindow();
    return &window;
}

// The base data window closes itself at its load when there is no current project, and hands over to the
// projects window: that one then keeps the toolbar until it closes.
QWidget *showBaseDataWindow()
{
    frmProBase::instance();
    if (!frmProBase::isLoaded())
        return frmProSet::isLoaded() ? &frmProSet::instance() : nullptr;
    return showWindow<frmProBase>();
}

} // namespace

frmToolBars::frmToolBars()
    : OnceWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(kApplicationTitle);
    setWindowIcon(QIcon(programPicture(48)));
    setFocusPolicy(Qt::StrongFocus);
    buildToolbar();
    buildTray();
    setKeyWindow(QStringLiteral("SetDataBase"), showWindow<frmDatabase>);
    setKeyWindow(QStringLiteral("SetProject"), showWindow<frmProSet>);
    setKeyWindow(QStringLiteral("HdmCalc"), showWindow<frmAreaCalc>);
    setKeyWindow(QStringLiteral("HdmExcel"), showWindow<frmHdmExcel>);
    setKeyWindow(QStringLiteral("probase"), showBaseDataWindow);
    setKeyWindow(QStringLiteral("HdmSgx"), showWindow<frmPoint>);
    setKeyWindow(QStringLiteral("prohelp"), showWindow<frmAbout>);
    setKeyWindow(QStringLiteral("HdmSgx_Nv"), showWindow<frmPoint_Nv>);
    setKeyWindow(QStringLiteral("HdmDwg"), showWindow<frmHdmDwg>);

    resize(pixels(kHorizontalStrip));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, screen->availableGeometry().top());
}

void frmToolBars::buildToolbar()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(kIconSize, kIconSize));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    layout->addWidget(Toolbar1, 0, Qt::AlignTop | Qt::AlignLeft);
    for (const ToolbarKey &k : kToolbarKeys) {
        if (!k.key) {
            Toolbar1->addSeparator();
            continue;
        }
        QAction *action = Toolbar1->addAction(glyphIcon(QString::fromUtf8(k.glyph), k.tile), QString());
        action->setObjectName(QLatin1String(k.key));
        action->setToolTip(QString::fromUtf8(k.toolTip));
    }
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction *action) { clickKey(action->objectName()); });
}

void frmToolBars::buildTray()
{
    AniTray1 = new QSystemTrayIcon(QIcon(programPicture(32)), this);
    AniTray1->setObjectName(QStringLiteral("AniTray1"));
    AniTray1->setToolTip(kApplicationTitle);
    // For trays that report no double-click, the menu does the same.
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("显示/隐藏窗口"), this, &frmToolBars::toggleAllWindows);
    AniTray1->setContextMenu(menu);
    connect(AniTray1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            toggleAllWindows();
    });
}

void frmToolBars::load()
{
    // From here on the program ends through the exit question alone: the tray may hide every window of it but
    // the drawing window, and closing that one must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    SetTopMost(1, this);
    AniTray1->show();
    Toolbar1->setEnabled(true);
    if (terravolMain().DBConnected)
        countProjectsIntoGate();
    // F1 opens the help page from every window of the program while this one is up.
    new QShortcut(QKeySequence::HelpContents, this, openHelpPage, Qt::ApplicationShortcut);
    // The drawing window opens beside the strip, never over its keys.
    DrawingWindow::setKeptStrip([strip = QPointer<frmToolBars>(this)] {
        return strip && strip->isVisible() ? strip->frameGeometry() : QRect();
    });
}

void frmToolBars::enableToolbarIfLoaded()
{
    if (isLoaded())
        instance().Toolbar1->setEnabled(true);
}

void frmToolBars::setKeyWindow(const QString &key, WindowOpener open)
{
    m_keyWindows.insert(key, std::move(open));
}

void frmToolBars::clickKey(const QString &key)
{
    TerravolMain &m = terravolMain();
    if (key == QLatin1String("HdmSgx"))
        m.CurLineTypeName = QStringLiteral("地面线");
    // Setting the caption loads the calculation window, hidden, whether or not the gate then lets it show.
    if (key == QLatin1String("HdmCalc"))
        frmAreaCalc::instance().setWindowTitle(QStringLiteral("路基土石方数量计算"));
    if (key == QLatin1String("OutSystem")) {
        ConfirmExit();
        return;
    }
    if (isGated(key) && !(m.DBConnected && m.ProjectReady))
        return;
    openKeyWindow(key);
}

void frmToolBars::openKeyWindow(const QString &key)
{
    const WindowOpener open = m_keyWindows.value(key);
    if (!open)
        return;
    const QPointer<QWidget> window = open();
    // Only an open window gives the toolbar back when it unloads; one that failed to open never will.
    if (window && window->isVisible())
        Toolbar1->setEnabled(false);
}

bool frmToolBars::ConfirmExit()
{
    if (showMessage(QStringLiteral("是否退出系统"), MsgIcon::Question, MsgButtons::OkCancel, QStringLiteral("提示"))
        != MsgAnswer::Ok)
        return false;
    // Ending the program takes the drawing with it.
    if (DrawingWindow *drawing = DrawingWindow::running(); drawing && !drawing->settleChanges())
        return false;
    endProgram();
    return true;
}

void frmToolBars::closeEvent(QCloseEvent *event)
{
    if (ConfirmExit())
        event->accept();
    else
        event->ignore();
}

void frmToolBars::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        ConfirmExit();
    else
        OnceWindow::keyPressEvent(event);
}

void frmToolBars::resizeEvent(QResizeEvent *event)
{
    OnceWindow::resizeEvent(event);
    snapToStrip();
}

// The window manager tells the size of its frame only after the window is up, with a move.
void frmToolBars::moveEvent(QMoveEvent *event)
{
    OnceWindow::moveEvent(event);
    snapToStrip();
    keepDrawingClear();
}

// A drawing window that came up before the strip moves off it once the strip has its frame.
void frmToolBars::keepDrawingClear()
{
    if (m_drawingKeptClear || frameGeometry() == geometry())
        return;
    m_drawingKeptClear = true;
    if (DrawingWindow *drawing = DrawingWindow::running(); drawing && drawing->isVisible())
        drawing->moveClearOf(frameGeometry());
}

// The strips are outer sizes, title bar and borders included, so the keys fill what is left inside.
void frmToolBars::snapToStrip()
{
    const int widthTwips = frameGeometry().width() * kTwipsPerPixel;
    if (widthTwips == kDividingWidth)
        return;
    const bool horizontal = widthTwips > kDividingWidth;
    Toolbar1->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    const QSize frame = frameGeometry().size() - size();
    const QSize inside = pixels(horizontal ? kHorizontalStrip : kVerticalStrip) - frame;
    if (size() != inside)
        resize(inside);
}

void frmToolBars::toggleAllWindows()
{
    const bool hide = isVisible();
    for (ProgramWindow *window : ProgramWindow::loadedWindows()) {
        if (hide)
            window->hide();
        else if (window->hasBeenShown())
            window->show();
    }
}

} // namespace terravol
