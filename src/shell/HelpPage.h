#pragma once

namespace terravol {

// Opens the program's help page beside the program in the desktop's browser; a failure is reported.
void openHelpPage();

} // namespace terravol
