/*
 * Rents gun models to hands and checks when and with what each request is answered. A rent takes a
 * request number and a callback; Record stores each callback in answers, so the tests can compare
 * order, models and timing. The answer comes inside the rent when there is no model to load, the
 * template is loaded or a returned model is waiting, and otherwise in later frames as the World is
 * stepped. Returned models go back under the pool's own object, and the pool holds the load
 * handles until it is destroyed.
 */
#include "game/combat/WeaponVisualPoolManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "WeaponTestFixture.h"

namespace game::weapontest {
namespace {

class WeaponVisualPoolManagerTest : public WeaponFixture {
protected:
    // One call of the callback: id is the number given with the rent, and a null model means the
    // request ended without one.
    struct Answer {
        int32_t id = 0;
        engine::GameObject* model = nullptr;
        std::int64_t frame = 0;
    };
    std::vector<Answer> answers;

    WeaponVisualPoolManager::ReadyCallback Record()
    {
        return [this](int32_t id, engine::GameObject* model) { answers.push_back({id, model, world->time().frameCount}); };
    }

    // Asking makes the pool if the World has none, so this cannot be used to find out whether one
    // exists.
    WeaponVisualPoolManager& Pool() { return *WeaponVisualPoolManager::Instance(*world); }
    engine::GameObject& MakeHand(const char* name = "Hand") { return world->CreateObject(name); }
};

TEST_F(WeaponVisualPoolManagerTest, FirstAskMakesOnePoolKeptAcrossScenes)
{
    const engine::World later; // the current World now, but not the one that asks
    WeaponVisualPoolManager* pool = WeaponVisualPoolManager::Instance(*world);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(&pool->world(), world.get());
    EXPECT_EQ(pool->gameObject().name, "WeaponVisualPoolManager");
    EXPECT_TRUE(world->IsKeptOnLoad(pool->gameObject()));
    EXPECT_EQ(WeaponVisualPoolManager::Instance(*world), pool);

    engine::GameObject& second = world->CreateObject("Another");
    // The later manager gives way: its whole object is gone after one Step, and Instance still
    // returns the first.
    second.AddComponent<WeaponVisualPoolManager>();
    const engine::Ref<engine::GameObject> ref(&second);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(WeaponVisualPoolManager::Instance(*world), pool);
}

TEST_F(WeaponVisualPoolManagerTest, GunWithoutModelIsAnsweredWithNoneAtOnce)
{
    WeaponConfig bare = pistol;
    bare.gunModelReference = {};
    engine::GameObject& hand = MakeHand();
    Pool().RentWeaponVisual(&bare, &hand, 7, Record());
    Pool().RentWeaponVisual(nullptr, &hand, 8, Record());
    // No Step has run, so both answers came from inside the calls, and no load was started for the
    // gun without a model.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].id, 7);
    EXPECT_EQ(answers[0].model, nullptr);
    EXPECT_EQ(answers[1].id, 8);
    EXPECT_FALSE(Pool().HasLoad(&bare));
}

TEST_F(WeaponVisualPoolManagerTest, LoadedTemplateIsAnsweredInsideTheRent)
{
    assets().SetCompleteInsideCall(true);
    engine::GameObject& hand = MakeHand();
    hand.transform().SetPosition({2, 0, 0});
    Pool().RentWeaponVisual(&pistol, &hand, 1, Record());
    ASSERT_EQ(answers.size(), 1u);
    engine::GameObject* model = answers[0].model;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->transform().Parent(), &hand.transform());
    EXPECT_EQ(model->transform().localPosition, engine::Vector3::Zero());
    EXPECT_TRUE(model->ActiveInHierarchy());
    EXPECT_EQ(Pool().RentedCount(), 1);
    EXPECT_EQ(Pool().PendingRentCount(), 0);
}

TEST_F(WeaponVisualPoolManagerTest, ThirteenNewModelsComeTwoPerFrameOnceLoaded)
{
    std::vector<engine::GameObject*> hands;
    for (int i = 0; i < 13; ++i) hands.push_back(&MakeHand());
    // This load also serves the 13 rents that follow, which is why a single handle is outstanding
    // at the end.
    Pool().PreloadWeapon(&rifle); // the gun change starts the load
    for (int i = 0; i < 13; ++i) Pool().RentWeaponVisual(&rifle, hands[i], i + 1, Record());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Pool().PendingRentCount(), 13);

    std::vector<int> perFrame;
    for (int f = 0; f < 8; ++f) {
        const std::size_t before = answers.size();
        Step();
        perFrame.push_back(static_cast<int>(answers.size() - before));
    }
    // 13 models at two a frame take six frames of two and one of one. The eighth frame shows that
    // no request is answered twice.
    EXPECT_EQ(perFrame, (std::vector<int>{2, 2, 2, 2, 2, 2, 1, 0}));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].id, static_cast<int32_t>(i + 1)); // in request order
        ASSERT_NE(answers[i].model, nullptr);
        EXPECT_EQ(answers[i].model->transform().Parent(), &hands[i]->transform());
    }
    EXPECT_EQ(assets().OutstandingHandles(rifleKey), 1u);
}

