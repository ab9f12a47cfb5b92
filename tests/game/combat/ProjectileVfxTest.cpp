/*
 * Tests the timer on a single effect, with a recording callback in place of a real pool. Configure
 * stores the pool key and the callback, Play switches the object on and starts the wait, and the
 * callback runs once when the wait ends, when Release is called or when the object stops being
 * active in the scene. Replaying starts the wait again, and a lifetime of zero or less starts
 * none.
 */
#include "game/combat/ProjectileVfx.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/WorldFixture.h"

namespace game {
namespace {

class ProjectileVfxTest : public testing_support::WorldFixture {
protected:
    ProjectileVfx& MakeEffect(engine::Transform* parent = nullptr)
    {
        ProjectileVfx& effect = world->CreateObject("Effect", parent).AddComponent<ProjectileVfx>();
        // The callback only records the pointer and leaves the effect as it is, so a second
        // hand-back would show up as a second entry.
        effect.Configure("vfx/test", [this](ProjectileVfx& back) { released.push_back(&back); });
        return effect;
    }
    std::vector<ProjectileVfx*> released;
};

TEST_F(ProjectileVfxTest, HandsItselfBackWhenItsLifetimeIsOver)
{
    struct Case {
        const char* name;
        float lifetime;
        int framesOfTenth;
        std::size_t releases;
    };
    // At 0.1 s a frame, four frames give 0.4 s and six give 0.6 s, clear of the 0.5 s limit on
    // both sides so that rounding cannot decide.
    const Case cases[] = {
        {"inside its lifetime", 0.5f, 4, 0},
        {"lifetime over", 0.5f, 6, 1},
        {"zero never returns by itself", 0.0f, 50, 0},
        {"negative counts as zero", -1.0f, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        released.clear();
        ProjectileVfx& effect = MakeEffect();
        // Starts switched off, like an effect waiting in a pool, so that Play has to switch it on.
        effect.gameObject().SetActive(false);
        effect.Play(c.lifetime);
        EXPECT_TRUE(effect.gameObject().ActiveSelf());
        Step(c.framesOfTenth, 0.1);
        EXPECT_EQ(released.size(), c.releases);
        EXPECT_EQ(effect.PoolKey(), "vfx/test");
        // The first case's effect still has 0.1 s to wait and would otherwise add its release to
        // the next case's count.
        world->Destroy(effect.gameObject());
        Step();
    }
}

TEST_F(ProjectileVfxTest, ReplayRestartsTheWait)
{
    ProjectileVfx& effect = MakeEffect();
    effect.Play(0.5f);
    Step(4, 0.1);
    effect.Play(0.5f);
    // 0.8 s after the first Play but only 0.4 s after the second. Two more frames make it 0.6 s
    // and end the wait.
    Step(4, 0.1);
    EXPECT_TRUE(released.empty());
    Step(2, 0.1);
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(ProjectileVfxTest, ReleaseStopsTheWaitAndHandsBackOnce)
{
    ProjectileVfx& effect = MakeEffect();
    effect.Play(0.5f);
    effect.Release();
    EXPECT_EQ(released.size(), 1u);
    EXPECT_FALSE(effect.IsWaiting());
    Step(10, 0.1);
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(ProjectileVfxTest, AnEffectThatCannotShowIsHandedBackAtOnce)
{
    engine::GameObject& hidden = world->CreateObject("Hidden");
    hidden.SetActive(false);
    ProjectileVfx& effect = MakeEffect(&hidden.transform());
    // Its own switch goes on, but the inactive parent keeps it hidden, so it is handed back inside
    // this call.
    effect.Play(0.5f);
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(ProjectileVfxTest, GoingInactiveMidLifetimeHandsItBackOnce)
{
    engine::GameObject& gun = world->CreateObject("Gun");
    ProjectileVfx& effect = MakeEffect(&gun.transform());
    effect.Play(0.5f);
    gun.SetActive(false);
    EXPECT_EQ(released.size(), 1u);
    gun.SetActive(true);
    Step(10, 0.1);
    EXPECT_EQ(released.size(), 1u) << "the stopped wait never hands it back a second time";
}

TEST_F(ProjectileVfxTest, WithoutACallbackReleaseDoesNothing)
{
    // Configure is skipped on purpose. After 0.3 s the 0.1 s wait is over, yet the object stays
    // active.
    ProjectileVfx& effect = world->CreateObject("Effect").AddComponent<ProjectileVfx>();
    effect.Play(0.1f);
    Step(3, 0.1);
    EXPECT_TRUE(effect.gameObject().ActiveSelf());
}

} // namespace
} // namespace game
