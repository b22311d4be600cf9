#pragma once

#include "data/LongRun.h"

namespace terravol {

// The splash window as the CAD set-up reports to it: the progress of a run, and the window's unload when
// the set-up is done. With no splash installed the reports go nowhere.
class SplashProgress : public RunProgress
{
public:
    // The bar's end, which the CAD set-up reaches when it is done.
    static constexpr int kBarFull = 120;

    int progressEnd() const override { return kBarFull; }
    virtual void unload() = 0;
};

SplashProgress &splashProgress();
void installSplashProgress(SplashProgress *progress);

} // namespace terravol
