/*
 * Hands out the installed splash or a shared do-nothing object, so callers need no null test.
 */
#include "ui/SplashProgress.h"

namespace terravol {

namespace {

class NoSplash : public SplashProgress
{
public:
    void setStatusText(const QString &) override {}
    void setProgress(int) override {}
    int progress() const override { return 0; }
    void unload() override {}
};

SplashProgress *installed = nullptr;

} // namespace

SplashProgress &splashProgress()
{
    static NoSplash none;
    return installed ? *installed : none;
}

void installSplashProgress(SplashProgress *progress)
{
    // Only the pointer is kept: an installed splash must be replaced or cleared with nullptr
    // before it is destroyed.
    installed = progress;
}

} // namespace terravol
