// The one-shot effect of the muzzle, impact and member effect templates, restarted by switching its
// object off and on.

#include "game/scenes/EffectBurst.h"

#include "engine/visual/MeshRenderer.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

class EffectBurstTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        effect = &world->CreateObject("Effect", nullptr, [this](engine::GameObject& o) {
            first = &o.AddComponent<engine::MeshRenderer>();
            second = &world->CreateObject("Late", &o.transform()).AddComponent<engine::MeshRenderer>();
            burst = &o.AddComponent<EffectBurst>();
            burst->parts.push_back({first, 0.0f, 0.5f, {}, {0, 2, 0}, {1, 1, 1}, {3, 3, 3}, 0.8f, 0.0f});
            burst->parts.push_back({second, 0.25f, 0.5f, {}, {}, {1, 1, 1}, {1, 1, 1}, 1.0f, 0.0f});
            o.SetActive(false);
        });
    }
    static constexpr double Eighth = 0.125; // frames of exact length: 4 make the half second
    engine::GameObject* effect = nullptr;
    engine::MeshRenderer* first = nullptr;
    engine::MeshRenderer* second = nullptr;
    EffectBurst* burst = nullptr;
};

TEST_F(EffectBurstTest, EachSwitchOnPlaysEveryPartOnceFromTheStart)
{
    EXPECT_FLOAT_EQ(burst->Length(), 0.75f);
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        effect->SetActive(false);
        effect->SetActive(true);
        EXPECT_TRUE(burst->IsPlaying());
        EXPECT_TRUE(first->IsEnabled());
        EXPECT_FALSE(second->IsEnabled()) << "waits for its delay";
        EXPECT_FLOAT_EQ(first->scale.x, 1);
        EXPECT_FLOAT_EQ(first->color.a, 0.8f);
        Step(2, Eighth);
        EXPECT_FLOAT_EQ(first->scale.x, 2.5f) << "halfway: three quarters grown (easing out)";
        EXPECT_FLOAT_EQ(first->offset.y, 1.5f);
        EXPECT_FLOAT_EQ(first->color.a, 0.4f) << "and half faded";
        EXPECT_TRUE(second->IsEnabled());
        Step(2, Eighth);
        EXPECT_FALSE(first->IsEnabled()) << "done: it draws nothing until switched on again";
        EXPECT_TRUE(burst->IsPlaying());
        Step(2, Eighth);
        EXPECT_FALSE(burst->IsPlaying());
        EXPECT_FALSE(second->IsEnabled());
        Step(4, Eighth);
        EXPECT_FALSE(first->IsEnabled());
    }
}

TEST_F(EffectBurstTest, SwitchingOnMidwayRestartsIt)
{
    effect->SetActive(true);
    Step(3, Eighth);
    effect->SetActive(false);
    effect->SetActive(true);
    EXPECT_FLOAT_EQ(first->scale.x, 1);
    EXPECT_FALSE(second->IsEnabled());
    Step(5, Eighth);
    EXPECT_TRUE(burst->IsPlaying()) << "the restart runs its whole length";
}

TEST_F(EffectBurstTest, APartAddedWhilePlayingJoinsAtTheTimeReached)
{
    effect->SetActive(true);
    Step(1, Eighth);
    engine::MeshRenderer& extra = world->CreateObject("Extra", &effect->transform()).AddComponent<engine::MeshRenderer>();
    burst->parts.push_back({&extra, 0.0f, 0.5f, {}, {}, {1, 1, 1}, {3, 3, 3}, 1.0f, 0.0f});
    Step(1, Eighth);
    EXPECT_TRUE(extra.IsEnabled());
    EXPECT_FLOAT_EQ(extra.scale.x, 2.5f) << "a quarter second in, like the first part";
    EXPECT_FLOAT_EQ(extra.scale.x, first->scale.x);
    Step(2, Eighth);
    EXPECT_FALSE(extra.IsEnabled());
    EXPECT_FLOAT_EQ(burst->Length(), 0.75f);
}

TEST_F(EffectBurstTest, AShapeDestroyedMidwayLeavesTheOtherPartsPlaying)
{
    effect->SetActive(true);
    Step(1, Eighth);
    world->Destroy(second->gameObject()); // still waiting for its delay
    Step(2, Eighth);
    EXPECT_TRUE(burst->IsPlaying());
    EXPECT_FLOAT_EQ(first->color.a, 0.2f);
    Step(4, Eighth);
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_FALSE(first->IsEnabled());
}

} // namespace
} // namespace game
