#pragma once

#include <QMainWindow>

#include <functional>

namespace terravol {

class DrawingCanvas;
class DrawingDocument;

// The program's CAD application: one window showing one drawing. Attaching to the CAD application finds
// the window that exists (running()); starting it makes a new one (start()), hidden until made visible.
class DrawingWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit DrawingWindow(QWidget *parent = nullptr);
    ~DrawingWindow() override;

    // The window that exists, or nullptr.
    static DrawingWindow *running();
    // A new window, or nullptr when it cannot be made.
    static DrawingWindow *start();
    // Replaces how start() makes a window (a starter may fail by returning nullptr); an empty one restores
    // the default.
    static void setStarter(std::function<DrawingWindow *()> starter);

    DrawingDocument *ActiveDocument() const { return m_document; }
    // Shows the whole drawing.
    void ZoomExtents();

private:
    void saveAsDxf();

    DrawingDocument *m_document;
    DrawingCanvas *m_canvas;
};

} // namespace terravol
