/*
 * Drives soldiers' animation through direct calls and EventManager notices, then reads the
 * animator's parameters, triggers and states to see what arrived. A member's controller is wired
 * by its Player, while a clone's is configured by hand and has no owner, which decides who reacts
 * to a death. Death and victory leave a controller in need of a reset, and the next level start
 * carries it out. Triggers are mostly checked before a frame is stepped, because the state machine
 * consumes them. The last tests cover the wiring itself and the chain from the gun handler to the
 * animator.
 */
#include "game/squad/PlayerAnimationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "../combat/WeaponTestFixture.h"
#include "engine/anim/Animator.h"
#include "game/combat/PlayerWeaponHandler.h"
#include "game/core/EventManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using engine::AnimatorCondition;
using Controller = PlayerAnimationController;

// The parts of a soldier's state machine the controller talks to, with death and victory reached
// from any state, so a trigger left set would really move the soldier.
std::shared_ptr<const engine::AnimatorController> SoldierStates()
{
    // Built once and shared as const; parameter values live in each soldier's Animator. Pistol Run
    // has no transition of its own, so a soldier put there by Play stays there even with Fire set.
    // Die and Victory have no way back to idle, so leaving them for idle takes a direct jump.
    // Barring transitions to self keeps a repeated trigger from restarting the state already
    // showing.
    static const auto states = engine::AnimatorController::Builder("Soldier")
                                   .Int("WeaponType")
                                   .Trigger("Fire")
                                   .Float("Strafe")
                                   .Trigger("Die")
                                   .Trigger("Victory")
                                   .State("Pistol Idle", {"pistol_idle", 2, true})
                                   .State("Pistol Run", {"pistol_run", 1, true})
                                   .State("Pistol Fire", {"pistol_fire", 0.25f, false})
                                   .State("Die", {"death", 1, false})
                                   .State("Victory", {"victory", 1, true})
                                   .AnyState("Die", {AnimatorCondition::If("Die")})
                                   .CanTransitionToSelf(false)
                                   .AnyState("Victory", {AnimatorCondition::If("Victory")})
                                   .CanTransitionToSelf(false)
                                   .Transition("Pistol Idle", "Pistol Fire", {AnimatorCondition::If("Fire")})
                                   .Transition("Pistol Fire", "Pistol Idle")
                                   .ExitTime(1)
                                   .Build();
    return states;
}

// Plain pointers into an object the world owns: they are good only while that object lives, and
// parts the options leave out stay null.
struct Soldier {
    Player* player = nullptr; // with its health; nullptr for a clone
    engine::Animator* animator = nullptr;
    Controller* controller = nullptr;

    // By the state machine's own names, so a controller that hashed a wrong name is caught.
    bool Set(std::string_view trigger) const { return animator->IsTriggerSet(trigger); }
};

struct SoldierOptions {
    bool member = true;       // a member owns its controller through its Player; a clone has no owner
    bool withAnimator = true;
    // An inactive soldier is built in full and then switched off, so it has a working animator but
    // does not hear the events.
    bool active = true;
};

class PlayerAnimationControllerTest : public testing_support::WorldFixture {
protected:
    void TearDown() override
    {
        // The base teardown goes first, so that soldiers still alive at the end of a test can drop
        // their handlers before they are counted. A handler left behind would react to the next
        // test's events.
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a handler stayed on the hub";
    }

    // A member is wired by its Player, as on the templates; a clone's controller gets its animator directly.
    Soldier MakeSoldier(const std::string& name, SoldierOptions options = {})
    {
        Soldier s;
        // Parts and fields are all set inside the build callback, so they are in place by the time
        // the Player reads them for its wiring.
        world->CreateObject(name, nullptr, [&](engine::GameObject& root) {
            if (options.withAnimator) {
                s.animator = &root.AddComponent<engine::Animator>();
                s.animator->SetRuntimeAnimatorController(SoldierStates());
            }
            s.controller = &root.AddComponent<Controller>();
            if (options.member) {
                s.player = &root.AddComponent<Player>();
                s.player->playerHealth = &root.AddComponent<PlayerHealth>();
                // Only the Player's fields are filled in here. Handing the owner and animator on
                // to the controller is the Player's own work, so these tests run through the real
                // wiring.
                s.player->animationController = s.controller;
                s.player->animator = s.animator;
            } else {
                // Without an animator this passes null, which leaves the controller with nothing
                // to drive.
                s.controller->Configure(s.animator);
            }
            root.SetActive(options.active);
        });
        return s;
    }

    Soldier MakeClone(const std::string& name, bool active = true)
    {
        return MakeSoldier(name, {.member = false, .withAnimator = true, .active = active});
    }
};

