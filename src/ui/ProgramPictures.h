#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace terravol {

// The program's pictures are drawn, not shipped: a glyph on a coloured tile for each toolbar key, the
// program's own tile and the splash picture.
QIcon glyphIcon(const QString &glyph, const QColor &tile);
QPixmap programPicture(int size);
QPixmap splashPicture(const QSize &size);

} // namespace terravol
