// The one-shot effect of the muzzle, impact and member effect templates, restarted by switching its
// object off and on. What a part shows is read as the scene renderer draws it: its pose at the
// World's time.

#include "game/scenes/EffectBurst.h"

#include <optional>

#include "engine/visual/MeshRenderer.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

// Plays a two-part effect on a stepped World and checks what each shape would draw. The setup
// builds a switched-off object whose EffectBurst drives one shape on the object itself and one on
// its child, the second starting a quarter second late. Each test switches the object on, advances
// in frames of an eighth of a second and reads poses through Drawn. A shape's pose is asked for by
// World time, so a test must step the World, not the burst, to see a change.
class EffectBurstTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        effect = &world->CreateObject("Effect", nullptr, [this](engine::GameObject& o) {
            first = &o.AddComponent<engine::MeshRenderer>();
            second = &world->CreateObject("Late", &o.transform()).AddComponent<engine::MeshRenderer>();
            burst = &o.AddComponent<EffectBurst>();
            burst->AddPart({first, 0.0f, 0.5f, {}, {0, 2, 0}, {1, 1, 1}, {3, 3, 3}, 0.8f, 0.0f});
            burst->AddPart({second, 0.25f, 0.5f, {}, {}, {1, 1, 1}, {1, 1, 1}, 1.0f, 0.0f});
            // Switched off while still being set up, so that the test's own SetActive(true) is a
            // real change from off to on and starts the play.
            o.SetActive(false);
        });
    }

    // The shape as drawn now, or nothing when it does not draw.
    std::optional<engine::ShapePose> Drawn(const engine::MeshRenderer* shape) const
    {
        // Two things can leave a shape undrawn, and both count here: the object or component is
        // off, or PoseAt has no pose for this time, as before a part's delay or after its end.
        engine::ShapePose pose;
        if (!shape->IsActiveAndEnabled() || !shape->PoseAt(world->time().time, pose)) return std::nullopt;
        return pose;
    }

    // An eighth is exact in binary, so summed frames land precisely on 0.25, 0.5 and 0.75, where
    // the checks on starts and ends fall.
    static constexpr double Eighth = 0.125; // frames of exact length: 4 make the half second
    engine::GameObject* effect = nullptr;
    engine::MeshRenderer* first = nullptr;
    engine::MeshRenderer* second = nullptr;
    EffectBurst* burst = nullptr;
};

TEST_F(EffectBurstTest, EachSwitchOnPlaysEveryPartOnceFromTheStart)
{
    // The latest end of any part: the second waits 0.25 and lasts 0.5, while the first ends at
    // 0.5.
    EXPECT_FLOAT_EQ(burst->Length(), 0.75f);
    EXPECT_FALSE(Drawn(first)) << "switched off: nothing shows";
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        // Does nothing in the first pass; in the second it makes the next line a change from off
        // to on again.
        effect->SetActive(false);
        effect->SetActive(true);
        EXPECT_TRUE(burst->IsPlaying());
        ASSERT_TRUE(Drawn(first));
        EXPECT_FALSE(Drawn(second)) << "waits for its delay";
        EXPECT_FLOAT_EQ(Drawn(first)->scale.x, 1);
        EXPECT_FLOAT_EQ(Drawn(first)->color.a, 0.8f);
        // At 0.25 the first part is at half its time. Scale and offset ease out: 1 + 2 * 0.75 =
        // 2.5 and 2 * 0.75 = 1.5. Alpha falls in a straight line: 0.8 * 0.5 = 0.4. The second
        // part's delay ends at this very moment, and it already draws.
        Step(2, Eighth);
        ASSERT_TRUE(Drawn(first));
        EXPECT_FLOAT_EQ(Drawn(first)->scale.x, 2.5f) << "halfway: three quarters grown (easing out)";
        EXPECT_FLOAT_EQ(Drawn(first)->offset.y, 1.5f);
        EXPECT_FLOAT_EQ(Drawn(first)->color.a, 0.4f) << "and half faded";
        EXPECT_TRUE(Drawn(second));
        // At exactly 0.5 the first part is over, so an end time counts as done, while the second
        // keeps the burst playing until 0.75.
        Step(2, Eighth);
        EXPECT_FALSE(Drawn(first)) << "done: it draws nothing until switched on again";
        EXPECT_TRUE(burst->IsPlaying());
        Step(2, Eighth);
        EXPECT_FALSE(burst->IsPlaying());
        EXPECT_FALSE(Drawn(second));
        // Half a second more would show a first part that loops.
        Step(4, Eighth);
        EXPECT_FALSE(Drawn(first));
    }
}