TEST_F(PlayerAnimationControllerTest, CallsSetTheirParameters)
{
    Soldier s = MakeSoldier("A");
    s.controller->SetWeapon(static_cast<int>(WeaponType::Shotgun));
    s.controller->SetStrafe(-0.75f);
    s.controller->PlayFire();

    // The enum's number reaches the state machine as it is: Shotgun is 2 here, and Rifle is 1 in
    // the level start test.
    EXPECT_EQ(s.animator->GetInteger("WeaponType"), 2);
    EXPECT_FLOAT_EQ(s.animator->GetFloat("Strafe"), -0.75f);
    EXPECT_TRUE(s.Set("Fire"));
    // Weapon, strafe and fire are ordinary play; only a shown death or victory asks for a reset.
    EXPECT_FALSE(s.controller->RequiresReset());
    Step(); // the shot is taken by the state machine
    EXPECT_TRUE(s.animator->IsInState(0, "Pistol Fire"));
}

TEST_F(PlayerAnimationControllerTest, EverySoldierFollowsTheSquadsStrafe)
{
    Soldier member = MakeSoldier("A");
    Soldier clone = MakeClone("Clone");
    Soldier hidden = MakeClone("Hidden", false);

    // The notice names no soldier, so member and clone both take the 0.5. The hidden clone keeps
    // the parameter's initial 0 because its controller is not listening.
    EventManager::TriggerSquadStrafeChanged(0.5f);

    EXPECT_FLOAT_EQ(member.animator->GetFloat("Strafe"), 0.5f);
    EXPECT_FLOAT_EQ(clone.animator->GetFloat("Strafe"), 0.5f);
    EXPECT_FLOAT_EQ(hidden.animator->GetFloat("Strafe"), 0.0f);
}

TEST_F(PlayerAnimationControllerTest, DeathShowsOnlyOnTheDeadMembersController)
{
    Soldier a = MakeSoldier("A");
    Soldier b = MakeSoldier("B");
    Soldier clone = MakeClone("Clone");

    // The event carries the player who died, and a controller reacts only when that is its owner.
    // B has another owner and the clone has none, so both must ignore it.
    EventManager::TriggerPlayerDied(a.player);

    EXPECT_TRUE(a.Set("Die"));
    EXPECT_TRUE(a.controller->RequiresReset());
    EXPECT_FALSE(b.Set("Die"));
    EXPECT_FALSE(b.controller->RequiresReset());
    EXPECT_FALSE(clone.Set("Die"));
    EXPECT_FALSE(clone.controller->RequiresReset());
    Step();
    EXPECT_TRUE(a.animator->IsInState(0, "Die"));
    EXPECT_TRUE(b.animator->IsInState(0, "Pistol Idle"));
}

TEST_F(PlayerAnimationControllerTest, WonLevelShowsVictoryOnEveryMemberAndActiveClone)
{
    Soldier a = MakeSoldier("A");
    Soldier b = MakeSoldier("B");
    Soldier clone = MakeClone("Clone");
    Soldier hidden = MakeClone("Hidden", false);
    EventManager::TriggerPlayerDied(a.player); // a dead member cheers too

    // Unlike a death, a win names nobody, so ownerless clones react as well.
    EventManager::TriggerLevelCompleted();

    for (const Soldier* s : {&a, &b, &clone}) {
        EXPECT_TRUE(s->Set("Victory")) << s->animator->gameObject().name;
        EXPECT_TRUE(s->controller->RequiresReset()) << s->animator->gameObject().name;
    }
    EXPECT_FALSE(hidden.Set("Victory"));
    EXPECT_FALSE(hidden.controller->RequiresReset());

    // Enabled again, it listens again.
    hidden.animator->gameObject().SetActive(true);
    // The first win passed while this clone was switched off, so a new one is raised to show that
    // enabling it subscribed it again.
    EventManager::TriggerLevelCompleted();
    EXPECT_TRUE(hidden.Set("Victory"));
}

