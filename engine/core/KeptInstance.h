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
//
// A manager whose second copy must leave its object alone claims with KeptDuplicate::DestroyComponent;
// one whose every copy stays (they share a once-per-process flag) has no KeptInstance at all.
//
// An interface that a lower layer calls keeps its implementation the same way, without knowing the
// class: the interface holds `static inline KeptInstance<IEnemyPool> _keptPool;`, and the manager
// calls `_keptPool.Keep(*this)` once its own Claim succeeded and `_keptPool.Release(*this)` when it goes.
//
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

    // Keeps `instance` without a duplicate check: for an interface whose implementation has claimed
    // its own KeptInstance already.
    void Keep(T& instance) { _instance = &instance; }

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
