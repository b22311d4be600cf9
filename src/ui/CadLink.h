#pragma once

#include "core/FillCutArea.h"
#include "platform/drawing/DrawingDocument.h"
#include "platform/drawing/DrawingEntities.h"

namespace terravol {

// Attaches the drawing window (starting it when there is none) and prepares its drawing: LTSCALE 1, the
// line types "CENTER" and "HIDDEN", the text style Zelmut in 宋体, then LTSCALE 2 by command. Reports to the
// splash while it runs and ends with the splash unloaded. When no window can be started it says so and
// leaves the shared drawing references as they were.
void InitAutoCAD();

// Draws one cross-section line into the shared model space as a polyline, with the centre marker and the
// centre elevation as text. The line's point at offset 0 (the last one, when there are several) sets
// CenElev; pntOrigin.x is the x of offset 0 and pntOrigin.y the y at which DatumElev is drawn. A line of
// fewer than two points is refused with a message and draws nothing. Throws DrawingError when no drawing
// is attached.
void DrawHdmLine(const DrawingPoint &pntOrigin, double DatumElev, double &CenElev, const HdmxPoints &Hdmx,
                 LwPolyline *&objPolyline);

// Runs a step of the drawing's set-up or of a preview; a step the drawing refuses (a line type it has
// already, no model space) is left out and the rest goes on.
template<class Step> void tryDrawingStep(Step step)
{
    try {
        step();
    } catch (const DrawingError &) {
    }
}

} // namespace terravol
