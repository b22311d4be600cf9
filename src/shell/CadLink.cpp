/*
 * Attaches the program to a running or newly started drawing window, keeps its document and two
 * drawing spaces in the shared TerravolMain object, and sets the document up, reporting progress
 * to the splash. DrawHdmLine later draws a cross-section line into the model space kept there, and
 * throws as long as none has been attached.
 */
#include "shell/CadLink.h"

#include "core/SectionDrawing.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingWindow.h"
#include "platform/drawing/PlanDrawing.h"
#include "platform/messages/MessageService.h"
#include "shell/SplashProgress.h"
#include "shell/TerravolMain.h"

namespace terravol {

namespace {

constexpr int kBarStep = 10;
constexpr QChar kEnter(13);

// The set-up goes on past a step the drawing refuses, such as loading a line type it already has.
template<class Step> void passOver(Step step)
{
    try {
        step();
    } catch (const DrawingError &) {
    }
}

// The running drawing window, else a new one; nullptr when neither can be had.
DrawingWindow *attachDrawingWindow(SplashProgress &splash)
{
    DrawingWindow *window = DrawingWindow::running();
    splash.advanceBar(kBarStep);
    if (window)
        return window;
    splash.setStatusText(QStringLiteral("正在启动AUTOCAD"));
    window = DrawingWindow::start();
    splash.advanceBar(kBarStep);
    return window;
}

void prepareDrawing(DrawingDocument &document, SplashProgress &splash)
{
    passOver([&] { document.SetVariable(QStringLiteral("LTSCALE"), 1); });
    splash.advanceBar(kBarStep);
    // Each load has its own passOver, so a refused CENTER still lets HIDDEN be tried.
    passOver([&] { document.Linetypes().Load(QStringLiteral("CENTER"), QStringLiteral("acad.lin")); });
    passOver([&] { document.Linetypes().Load(QStringLiteral("HIDDEN"), QStringLiteral("acad.lin")); });
    splash.advanceBar(kBarStep);
    // The first Enter ends the font name; the other five accept the defaults of the style prompts
    // that follow it.
    const QString emptyAnswers(6, kEnter);
    passOver([&] {
        document.SendCommand(QStringLiteral("-style") + kEnter + QStringLiteral("Zelmut") + kEnter
                             + QStringLiteral("宋体") + emptyAnswers);
    });
    splash.advanceBar(kBarStep);
    passOver([&] { document.SendCommand(QStringLiteral("ltscale") + kEnter + QStringLiteral("2") + kEnter); });
}

} // namespace

void InitAutoCAD()
{
    SplashProgress &splash = splashProgress();
    splash.setStatusText(QStringLiteral("正在初始化AUTOCAD"));
    DrawingWindow *window = attachDrawingWindow(splash);
    if (!window) {
        showMessage(QStringLiteral("AUTOCAD 启动失败，请尝试手工启动"), MsgIcon::Exclamation);
        splash.unload();
        return;
    }
    TerravolMain &main = terravolMain();
    main.AcadApp = window;
    window->setVisible(true);
    splash.advanceBar(kBarStep);
    main.AcadDoc = window->ActiveDocument();
    main.AcadModelSpace = &main.AcadDoc->ModelSpace();
    splash.advanceBar(kBarStep);
    main.AcadPaperSpace = &main.AcadDoc->PaperSpace();
    prepareDrawing(*main.AcadDoc, splash);
    // The steps add up to 60 with a window already running and 70 with one started here, so the
    // bar is set full outright.
    splash.setBar(SplashProgress::kBarFull);
    splash.unload();
}

void DrawHdmLine(const DrawingPoint &pntOrigin, double DatumElev, double &CenElev, const HdmxPoints &Hdmx,
                 LwPolyline *&objPolyline)
{
    // The plan is made before the points are counted, so planHdmLine is also called with an empty
    // or one-point line; objPolyline then stays as the caller had it.
    const DrawingPlan plan = planHdmLine({pntOrigin.x, pntOrigin.y}, DatumElev, CenElev, Hdmx);
    if (Hdmx.size() < 2) {
        showMessage(QStringLiteral("线点不够!"));
        return;
    }
    DrawingSpace *modelSpace = terravolMain().AcadModelSpace;
    if (!modelSpace)
        throw DrawingError(QStringLiteral("No drawing is attached"));
    // The cast is unchecked: it holds only while the first entity drawn from the plan is the
    // polyline.
    objPolyline = static_cast<LwPolyline *>(drawPlan(*modelSpace, plan).front());
}

} // namespace terravol