TEST_F(WeaponVisualPoolManagerTest, ReturnedModelsAreHandedOutAgainAtOnce)
{
    assets().SetCompleteInsideCall(true);
    engine::GameObject& hand = MakeHand();
    Pool().RentWeaponVisual(&pistol, &hand, 1, Record());
    engine::GameObject* model = answers.at(0).model;
    // Moved away from zero so that the check after the second rent proves the pool puts the model
    // back in place.
    model->transform().localPosition = {1, 1, 1};

    Pool().ReturnWeaponVisual(nullptr, model); // the pool remembers the gun
    EXPECT_FALSE(model->ActiveSelf());
    EXPECT_EQ(model->transform().Parent(), &Pool().transform());
    EXPECT_EQ(Pool().PooledCount(&pistol), 1);

    assets().SetCompleteInsideCall(false);
    engine::GameObject& other = MakeHand("Other");
    Pool().RentWeaponVisual(&pistol, &other, 2, Record());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].model, model);
    EXPECT_EQ(model->transform().Parent(), &other.transform());
    EXPECT_EQ(model->transform().localPosition, engine::Vector3::Zero());
    EXPECT_TRUE(model->ActiveSelf());
}

TEST_F(WeaponVisualPoolManagerTest, DestroyedPooledModelsAreSkipped)
{
    assets().SetCompleteInsideCall(true);
    engine::GameObject& hand = MakeHand();
    Pool().RentWeaponVisual(&pistol, &hand, 1, Record());
    Pool().RentWeaponVisual(&pistol, &hand, 2, Record());
    engine::GameObject* first = answers[0].model;
    engine::GameObject* second = answers[1].model;
    Pool().ReturnWeaponVisual(&pistol, first);
    Pool().ReturnWeaponVisual(&pistol, second);
    // The model dies while the pool still lists it, ahead of the second one. The next rent has to
    // pass over it and answer with the living model in the same call.
    world->Destroy(*first);
    Step();
    Pool().RentWeaponVisual(&pistol, &hand, 3, Record());
    EXPECT_EQ(answers.at(2).model, second);
}

TEST_F(WeaponVisualPoolManagerTest, ModelOfNoGunIsDestroyedOnReturn)
{
    // This object was never rented and the return names no gun, so there is nothing to pool it
    // under; it is destroyed instead of kept.
    engine::GameObject& stray = world->CreateObject("Stray");
    const engine::Ref<engine::GameObject> ref(&stray);
    Pool().ReturnWeaponVisual(nullptr, &stray);
    Step();
    EXPECT_FALSE(ref);
}

TEST_F(WeaponVisualPoolManagerTest, FailedTemplateLoadAnswersNone)
{
    // No template is registered under this key, so the load fails. Both waiting requests still get
    // their callback, with null, and no caller is left waiting.
    WeaponConfig broken = pistol;
    broken.gunModelReference = Key("no-such-gun");
    engine::GameObject& hand = MakeHand();
    Pool().RentWeaponVisual(&broken, &hand, 4, Record());
    Pool().RentWeaponVisual(&broken, &hand, 5, Record());
    Step(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].model, nullptr);
    EXPECT_EQ(answers[1].model, nullptr);
    EXPECT_EQ(assets().OutstandingHandles(broken.gunModelReference), 1u); // held until the pool goes
}

TEST_F(WeaponVisualPoolManagerTest, DestroyedPoolTakesItsModelsAndLoadsWithIt)
{
    assets().SetCompleteInsideCall(true);
    engine::GameObject& hand = MakeHand();
    Pool().RentWeaponVisual(&pistol, &hand, 1, Record());
    Pool().RentWeaponVisual(&pistol, &hand, 2, Record());
    Pool().ReturnWeaponVisual(&pistol, answers[1].model);
    // This model is rented and hangs under the hand, not under the pool. It has to go with the
    // pool all the same, although the hand itself lives on.
    const engine::Ref<engine::GameObject> held(answers[0].model);
    // A delay of five frames outlasts the three steps below, so this load is unfinished when the
    // pool goes and its handle has to be given back too.
    assets().SetLoadDelayFrames(rifleKey, 5);
    Pool().RentWeaponVisual(&rifle, &hand, 3, Record()); // still queued when the pool goes
    const std::size_t answered = answers.size();

    world->Destroy(Pool().gameObject());
    Step(3);

    EXPECT_FALSE(held);
    EXPECT_EQ(answers.size(), answered); // queued rents go unanswered
    // Existing only looks. Instance would make a new pool here and hide that the old one is gone.
    EXPECT_EQ(WeaponVisualPoolManager::Existing(), nullptr);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
}

} // namespace
} // namespace game::weapontest
