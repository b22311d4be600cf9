/*
 * Runs the window that shows one drawing, saves it as DXF and guards unsaved changes. The
 * document's edit count is compared with the count remembered at the last save or drop; closing
 * asks through settleChanges, which may go on to saveAsDxf, and a cancelled or failed save keeps
 * the window open. Providers held in static variables are shared by all windows and replace the
 * starter, the save dialog or the strip to avoid. Nothing locks them, so they belong to the GUI
 * thread.
 */
#include "platform/drawing/DrawingWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QToolBar>

#include "platform/desktop/DesktopPrograms.h"
#include "platform/desktop/WindowPlaces.h"
#include "platform/drawing/DrawingCanvas.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DxfWriter.h"
#include "platform/messages/MessageService.h"

namespace terravol {

namespace {
DrawingWindow *runningWindow = nullptr;

std::function<DrawingWindow *()> &starter()
{
    // Made on the first call, so it is ready whatever order the statics of other files are set up
    // in.
    static std::function<DrawingWindow *()> current;
    return current;
}

std::function<QRect()> &keptStrip()
{
    static std::function<QRect()> current;
    return current;
}

QList<QPointer<QWidget>> &windowsInFront()
{
    // A QPointer turns null when its window is destroyed, so readers of the list must test each
    // entry.
    static QList<QPointer<QWidget>> windows;
    return windows;
}

DrawingWindow::SaveChooser &saveChooser()
{
    static DrawingWindow::SaveChooser current;
    return current;
}

const QString kDxfSuffix = QStringLiteral("dxf");

QString withDxfSuffix(const QString &path)
{
    // "a.DXF" stays as it is, while "plan.v2" becomes "plan.v2.dxf".
    return QFileInfo(path).suffix().compare(kDxfSuffix, Qt::CaseInsensitive) == 0
               ? path
               : path + QLatin1Char('.') + kDxfSuffix;
}

// The part of `free` on the roomier side of `strip`: below or above a strip that lies across, right or left of
// one that stands.
QRect besideStrip(QRect free, const QRect &strip)
{
    if (strip.width() >= strip.height()) {
        // With free rows 0 to 1079 and a strip on rows 0 to 99, 980 rows lie below and none above,
        // so the top moves to 100. A tie goes below.
        if (free.bottom() - strip.bottom() >= strip.top() - free.top())
            free.setTop(strip.bottom() + 1);
        else
            free.setBottom(strip.top() - 1);
    } else if (free.right() - strip.right() >= strip.left() - free.left()) {
        free.setLeft(strip.right() + 1);
    } else {
        free.setRight(strip.left() - 1);
    }
    return free;
}
} // namespace

DrawingWindow::DrawingWindow(QWidget *parent)
    : QMainWindow(parent), m_document(new DrawingDocument(this)), m_canvas(new DrawingCanvas(*m_document, this))
{
    setObjectName(QStringLiteral("DrawingWindow"));
    setWindowTitle(QStringLiteral("断面图"));
    setCentralWidget(m_canvas);
    resize(1024, 720);
    keepWindowPlace(this, QStringLiteral("DrawingWindow"));

    QToolBar *tools = addToolBar(QStringLiteral("绘图"));
    tools->setMovable(false);
    QAction *save = tools->addAction(QStringLiteral("保存为DXF"), this, &DrawingWindow::saveAsDxf);
    save->setObjectName(QStringLiteral("cmdSaveDxf"));
    QAction *extents = tools->addAction(QStringLiteral("全图"), this, &DrawingWindow::zoomExtents);
    extents->setObjectName(QStringLiteral("cmdZoomExtents"));

    runningWindow = this;
}

DrawingWindow::~DrawingWindow()
{
    // A window made later may have taken the place; destroying an older one must not clear it.
    if (runningWindow == this)
        runningWindow = nullptr;
}

DrawingWindow *DrawingWindow::running()
{
    return runningWindow;
}

DrawingWindow *DrawingWindow::start()
{
    return starter() ? starter()() : new DrawingWindow;
}

void DrawingWindow::setStarter(std::function<DrawingWindow *()> newStarter)
{
    starter() = std::move(newStarter);
}

void DrawingWindow::zoomExtents()
{
    m_canvas->zoomExtents();
}

bool DrawingWindow::isModified() const
{
    return m_document->edits() != m_savedEdits;
}

bool DrawingWindow::settleChanges(const WindowMessages &asking)
{
    if (!isModified())
        return true;
    switch (
        asking.show(Message{QStringLiteral("断面图已修改，是否保存？"), MsgIcon::Question, MsgButtons::YesNoCancel})) {
    // A save that is cancelled or fails returns false, so the drawing is kept just as if the user
    // had cancelled here.
    case MsgAnswer::Yes: return saveAsDxf();
    case MsgAnswer::No:
        // Dropped as a CAD program drops a drawing closed without saving: the window shows it no more.
        m_document->ModelSpace().eraseAll();
        // Read after the erasing, so that edits counted by it do not make the emptied drawing look
        // modified.
        m_savedEdits = m_document->edits();
        return true;
    default: return false;
    }
}

bool DrawingWindow::saveAsDxf()
{
    const QString chosen = askSavePath();
    if (chosen.isEmpty())
        return false;
    const QString path = withDxfSuffix(chosen);
    try {
        saveDxf(*m_document, path);
    } catch (const DrawingError &error) {
        showMessage(QStringLiteral("DXF 文件保存失败: ") + QString::fromStdString(error.what()), MsgIcon::Critical);
        return false;
    }
    // Remembered only after a successful save; the next dialog then opens in this folder.
    m_saveFolder = QFileInfo(path).absolutePath();
    m_savedEdits = m_document->edits();
    return true;
}

QString DrawingWindow::askSavePath()
{
    const QString folder = m_saveFolder.isEmpty() ? programDocumentsFolder() : m_saveFolder;
    if (saveChooser())
        return saveChooser()(folder);
    QFileDialog dialog(dialogOwner(), QStringLiteral("保存为DXF"), folder, QStringLiteral("DXF 文件 (*.dxf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(kDxfSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// A window manager raises a dialog's owner with the dialog: owned by the drawing window, the save dialog would
// lift the drawing over the window kept in front of it for as long as the dialog is open.
QWidget *DrawingWindow::dialogOwner()
{
    QWidget *owner = this;
    // The last visible window in the list wins, which is the one registered latest.
    for (QWidget *window : windowsInFront())
        if (window && window->isVisible())
            owner = window;
    return owner;
}

void DrawingWindow::setSaveChooser(SaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

void DrawingWindow::moveClearOf(const QRect &strip)
{
    const QScreen *shownOn = screen();
    if (strip.isEmpty() || !shownOn || !frameGeometry().intersects(strip))
        return;
    const QRect free = besideStrip(shownOn->availableGeometry(), strip);
    // resize() takes the size without the frame, so the frame is subtracted first: with 30 rows of
    // frame and 980 free, the content gets at most 950. The window only ever shrinks here.
    const QSize frame = frameGeometry().size() - size();
    resize(size().boundedTo(free.size() - frame));
    move(free.topLeft());
}

void DrawingWindow::setKeptStrip(std::function<QRect()> strip)
{
    keptStrip() = std::move(strip);
}

void DrawingWindow::keepInFront(QWidget *window)
{
    // Drops the entries of destroyed windows, so the list does not grow with each window opened
    // and closed.
    windowsInFront().removeAll(nullptr);
    windowsInFront().append(window);
}

void DrawingWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The event comes when activation is lost as well as gained; only the gain brings the other
    // windows forward.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    for (QWidget *window : windowsInFront())
        if (window && window->isVisible())
            window->raise();
}

void DrawingWindow::closeEvent(QCloseEvent *event)
{
    if (settleChanges(WindowMessages(this)))
        event->accept();
    else
        event->ignore();
}

void DrawingWindow::showEvent(QShowEvent *event)
{
    if (!m_placed && keptStrip())
        moveClearOf(keptStrip()());
    // Set even when there was no strip, so hiding and showing the window again leaves it where the
    // user put it.
    m_placed = true;
    QMainWindow::showEvent(event);
}

} // namespace terravol
