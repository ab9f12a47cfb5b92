#pragma once
// Helpers shared by the physics tests: a component that logs the trigger notices it hears,
// builders for common objects and a vector comparison with a tolerance.

#include "support/WorldFixture.h"

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace physics_test {

// Frames of 1/64 s keep positions exact in binary floating point.
inline constexpr double Frame = 1.0 / 64.0;

inline ::testing::AssertionResult Near(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z
                                         << "), expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

// A vector's bits, for figures that must agree exactly (NaN and -0 included).
inline std::array<std::uint32_t, 3> Bits(engine::Vector3 v)
{
    return {std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y), std::bit_cast<std::uint32_t>(v.z)};
}

// Writes "<object> enter <other object>" / "<object> exit <other object>" to a shared log and
// runs an optional action for each notice.
class Probe : public engine::Component {
public:
    explicit Probe(std::vector<std::string>& log) : _log(log) {}

    std::function<void(engine::Collider&)> onEnter;
    std::function<void(engine::Collider&)> onExit;

    void OnTriggerEnter(engine::Collider& other) override
    {
        _log.push_back(gameObject().name + " enter " + other.gameObject().name);
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(engine::Collider& other) override
    {
        _log.push_back(gameObject().name + " exit " + other.gameObject().name);
        if (onExit) onExit(other);
    }

private:
    std::vector<std::string>& _log;
};

class PhysicsFixture : public testing_support::WorldFixture {
protected:
    std::vector<std::string> log;

    void Frames(int count = 1) { Step(count, Frame); }

    engine::PhysicsWorld& Physics() { return world->System<engine::PhysicsWorld>(); }

    int Count(const std::string& entry) const
    {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    // A sphere with a Probe at `position`.
    engine::GameObject& Sphere(const std::string& name, engine::Vector3 position, bool trigger, float radius = 0.5f,
                               engine::Transform* parent = nullptr)
    {
        engine::GameObject& o = world->CreateObject(name, parent);
        o.transform().localPosition = position;
        auto& c = o.AddComponent<engine::SphereCollider>();
        c.isTrigger = trigger;
        c.radius = radius;
        o.AddComponent<Probe>(log);
        return o;
    }

    // A static trigger sphere.
    engine::GameObject& Trigger(const std::string& name, engine::Vector3 position, float radius = 0.5f)
    {
        return Sphere(name, position, true, radius);
    }

    // A solid sphere on a body without gravity, moving at `velocity`.
    engine::GameObject& Mover(const std::string& name, engine::Vector3 position, engine::Vector3 velocity = {},
                              float radius = 0.5f)
    {
        engine::GameObject& o = Sphere(name, position, false, radius);
        auto& body = o.AddComponent<engine::Rigidbody>();
        body.useGravity = false;
        body.velocity = velocity;
        return o;
    }

    static Probe& ProbeOf(engine::GameObject& o) { return *o.GetComponent<Probe>(); }
    static engine::Collider& ColliderOf(engine::GameObject& o) { return *o.GetComponent<engine::Collider>(); }
};

} // namespace physics_test
