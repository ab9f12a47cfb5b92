// The one-shot effect that member templates restart by switching their effect objects off and on.

#include "game/scenes/EffectPulse.h"

#include "engine/visual/MeshRenderer.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

// Steps one EffectPulse on a single shape and reads the result from the shape's own scale, colour
// and enabled flag. Setup leaves the object off; switching it on starts the play, and at the end
// of its duration the pulse disables the shape.
class EffectPulseTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        effect = &world->CreateObject("Effect", nullptr, [this](engine::GameObject& o) {
            shape = &o.AddComponent<engine::MeshRenderer>();
            pulse = &o.AddComponent<EffectPulse>();
            pulse->duration = 0.5f;
            pulse->startScale = {1, 1, 1};
            pulse->endScale = {3, 3, 3};
            pulse->startAlpha = 0.8f;
            o.SetActive(false);
        });
    }
    // One frame is a quarter of the 0.5 second duration, and exact in binary, so the fourth frame
    // ends precisely on it.
    static constexpr double Quarter = 0.125; // frames of exact length: 4 make the half second
    engine::GameObject* effect = nullptr;
    engine::MeshRenderer* shape = nullptr;
    EffectPulse* pulse = nullptr;
};

TEST_F(EffectPulseTest, EachSwitchOnPlaysOnceFromTheStart)
{
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        effect->SetActive(false);
        effect->SetActive(true);
        EXPECT_TRUE(pulse->IsPlaying());
        EXPECT_TRUE(shape->IsEnabled());
        EXPECT_FLOAT_EQ(shape->scale.x, 1);
        EXPECT_FLOAT_EQ(shape->color.a, 0.8f);
        // Growth is linear here: 1 + 2 * 0.5 = 2, and alpha is 0.8 * 0.5 = 0.4.
        Step(2, Quarter);
        EXPECT_FLOAT_EQ(shape->scale.x, 2) << "halfway: grown halfway";
        EXPECT_FLOAT_EQ(shape->color.a, 0.4f) << "and half faded";
        Step(2, Quarter);
        EXPECT_FALSE(pulse->IsPlaying());
        EXPECT_FALSE(shape->IsEnabled()) << "done: it draws nothing until switched on again";
        Step(4, Quarter);
        EXPECT_FALSE(shape->IsEnabled());
    }
}

TEST_F(EffectPulseTest, SwitchingOnMidwayRestartsIt)
{
    effect->SetActive(true);
    Step(3, Quarter);
    effect->SetActive(false);
    effect->SetActive(true);
    EXPECT_FLOAT_EQ(shape->scale.x, 1);
    // Without a restart the six frames would add up to 0.75, past the 0.5 duration; counted from
    // the restart it is 0.375.
    Step(3, Quarter);
    EXPECT_TRUE(pulse->IsPlaying()) << "the restart runs its whole length";
}

} // namespace
} // namespace game
