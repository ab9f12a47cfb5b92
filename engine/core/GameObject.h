#pragma once
// Scene objects: a name, a tag, an active switch, a Transform and components.
// Objects are owned by their World; hold a Ref<GameObject> (or Ref<T> to a component) across frames.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SlotList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class GameObject;

// Position, rotation and scale relative to the parent, and the ordered children.
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}

    GameObject& gameObject() const { return *_owner; }

    // ---- local pose ----
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();

    // ---- world pose ----
    Vector3 GetPosition() const;
    void SetPosition(Vector3 world);
    Quaternion GetRotation() const;
    void SetRotation(Quaternion world);
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    Vector3 GetLossyScale() const;
    Matrix4 LocalToWorld() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 Forward() const { return GetRotation() * Vector3::Forward(); }
    Vector3 Right() const { return GetRotation() * Vector3::Right(); }
    Vector3 Up() const { return GetRotation() * Vector3::Up(); }
    // Turns so that +z points at `target`.
    void LookAt(Vector3 target);

    // ---- hierarchy ----
    Transform* Parent() const { return _parent; }
    // Reparents (nullptr: to the root). With keepWorldPose the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    const std::vector<Transform*>& Children() const { return _children; }
    std::size_t ChildCount() const { return _children.size(); }
    Transform* GetChild(std::size_t i) const { return i < _children.size() ? _children[i] : nullptr; }
    // Position among the parent's children (sibling order: drawing and layout order).
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform& ancestor) const;
    // The direct or deeper child with this name, or nullptr.
    Transform* Find(std::string_view name) const;

private:
    friend class World;
    friend class GameObject;
    friend class PhysicsWorld; // asks for the memory of the pose and the parent link ahead of its step
    static void NotifyParentChanged(GameObject& object);
    // Right after the pose: what a pose read touches lies together.
    Transform* _parent = nullptr;
    GameObject* _owner;
    std::vector<Transform*> _children;
};

class GameObject : public Object {
public:
    ~GameObject() override;

    // ---- identity ----
    std::string name;
    std::string tag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag == t; }
    int layer = 0; // physics layer, 0 .. 31: the physics world's layer matrix says which layers meet
    World& world() const { return *_world; }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    // ---- activation ----
    void SetActive(bool active);
    bool ActiveSelf() const { return _activeSelf; }
    // Active itself and every parent active.
    bool ActiveInHierarchy() const;
    // Destroy has been called on this object or a parent; it goes at the end of the frame.
    bool IsBeingDestroyed() const { return _pendingDestroy; }

    // ---- components ----
    // Adds a component. Awake and OnEnable run at once when the object is active
    // (inside a template build they run when the build ends).
    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    // The first component of type T (a class or an interface), or nullptr.
    template <class T>
    T* GetComponent() const
    {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // On this object, then each parent in turn.
    template <class T>
    T* GetComponentInParent() const
    {
        for (const Transform* t = &_transform; t; t = t->Parent())
            if (T* found = t->gameObject().GetComponent<T>()) return found;
        return nullptr;
    }
    // On this object, then its children depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* found = GetComponent<T>()) return found;
        for (const Transform* child : _transform.Children())
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const
    {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const Transform* child : _transform.Children())
            child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    // Changes whenever a component is added or removed, to a value no object ever had before, so
    // what was worked out from the list holds while the object shows the value it was made at.
    std::uint64_t ComponentsVersion() const { return _componentsVersion; }
    // Rises at every component added to or removed from any object: while it stands, no object's
    // list of components changed.
    static std::uint64_t ComponentChanges() { return _componentChanges; }
    // Changes, as ComponentsVersion does, whenever the tree from this object down changes shape:
    // an object made in it or freed from it, moved into, out of or within it, put in another sibling
    // place, or a component added or removed in it. Switching on and off leaves it as it is.
    std::uint64_t HierarchyVersion() const { return _hierarchyVersion; }

    // How many of its colliders and bodies the physics world has registered (at least; a count
    // that reached the top stays there), kept by the physics world so that it passes objects with
    // none by without looking at their components.
    struct PhysicsCounts {
        std::uint16_t colliders = 0;
        std::uint16_t bodies = 0;
    };
    const PhysicsCounts& GetPhysicsCounts() const { return _physicsCounts; }

private:
    friend class World;
    friend class Transform;
    friend class PhysicsWorld;
    GameObject(World& world, std::string name);
    void AttachComponent(std::unique_ptr<Component> c);
    void ComponentsChanged();
    void HierarchyChanged(); // a new HierarchyVersion for this object and every parent

    World* _world;
    Transform _transform{*this};
    std::vector<std::unique_ptr<Component>> _components;
    std::uint64_t _componentsVersion;
    static inline std::uint64_t _componentChanges = 0; // main thread only, as objects are
    std::uint64_t _hierarchyVersion;
    bool _activeSelf = true;
    bool _pendingDestroy = false;
    bool _keepOnLoad = false;
    PhysicsCounts _physicsCounts;
    std::size_t _ownSlot = NoSlot;  // in World's list of every object
    std::size_t _rootSlot = NoSlot; // in World's list of roots, while a root
};

} // namespace engine
