#pragma once
// KeptInstance<T>: the one live instance of a manager component that others reach through a
// static Instance(). The first instance to claim it is kept; a later copy destroys itself.
//
//   class Wallet : public engine::Component {
//   public:
//       static Wallet* Instance() { return _kept.Get(); }
//   protected:
//       void Awake() override
//       {
//           if (!_kept.Claim(*this)) return;   // a second copy: its object is already going
//           world().KeepOnLoad(gameObject());  // only for managers that outlive a scene load
//       }
//       void OnDestroy() override { _kept.Release(*this); }
//   private:
//       static inline engine::KeptInstance<Wallet> _kept;
//   };
//
// An instance whose object has been destroyed counts as unset, so Get() never dangles. A manager
// that must exist whenever it is asked for uses GetOrCreate() in its Instance() instead of Get().
// Main thread only, like every scene object.

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

#include <string>

namespace engine {

// What a later copy removes when an instance is already kept.
enum class KeptDuplicate {
    DestroyObject,    // its whole object (the usual case)
    DestroyComponent, // only itself, leaving the rest of its object alone
};

template <class T>
class KeptInstance {
public:
    // The kept instance, or nullptr when none was claimed or its object has been destroyed.
    T* Get() const { return _instance.Get(); }

    // Call first in Awake. True when `candidate` is (now) the kept instance; false when another live
    // instance is kept, in which case `candidate` has been marked for destruction and its Awake must stop.
    bool Claim(T& candidate, KeptDuplicate duplicate = KeptDuplicate::DestroyObject)
    {
        if (T* live = Get(); live != nullptr && live != &candidate) {
            if (duplicate == KeptDuplicate::DestroyObject)
                candidate.world().Destroy(candidate.gameObject());
            else
                candidate.world().Destroy(static_cast<Component&>(candidate));
            return false;
        }
        _instance = &candidate;
        return true;
    }

    // Call in OnDestroy: forgets `leaving` when it is the kept instance (a destroyed copy changes nothing).
    void Release(const T& leaving)
    {
        if (_instance.Raw() == &leaving) _instance.Reset();
    }

    // The kept instance; else the first one in `world`'s scenes (inactive ones included); else a new
    // root object named `objectName` carrying a T, whose Awake claims it. Never nullptr.
    T* GetOrCreate(World& world, std::string objectName)
    {
        if (T* live = Get()) return live;
        if (T* found = world.FindObjectOfType<T>(true)) return found;
        return &world.CreateObject(std::move(objectName)).template AddComponent<T>();
    }

private:
    Ref<T> _instance;
};

} // namespace engine
