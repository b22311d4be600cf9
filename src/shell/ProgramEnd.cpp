/*
 * Ends the program through a replaceable handler; with none set, the event loop exits with code 0.
 */
#include "shell/ProgramEnd.h"

#include <QCoreApplication>

namespace terravol {

namespace {
std::function<void()> endHandler;
}

void endProgram()
{
    if (endHandler)
        endHandler();
    else
        QCoreApplication::exit(0);
}

void setProgramEndHandler(std::function<void()> handler)
{
    endHandler = std::move(handler);
}

} // namespace terravol
