#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace terravol {

// What the windows of one subsystem ask of another's: the project setup and the point entry open and refresh
// each other's windows, and the work windows send the user to the database settings. No subsystem includes
// another: the shell installs these links when the program starts (installShellLinks in shell/Main.h), and
// until a link is installed its call does nothing.
struct WindowLinks
{
    // The point window, when it is loaded; null otherwise. Never loads it.
    std::function<QWidget *()> loadedPointWindow;
    // Refills the point window's station list with the project's names in chainage order, keeping the station
    // whose line it shows chosen while the project still has it; loads the point window hidden when it is not
    // loaded.
    std::function<void()> refillPointStationList;
    // The point window's line list refilled with the line types of its station, showing lineTypeName when
    // the station has it; the window then shows that line.
    std::function<void(const QString &lineTypeName)> queryPointLineType;
    // Enables the trapezoid-mode window when it is loaded.
    std::function<void()> enableTrapezoidWindow;
    // Unloads the trapezoid-mode window when it is loaded.
    std::function<void()> unloadTrapezoidWindow;
    // Shows the station window and the line window.
    std::function<void()> showStationWindow;
    std::function<void()> showLineWindow;
    // Shows the database settings window.
    std::function<void()> showDatabaseWindow;
    // Unloads the projects window when it is loaded.
    std::function<void()> unloadProjectsWindow;
};

void setWindowLinks(WindowLinks links);

QWidget *loadedPointWindow();
void refillPointStationList();
void queryPointLineType(const QString &lineTypeName);
void enableTrapezoidWindow();
void unloadTrapezoidWindow();
void showStationWindow();
void showLineWindow();
void showDatabaseWindow();
void unloadProjectsWindow();

} // namespace terravol
