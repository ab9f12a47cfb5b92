#pragma once
// A World with its tween runner, objects to move and frames of exact binary length.

#include "support/WorldFixture.h"

#include "engine/anim/Tweens.h"

#include <string>
#include <vector>

namespace anim_testing {

inline constexpr double Frame = 0.125;

inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TweenFixture : public testing_support::WorldFixture {
protected:
    engine::Tweens& tweens() { return world->System<engine::Tweens>(); }
    engine::Transform& Make(const std::string& name = "Thing", engine::Vector3 position = {})
    {
        engine::GameObject& o = world->CreateObject(name);
        o.transform().localPosition = position;
        return o.transform();
    }
    // A callback that appends `event` to `events`.
    std::function<void()> Note(std::string event)
    {
        return [this, event = std::move(event)] { events.push_back(event); };
    }

    std::vector<std::string> events;
};

} // namespace anim_testing
