#pragma once
// A part of a pickup that the spawner's pool can put back as its template made it, so that a
// pickup taken from the pool plays exactly like a new one. Every part of a pooled pickup's root
// that keeps state of its own implements it; a pickup with a part that says it cannot be reused
// is destroyed after use as before.

namespace game {

class IReusablePickup {
public:
    // Whether the part can come back from the pool: asked when the pickup is made and again each
    // time it is put away.
    virtual bool CanBeReused() const { return true; }
    // Right after the instance is made from its template: the values to come back to.
    virtual void RememberTemplateState() = 0;
    // Taken from the pool, at its new pose and before it is shown: the remembered values, and the
    // state a new instance starts in.
    virtual void RestoreTemplateState() = 0;

protected:
    ~IReusablePickup() = default;
};

} // namespace game