TEST_F(PlayerAnimationControllerTest, LevelStartAfterDeathOrVictoryReturnsToIdleCombat)
{
    // The two ways a level can end, each with the state it must reach. Everything after that is
    // the same for both, since one reset has to undo either.
    struct Case {
        const char* name;
        std::function<void(const Soldier&)> show;
        const char* shownState;
    };
    const Case cases[] = {
        {"lost", [](const Soldier& s) { EventManager::TriggerPlayerDied(s.player); }, "Die"},
        {"won", [](const Soldier&) { EventManager::TriggerLevelCompleted(); }, "Victory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Soldier s = MakeSoldier(std::string("Soldier ") + c.name);
        s.controller->SetWeapon(static_cast<int>(WeaponType::Rifle));
        c.show(s);
        Step(10);
        // An assertion that ends the test, because a return to idle proves nothing if the ending
        // was never on screen.
        ASSERT_TRUE(s.animator->IsInState(0, c.shownState));
        // Left over from the end of the level: each would move the soldier on its own.
        s.animator->SetTrigger("Die");
        s.animator->SetTrigger("Victory");
        s.controller->PlayFire();
        EventManager::TriggerSquadStrafeChanged(0.8f);

        // No frame runs between this event and the first group of checks, so they see only what
        // the controller's handler did.
        EventManager::TriggerLevelStarted();

        EXPECT_FALSE(s.Set("Die"));
        EXPECT_FALSE(s.Set("Victory"));
        EXPECT_FALSE(s.Set("Fire"));
        EXPECT_FLOAT_EQ(s.animator->GetFloat("Strafe"), 0.0f);
        // Idle at time 0 is already in force before a step. The state machine has no transition
        // from Die or Victory to idle, so the controller has to put the soldier there itself.
        EXPECT_TRUE(s.animator->IsInState(0, Controller::DefaultCombatState));
        EXPECT_FLOAT_EQ(s.animator->GetCurrentNormalizedTime(0), 0.0f);
        EXPECT_EQ(s.animator->GetInteger("WeaponType"), 1); // the gun is still held
        EXPECT_FALSE(s.controller->RequiresReset());
        // A frame gives any trigger that survived the reset its chance to move the soldier out of
        // idle.
        Step();
        EXPECT_TRUE(s.animator->IsInState(0, Controller::DefaultCombatState));
        // Level events reach every listening controller, so this soldier must be gone before the
        // next case raises its own. The step lets the destruction finish.
        world->Destroy(s.animator->gameObject());
        Step();
    }
}

TEST_F(PlayerAnimationControllerTest, LevelStartWithNothingShownChangesNoParameter)
{
    Soldier fresh = MakeSoldier("Fresh");
    Soldier reset = MakeSoldier("Reset"); // shown and reset once already: the next start leaves it alone
    EventManager::TriggerPlayerDied(reset.player);
    // Clears the reset that the death asked for. If the controller kept asking, the second start
    // below would wipe the values set in the loop.
    EventManager::TriggerLevelStarted();
    for (const Soldier* s : {&fresh, &reset}) {
        // Starting a quarter of the way in makes a reset show twice, as a changed state and as a
        // time back at 0. Pistol Run also leaves the Fire trigger unconsumed.
        s->animator->Play("Pistol Run", 0, 0.25f);
        s->controller->PlayFire();
        s->controller->SetStrafe(0.6f);
    }

    EventManager::TriggerLevelStarted();

    for (const Soldier* s : {&fresh, &reset}) {
        SCOPED_TRACE(s->animator->gameObject().name);
        EXPECT_TRUE(s->Set("Fire"));
        EXPECT_FLOAT_EQ(s->animator->GetFloat("Strafe"), 0.6f);
        EXPECT_TRUE(s->animator->IsInState(0, "Pistol Run"));
        EXPECT_FLOAT_EQ(s->animator->GetCurrentNormalizedTime(0), 0.25f);
    }
}

TEST_F(PlayerAnimationControllerTest, SoldierWithoutAnimatorDoesNothingAndSaysNothing)
{
    // A member without an animator: its Player leaves the controller unwired.
    Soldier member = MakeSoldier("Bare", {.member = true, .withAnimator = false});
    Soldier clone = MakeSoldier("BareClone", {.member = false, .withAnimator = false});
    // The owner is set by hand so that the death below really matches this controller. Otherwise
    // it would be ignored for want of an owner, and the missing animator would go untested.
    member.controller->SetOwner(member.player);

    for (const Soldier* s : {&member, &clone}) {
        s->controller->SetWeapon(1);
        s->controller->PlayFire();
        s->controller->SetStrafe(1);
    }
    EventManager::TriggerPlayerDied(member.player);
    EventManager::TriggerLevelCompleted();
    EventManager::TriggerSquadStrafeChanged(-1);
    EventManager::TriggerLevelStarted();
    Step();

    // With no animator nothing was shown, so there is nothing for a level start to undo.
    EXPECT_FALSE(member.controller->RequiresReset());
    EXPECT_FALSE(clone.controller->RequiresReset());
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(logLines.empty()) << logLines.front().text;
}

// ---- the member's wiring ----

TEST_F(PlayerAnimationControllerTest, MemberWiresItsControllerAndGunToItself)
{
    Player* player = nullptr;
    Controller* controller = nullptr;
    PlayerWeaponHandler* handler = nullptr;
    engine::Animator* animator = nullptr;
    world->CreateObject("A", nullptr, [&](engine::GameObject& root) {
        // The Player first: the wiring must wait for the parts it names.
        player = &root.AddComponent<Player>();
        animator = &root.AddComponent<engine::Animator>();
        controller = &root.AddComponent<Controller>();
        handler = &root.AddComponent<PlayerWeaponHandler>();
        player->animator = animator;
        player->animationController = controller;
        player->weaponHandler = handler;
    });

    // The Player was added before the parts it names, yet every link is there: the controller gets
    // its owner and animator, and the gun handler gets those two and the controller.
    EXPECT_EQ(controller->ownerPlayer.Get(), player);
    EXPECT_EQ(controller->animator.Get(), animator);
    EXPECT_EQ(handler->ownerPlayer.Get(), player);
    EXPECT_EQ(handler->animController.Get(), controller);
    EXPECT_EQ(handler->animator.Get(), animator);
}

TEST_F(PlayerAnimationControllerTest, MemberWithoutAnimatorStillWiresItsGun)
{
    Player* player = nullptr;
    Controller* controller = nullptr;
    PlayerWeaponHandler* handler = nullptr;
    world->CreateObject("A", nullptr, [&](engine::GameObject& root) {
        player = &root.AddComponent<Player>();
        controller = &root.AddComponent<Controller>();
        handler = &root.AddComponent<PlayerWeaponHandler>();
        player->animationController = controller;
        player->weaponHandler = handler;
    });

    // The controller is left untouched, owner included, so it would not recognise its own member's
    // death. The gun handler does not depend on the animator and still gets its owner and
    // controller, with a null animator.
    EXPECT_FALSE(controller->ownerPlayer);
    EXPECT_FALSE(controller->animator);
    EXPECT_EQ(handler->ownerPlayer.Get(), player);
    EXPECT_EQ(handler->animController.Get(), controller);
    EXPECT_FALSE(handler->animator);
}

TEST_F(PlayerAnimationControllerTest, LethalStrikeShowsTheStruckMembersDeath)
{
    Soldier a = MakeSoldier("A");
    Soldier b = MakeSoldier("B");

    // Only the health is touched and the test raises no event itself, so the death has to travel
    // from PlayerHealth to the controller of the struck member. B shows that it stops there.
    a.player->Health()->TakeDamage(150);

    EXPECT_TRUE(a.Set("Die"));
    EXPECT_TRUE(a.controller->RequiresReset());
    EXPECT_FALSE(b.Set("Die"));
}

// ---- with the member's gun handler ----

class MemberGunAnimationTest : public weapontest::WeaponFixture {};

TEST_F(MemberGunAnimationTest, EquippedGunSetsTheWeaponTypeAndEachVolleyAShot)
{
    // Asset requests finish inside the call that makes them, so the effect of a weapon change can
    // be checked straight after it, with no frames in between.
    assets().SetCompleteInsideCall(true);
    MakeReadyPool(heavyBullet);
    Player* player = nullptr;
    engine::Animator* animator = nullptr;
    world->CreateObject("A", nullptr, [&](engine::GameObject& root) {
        player = &root.AddComponent<Player>();
        animator = &root.AddComponent<engine::Animator>();
        animator->SetRuntimeAnimatorController(SoldierStates());
        auto& controller = root.AddComponent<Controller>();
        auto& handler = root.AddComponent<PlayerWeaponHandler>();
        handler.gunSlot = &root.world().CreateObject("Hand", &root.transform());
        player->animator = animator;
        player->animationController = &controller;
        player->weaponHandler = &handler;
    });

    // The weapon type travels from the event through the gun handler and the controller to the
    // animator. Equipping must not look like a shot, so Fire stays clear.
    EventManager::TriggerWeaponChanged(&rifle);
    EXPECT_EQ(animator->GetInteger("WeaponType"), static_cast<int>(WeaponType::Rifle));
    EXPECT_FALSE(animator->IsTriggerSet("Fire"));

    EventManager::TriggerWeaponFired(&rifle);
    EXPECT_TRUE(animator->IsTriggerSet("Fire"));

    // A dead member's gun stays silent, and so does its animation.
    Step();
    // Clears whatever the first volley may have left, so a trigger found set below could only come
    // from the second one.
    animator->ResetTrigger("Fire");
    EventManager::TriggerPlayerDied(player);
    EventManager::TriggerWeaponFired(&rifle);
    // No frame has run since the second volley, so a clear trigger means it was never set, not
    // that the state machine consumed it.
    EXPECT_FALSE(animator->IsTriggerSet("Fire"));
}

} // namespace
} // namespace game
