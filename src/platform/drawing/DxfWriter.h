#pragma once

#include <QString>

namespace terravol {

class DrawingDocument;

// Writes the drawing to `path` as a DXF file (version AC1021, which is UTF-8, so Chinese texts travel as they are):
// its line types with their dash patterns, its text styles, LTSCALE and the entities of model space and paper space
// with colour, line type, line-type scale, line weight, text style and alignment. The drawing units are left
// unset, as in a CAD drawing whose unit is whatever the sections are measured in. A text style whose font is
// a family name (such as 宋体) names a Chinese font file that Linux readers find, and keeps the family. The
// file is written as it is made and appears whole or not at all; throws DrawingError when it cannot be
// written.
void saveDxf(const DrawingDocument &document, const QString &path);

} // namespace terravol
