#pragma once

#include <QString>

class QWidget;

namespace terravol {

// A window that the user may enlarge opens where the user left it: its place and size are kept in the
// settings (section "WINDOWS", the window's name as the key) whenever the program hides it (closing it,
// the tray) and when the program ends, and given back now and whenever the program shows it again, within
// the free area of the screen it lies on.
// A window without a kept place stays as it is.
void keepWindowPlace(QWidget *window, const QString &name);

} // namespace terravol
