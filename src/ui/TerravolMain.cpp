#include "shell/TerravolMain.h"

namespace terravol {

namespace {
TerravolMain shared;
}

TerravolMain &TerravolMain::instance()
{
    return shared;
}

void TerravolMain::reset()
{
    shared = TerravolMain{};
}

} // namespace terravol
