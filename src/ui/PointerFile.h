#pragma once

#include <QCursor>
#include <QString>
#include <optional>

namespace terravol {

// The pointer that a cursor file (.cur) pictures, with the file's hot spot; none when the file is missing or
// is no cursor file.
std::optional<QCursor> pointerFromFile(const QString &path);

} // namespace terravol
