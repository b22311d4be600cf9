#pragma once

#include <QtGlobal>

namespace terravol {

// The current project as the settings name it: the leading decimal number of the stored text (0 when it
// has none), 1 when nothing is stored.
qint64 currentProjectIdSetting();

} // namespace terravol
