#pragma once

namespace terravol {

// Attaches the drawing window and prepares its drawing; reports to the splash while it runs and ends with
// the splash unloaded.
void InitAutoCAD();

} // namespace terravol
