/*
 * Keeps one set of callbacks for the whole program and forwards each request function to its
 * member; setWindowLinks replaces the set as a whole, so a member left empty in the new set does
 * nothing from then on.
 */
#include "ui/WindowLinks.h"

namespace terravol {

namespace {

WindowLinks installed;

template<class Link, class... Args> void call(const Link &link, Args &&...args)
{
    // Invoking an empty std::function throws std::bad_function_call, so the link is tested first.
    if (link)
        link(std::forward<Args>(args)...);
}

} // namespace

void setWindowLinks(WindowLinks links)
{
    installed = std::move(links);
}

QWidget *loadedPointWindow()
{
    return installed.loadedPointWindow ? installed.loadedPointWindow() : nullptr;
}

void refillPointStationList()
{
    call(installed.refillPointStationList);
}

void queryPointLineType(const QString &lineTypeName)
{
    call(installed.queryPointLineType, lineTypeName);
}

void enableTrapezoidWindow()
{
    call(installed.enableTrapezoidWindow);
}

void unloadTrapezoidWindow()
{
    call(installed.unloadTrapezoidWindow);
}

void showStationWindow()
{
    call(installed.showStationWindow);
}

void showLineWindow()
{
    call(installed.showLineWindow);
}

void showDatabaseWindow()
{
    call(installed.showDatabaseWindow);
}

void unloadProjectsWindow()
{
    call(installed.unloadProjectsWindow);
}

} // namespace terravol
