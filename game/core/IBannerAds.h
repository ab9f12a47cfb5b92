#pragma once
// The ad manager as the gameplay root sees it: asked to show the banner when a gameplay scene
// starts. The ad manager implements it and keeps itself here once it is the live ad manager.

#include "engine/core/KeptInstance.h"

namespace game {

class IBannerAds {
public:
    virtual ~IBannerAds() = default;

    // The live ad manager, or nullptr (also once its object has been destroyed).
    static IBannerAds* Instance() { return _keptBannerAds.Get(); }

    // Shows the banner when one has loaded; else reloads the banner units. Main thread.
    virtual void showBanner() = 0;

protected:
    static inline engine::KeptInstance<IBannerAds> _keptBannerAds;
};

} // namespace game
