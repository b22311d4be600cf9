#include "ui/TopMost.h"

#include <QWidget>

namespace terravol {

bool SetTopMost(int bFlag, QWidget *window)
{
    if (!window || (bFlag != 0 && bFlag != 1))
        return false;
    const bool wasVisible = window->isVisible();
    const QRect geometry = window->geometry();
    // Changing a window's flags hides it; it comes back where it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, bFlag == 1);
    if (wasVisible) {
        window->setGeometry(geometry);
        window->show();
    }
    return true;
}

} // namespace terravol
