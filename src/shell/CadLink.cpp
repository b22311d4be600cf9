#include "shell/CadLink.h"

#include "shell/SplashProgress.h"

namespace terravol {

// No drawing window yet: the set-up ends as it always does, with the splash gone.
void InitAutoCAD()
{
    splashProgress().setBar(120);
    splashProgress().unload();
}

} // namespace terravol
