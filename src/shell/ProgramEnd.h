#pragma once

#include <functional>

namespace terravol {

// Ends the program at once: the event loop stops and nothing more is asked.
void endProgram();

// Tests put a recorder here instead of stopping the loop; an empty handler restores the real end.
void setProgramEndHandler(std::function<void()> handler);

} // namespace terravol
