#pragma once
// Weak references to scene objects. Every GameObject and Component holds a handle in a
// process-wide table; a Ref carries the handle's generation and tests absent once the object
// has been destroyed (at the end of the frame in which Destroy was called), so a stale Ref
// never dangles.

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {

struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 never names a live object
};

// Main thread only.
class HandleTable {
public:
    static Handle Acquire();
    static void Release(Handle h);
    static bool IsAlive(Handle h)
    {
        return h.generation != 0 && h.index < _generations.size() && _generations[h.index] == h.generation;
    }

private:
    // Read inline by every Ref check. Constant-initialised, so it is there before any static
    // object is made and gone only after every one of them.
    static inline std::vector<std::uint32_t> _generations;
};

} // namespace detail

// Base of everything a Ref can point to.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    detail::Handle GetHandle() const { return _handle; }

private:
    detail::Handle _handle;
};

// True when `o` is set and its object has not been destroyed.
inline bool IsAlive(const Object* o) { return o != nullptr && detail::HandleTable::IsAlive(o->GetHandle()); }

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a live object (or nullptr). T may be an interface: the handle comes from its Object.
    Ref(T* object) : _ptr(object)
    {
        if (object) _handle = AsObject(object)->GetHandle();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other.Raw()), _handle(other.GetHandle())
    {
    }

    // The object, or nullptr once it has been destroyed.
    T* Get() const { return IsAliveNow() ? _ptr : nullptr; }
    T* operator->() const
    {
        assert(IsAliveNow() && "Ref: the object was destroyed; test the Ref before using it");
        return _ptr;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return IsAliveNow(); }

    void Reset() { *this = Ref(); }
    bool operator==(const Ref& o) const { return _ptr == o._ptr && _handle.generation == o._handle.generation; }
    bool operator==(const T* o) const { return Get() == o; }

    // The pointer as stored, alive or not; for identity comparisons only.
    T* Raw() const { return _ptr; }
    detail::Handle GetHandle() const { return _handle; }

private:
    bool IsAliveNow() const { return _ptr != nullptr && detail::HandleTable::IsAlive(_handle); }
    static const Object* AsObject(T* p)
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return p;
        else
            return dynamic_cast<const Object*>(p);
    }

    T* _ptr = nullptr;
    detail::Handle _handle;
};

} // namespace engine
