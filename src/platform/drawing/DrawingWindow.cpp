#include "platform/drawing/DrawingWindow.h"

#include <QFileDialog>
#include <QToolBar>

#include "platform/drawing/DrawingCanvas.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DxfWriter.h"
#include "platform/messages/MessageService.h"

namespace terravol {

namespace {
DrawingWindow *runningWindow = nullptr;

std::function<DrawingWindow *()> &starter()
{
    static std::function<DrawingWindow *()> current;
    return current;
}
} // namespace

DrawingWindow::DrawingWindow(QWidget *parent)
    : QMainWindow(parent), m_document(new DrawingDocument(this)), m_canvas(new DrawingCanvas(*m_document, this))
{
    setObjectName(QStringLiteral("DrawingWindow"));
    setWindowTitle(QStringLiteral("断面图"));
    setCentralWidget(m_canvas);
    resize(1024, 720);

    QToolBar *tools = addToolBar(QStringLiteral("绘图"));
    tools->setMovable(false);
    QAction *save = tools->addAction(QStringLiteral("保存为DXF"), this, &DrawingWindow::saveAsDxf);
    save->setObjectName(QStringLiteral("cmdSaveDxf"));
    QAction *extents = tools->addAction(QStringLiteral("全图"), this, &DrawingWindow::ZoomExtents);
    extents->setObjectName(QStringLiteral("cmdZoomExtents"));

    runningWindow = this;
}

DrawingWindow::~DrawingWindow()
{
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

void DrawingWindow::ZoomExtents()
{
    m_canvas->zoomExtents();
}

void DrawingWindow::saveAsDxf()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("保存为DXF"), QString(), QStringLiteral("DXF 文件 (*.dxf)"));
    if (path.isEmpty())
        return;
    try {
        saveDxf(*m_document, path);
    } catch (const DrawingError &error) {
        showMessage(QStringLiteral("DXF 文件保存失败: ") + QString::fromStdString(error.what()), MsgIcon::Critical);
    }
}

} // namespace terravol
