#pragma once

class QWidget;

namespace terravol {

// bFlag 1 keeps the window above every window that is not top-most, 0 takes that away; the window is
// neither moved nor resized. Any other flag changes nothing and answers false.
bool SetTopMost(int bFlag, QWidget *window);

} // namespace terravol
