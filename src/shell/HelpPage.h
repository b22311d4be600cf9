#pragma once

namespace terravol {

// Opens the program's help page beside the program in the desktop's browser. A missing page is reported;
// so is a desktop without a browser for it, naming the file, so that the user finds it.
void openHelpPage();

} // namespace terravol
