#pragma once

#include <functional>

namespace terravol {

// What the windows below the shell ask of the shell's own windows (the main toolbar window and the login
// window), which they may not include. The shell installs the links when the program starts
// (installShellLinks in shell/Main.h); until then each call does nothing, as when those windows are not
// loaded.
struct ShellLinks
{
    std::function<void()> showToolbarWindow;
    std::function<void()> enableToolbar; // Toolbar1 of the toolbar window, when that is loaded
    std::function<void()> unloadLoginWindow;
};

void setShellLinks(ShellLinks links);

void showToolbarWindow();
// Every work window calls this when it unloads: the toolbar that opened it takes keys again.
void enableMainToolbar();
void unloadLoginWindow();

} // namespace terravol
