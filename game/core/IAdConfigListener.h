#pragma once
// The ad manager as the remote configuration sees it: told each time the configuration settles.
// The ad manager implements it and keeps itself here once it is the kept ad manager.

#include "engine/core/KeptInstance.h"

namespace game {

class IAdConfigListener {
public:
    virtual ~IAdConfigListener() = default;

    // The kept ad manager, or nullptr (also once its object has been destroyed).
    static IAdConfigListener* Instance() { return _keptListener.Get(); }

    // The configuration has settled (from the cache file, the built-in state or a fetch). Main thread.
    virtual void OnFirebaseConfigSettled() = 0;

protected:
    static inline engine::KeptInstance<IAdConfigListener> _keptListener;
};

} // namespace game
