#include "ui/CadLink.h"

#include <QPointer>

#include "core/SectionDrawing.h"
#include "data/LongRun.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/drawing/PlanDrawing.h"
#include "platform/messages/MessageService.h"
#include "ui/MessageReporter.h"
#include "ui/SplashProgress.h"
#include "ui/TerravolMain.h"

namespace terravol {

namespace {

constexpr int kBarStep = 10;
constexpr QChar kEnter(13);

// The running drawing window, else a new one; nullptr when neither can be had.
DrawingWindow *attachDrawingWindow(LongRun &run)
{
    DrawingWindow *window = DrawingWindow::running();
    run.advance(kBarStep);
    if (window)
        return window;
    run.setStatusText(QStringLiteral("正在启动AUTOCAD"));
    window = DrawingWindow::start();
    run.advance(kBarStep);
    return window;
}

void prepareDrawing(DrawingDocument &document, LongRun &run)
{
    tryDrawingStep([&] { document.SetVariable(QStringLiteral("LTSCALE"), 1); });
    run.advance(kBarStep);
    tryDrawingStep([&] { document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin")); });
    tryDrawingStep([&] { document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin")); });
    run.advance(kBarStep);
    const QString emptyAnswers(6, kEnter);
    tryDrawingStep([&] {
        document.SendCommand(QStringLiteral("-style") + kEnter + QStringLiteral("Zelmut") + kEnter
                             + QStringLiteral("宋体") + emptyAnswers);
    });
    run.advance(kBarStep);
    tryDrawingStep([&] { document.SendCommand(QStringLiteral("ltscale") + kEnter + QStringLiteral("2") + kEnter); });
}

// Holds the running drawing window's repaints while it lives. A drawing run erases the drawing right after it
// attaches: a drawing of millions of entities that has not been painted since it was drawn (its window hidden,
// or a run straight after the one before) is not indexed and painted only to go. The window is repainted once
// the caller lets the events through, with what it holds by then.
class HeldRepaints
{
public:
    HeldRepaints()
        : m_view(DrawingWindow::running() ? DrawingWindow::running()->centralWidget() : nullptr),
          m_enabled(m_view && m_view->updatesEnabled())
    {
        if (m_view)
            m_view->setUpdatesEnabled(false);
    }
    ~HeldRepaints()
    {
        if (m_view)
            m_view->setUpdatesEnabled(m_enabled);
    }
    HeldRepaints(const HeldRepaints &) = delete;
    HeldRepaints &operator=(const HeldRepaints &) = delete;

private:
    QPointer<QWidget> m_view;
    bool m_enabled;
};

// The set-up as one run reported to the splash; false when no drawing window could be had.
bool attachAndPrepare(SplashProgress &splash)
{
    MessageReporter reporter{WindowMessages(messageOwner())};
    LongRun run(splash, reporter);
    run.setStatusText(QStringLiteral("正在初始化AUTOCAD"));
    DrawingWindow *window = attachDrawingWindow(run);
    if (!window)
        return false;
    TerravolMain &main = terravolMain();
    main.AcadApp = window;
    window->setVisible(true);
    run.advance(kBarStep);
    main.AcadDoc = window->ActiveDocument();
    main.AcadModelSpace = &main.AcadDoc->ModelSpace();
    run.advance(kBarStep);
    main.AcadPaperSpace = &main.AcadDoc->PaperSpace();
    prepareDrawing(*main.AcadDoc, run);
    run.setProgress(SplashProgress::kBarFull);
    return true;
}

} // namespace

void InitAutoCAD()
{
    SplashProgress &splash = splashProgress();
    const HeldRepaints held;
    if (!attachAndPrepare(splash))
        showMessage(QStringLiteral("AUTOCAD 启动失败，请尝试手工启动"), MsgIcon::Exclamation);
    splash.unload();
}

void DrawHdmLine(const DrawingPoint &pntOrigin, double DatumElev, double &CenElev, const HdmxPoints &Hdmx,
                 LwPolyline *&objPolyline)
{
    const DrawingPlan plan = planHdmLine({pntOrigin.x, pntOrigin.y}, DatumElev, CenElev, Hdmx);
    if (Hdmx.size() < 2) {
        showMessage(QStringLiteral("线点不够!"));
        return;
    }
    DrawingSpace *modelSpace = terravolMain().AcadModelSpace;
    if (!modelSpace)
        throw DrawingError(QStringLiteral("没有打开的图形"));
    objPolyline = static_cast<LwPolyline *>(drawPlan(*modelSpace, plan).front());
}

} // namespace terravol