TEST_F(EffectBurstTest, SwitchingOnMidwayRestartsIt)
{
    effect->SetActive(true);
    Step(3, Eighth);
    effect->SetActive(false);
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_FALSE(Drawn(first));
    effect->SetActive(true);
    ASSERT_TRUE(Drawn(first));
    EXPECT_FLOAT_EQ(Drawn(first)->scale.x, 1);
    EXPECT_FALSE(Drawn(second));
    // 0.625 seconds after the restart, short of 0.75. Counted from the first switch-on it would be
    // 1.0, and the burst would be over.
    Step(5, Eighth);
    EXPECT_TRUE(burst->IsPlaying()) << "the restart runs its whole length";
}

TEST_F(EffectBurstTest, APartAddedWhilePlayingJoinsAtTheTimeReached)
{
    effect->SetActive(true);
    Step(1, Eighth);
    engine::MeshRenderer& extra = world->CreateObject("Extra", &effect->transform()).AddComponent<engine::MeshRenderer>();
    burst->AddPart({&extra, 0.0f, 0.5f, {}, {}, {1, 1, 1}, {3, 3, 3}, 1.0f, 0.0f});
    // The burst is now at 0.25. Had the new part counted from its own adding, it would be a
    // quarter through and eased to 1 + 2 * 0.4375 = 1.875.
    Step(1, Eighth);
    ASSERT_TRUE(Drawn(&extra));
    EXPECT_FLOAT_EQ(Drawn(&extra)->scale.x, 2.5f) << "a quarter second in, like the first part";
    EXPECT_FLOAT_EQ(Drawn(&extra)->scale.x, Drawn(first)->scale.x);
    Step(2, Eighth);
    EXPECT_FALSE(Drawn(&extra));
    // The added part ends at 0.5, before the second one, so the length stays.
    EXPECT_FLOAT_EQ(burst->Length(), 0.75f);
}

TEST_F(EffectBurstTest, AShapeDestroyedMidwayLeavesTheOtherPartsPlaying)
{
    effect->SetActive(true);
    Step(1, Eighth);
    // From here on the pointer in second must not be used, so the checks below read the first
    // shape alone.
    world->Destroy(second->gameObject()); // still waiting for its delay
    Step(2, Eighth);
    EXPECT_TRUE(burst->IsPlaying());
    ASSERT_TRUE(Drawn(first));
    // At 0.375 the first part is three quarters through: 0.8 * 0.25 = 0.2.
    EXPECT_FLOAT_EQ(Drawn(first)->color.a, 0.2f);
    Step(4, Eighth);
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_FALSE(Drawn(first));
}

TEST_F(EffectBurstTest, TimeStoodStillHoldsEveryPartWhereItIs)
{
    effect->SetActive(true);
    Step(2, Eighth);
    world->time().timeScale = 0; // the pause panel
    // Eight frames would be a full second, longer than the whole burst, if time ran.
    Step(8, Eighth);
    ASSERT_TRUE(Drawn(first));
    EXPECT_FLOAT_EQ(Drawn(first)->scale.x, 2.5f);
    EXPECT_TRUE(burst->IsPlaying());
}

} // namespace
} // namespace game
