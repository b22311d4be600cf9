#pragma once

#include <QString>

namespace terravol {

// What the CAD set-up reports while it runs; the splash window shows it. With no splash installed the
// reports go nowhere.
class SplashProgress
{
public:
    // The bar's end, which the CAD set-up reaches when it is done.
    static constexpr int kBarFull = 120;

    virtual ~SplashProgress() = default;
    virtual void setStatusText(const QString &text) = 0;
    virtual void advanceBar(int step) = 0;
    virtual void setBar(int value) = 0;
    virtual void unload() = 0;
};

SplashProgress &splashProgress();
void installSplashProgress(SplashProgress *progress);

} // namespace terravol
