#pragma once

#include <QList>
#include <QWidget>

namespace terravol {

// A window of the program. It exists at most once: it is made and loaded by the first touch, stays hidden
// until shown, and is unloaded by closing it; the next touch loads a fresh one.
class ProgramWindow : public QWidget
{
    Q_OBJECT

public:
    ~ProgramWindow() override;

    // The loaded windows, in the order they were loaded.
    static QList<ProgramWindow *> loadedWindows();
    bool hasBeenShown() const { return m_hasBeenShown; }

protected:
    explicit ProgramWindow(Qt::WindowFlags flags);

    // The window's own steps when it loads and when it unloads.
    virtual void load() {}
    virtual void onUnload() {}
    // Drops the window from its slot so that the next touch loads a new one.
    virtual void forget() = 0;

    // In the middle of the primary screen's free area, at the window's present size.
    void centreOnScreen();

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_hasBeenShown = false;
};

template<class T> class OnceWindow : public ProgramWindow
{
public:
    static T &instance()
    {
        if (s_window)
            return *s_window;
        // A load that fails may unload the window again; it then goes once the caller's handlers are done.
        T *window = new T;
        s_window = window;
        static_cast<OnceWindow *>(window)->load();
        return *window;
    }
    // Loads the window when it is not loaded, shows it and brings it to the front.
    static T &showInstance()
    {
        T &window = instance();
        window.show();
        window.raise();
        return window;
    }
    static bool isLoaded() { return s_window != nullptr; }
    static void unload()
    {
        if (s_window)
            s_window->close();
    }

protected:
    using ProgramWindow::ProgramWindow;
    ~OnceWindow() override { forget(); }
    void forget() override
    {
        if (s_window == this)
            s_window = nullptr;
    }

private:
    static inline T *s_window = nullptr;
};

// Fixed dialog without minimise and maximise buttons.
Qt::WindowFlags fixedDialogFlags();

} // namespace terravol
