#pragma once

#include <QString>

#include <functional>

namespace terravol {

// The program's folder in the user's documents, where what it writes for the user goes; made when missing.
// Where it cannot be made, `whyNot` (when given) is told why in the user's words; else it is left empty.
QString programDocumentsFolder(QString *whyNot = nullptr);

// Hands a file of that kind (a MIME type) to the program the desktop has for it. False when the desktop has
// none, or that program cannot be started.
bool openWithDesktopProgram(const QString &path, const QString &mimeType);

// Tests answer in place of the desktop; an empty opener restores it.
using DesktopOpener = std::function<bool(const QString &path, const QString &mimeType)>;
void setDesktopOpener(DesktopOpener opener);

} // namespace terravol
