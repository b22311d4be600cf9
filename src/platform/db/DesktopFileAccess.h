#pragma once

#include <QString>

namespace terravol {

// What of a desktop database file this process may not write, as a message for the user; empty when the file
// and its folder can both be written, and for a path that names no file (its open then says why). The engine
// writes beside the file as well (its journal), so the folder counts as much as the file. Rights are this
// process's effective ones: a privilege it gave up counts as gone.
QString desktopFileWriteProblem(const QString &filePath);

} // namespace terravol
