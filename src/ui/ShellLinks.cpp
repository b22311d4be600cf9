/*
 * Forwards each request to the link installed for it. setShellLinks() replaces the whole set, so a
 * link left empty there does nothing.
 */
#include "ui/ShellLinks.h"

namespace terravol {

namespace {

ShellLinks installed;

void call(const std::function<void()> &link)
{
    if (link)
        link();
}

} // namespace

void setShellLinks(ShellLinks links)
{
    installed = std::move(links);
}

void showToolbarWindow()
{
    call(installed.showToolbarWindow);
}

void enableMainToolbar()
{
    call(installed.enableToolbar);
}

void unloadLoginWindow()
{
    call(installed.unloadLoginWindow);
}

} // namespace terravol
