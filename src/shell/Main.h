#pragma once

#include <chrono>

namespace terravol {

// How long start-up keeps the splash up before the drawing window is attached, on each road.
struct StartupWaits
{
    std::chrono::milliseconds desktopRoad{2000};
    std::chrono::milliseconds loginRoad{3000};
};
StartupWaits &startupWaits();

// Links the windows below the shell to the toolbar and login windows (ui/ShellLinks.h), and the project setup
// and point entry windows to each other (ui/WindowLinks.h). Main() does it first.
void installShellLinks();

// The program's start: reads the connection settings, refuses a second running copy, then opens the
// desktop database or shows the login window. Answers false when the program is to end at once.
bool Main();

} // namespace terravol
