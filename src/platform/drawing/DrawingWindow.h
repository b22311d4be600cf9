#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>

#include "platform/messages/MessageService.h"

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
    void zoomExtents();

    // Whether what is drawn has changed since the drawing was last saved.
    bool isModified() const;
    // Before a changed drawing goes (its window closes, the program ends, a run draws anew), asks over the asking
    // window, through its messages, whether to save it. True when it may go: saved, or its changes dropped; false
    // when the user keeps it.
    bool settleChanges(const WindowMessages &asking = WindowMessages(messageOwner()));
    bool saveAsDxf();

    // Moves the window beside `strip`, a part of the screen that another window keeps, on the side with
    // more room; a window clear of it stays where it is.
    void moveClearOf(const QRect &strip);
    // The strip a window moves clear of when it is first shown; an empty provider: none.
    static void setKeptStrip(std::function<QRect()> strip);

    // A window that draws into the drawing window stays in front of it: clicking the drawing to look at it
    // brings the window back over it, while the drawing keeps the keyboard for looking and zooming.
    static void keepInFront(QWidget *window);

    // Tests answer in place of the save dialog, which is handed the folder it opens in; an empty chooser
    // restores the dialog.
    using SaveChooser = std::function<QString(const QString &folder)>;
    static void setSaveChooser(SaveChooser chooser);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString askSavePath();
    QWidget *dialogOwner();

    DrawingDocument *m_document;
    DrawingCanvas *m_canvas;
    std::uint64_t m_savedEdits = 0;
    QString m_saveFolder;
    bool m_placed = false;
};

} // namespace terravol
