// The "Gameplay" scene as BootGame builds it: what stands where, what is wired to what, and what
// lives on when the scene is loaded again.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "e2e/GameplayFixture.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/visual/CameraComponent.h"
#include "engine/visual/Figure.h"
#include "game/combat/ProjectileVfxPoolManager.h"
#include "game/combat/PlayerWeaponHandler.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/EnemySpawner.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/LaneLayout.h"
#include "game/scenes/GameContent.h"
#include "game/screens/LevelCompleteUI.h"
#include "game/screens/LevelFailedUI.h"
#include "game/squad/PlayerHealthBarUI.h"
#include "game/squad/PlayerSquadManager.h"

namespace game::e2e {
namespace {

// Boots the real gameplay scene for each test and checks its layout, its wiring and what survives
// a reload. Positions are read from the World, where z grows from the squad towards the far end,
// or from the screen, where y grows upwards. Several checks need frames to run first: members and
// their guns appear over time, so those tests wait with StepUntil before looking at them.
class GameplaySceneTest : public GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        Boot();
    }
    // The centre in screen pixels. The object must have a RectTransform, since the result is used
    // without a check.
    static engine::Vector2 CentreOf(const engine::GameObject& object)
    {
        return object.GetComponent<engine::RectTransform>()->GetScreenRect().Center();
    }
};

TEST_F(GameplaySceneTest, TheRootHoldsTheSquadTheProgressionTheScreensAndTheSpawner)
{
    GameManager& root = Root();
    ASSERT_NE(root.Player(), nullptr);
    EXPECT_EQ(root.Player()->name, "Squad");
    ASSERT_NE(root.SquadSpawner(), nullptr);
    // MovementRoot gives a reference, so addresses are compared: it must be the very object, not
    // one like it.
    EXPECT_EQ(&root.SquadSpawner()->MovementRoot(), root.Player()) << "the spawner moves the squad root the enemies aim at";
    ASSERT_NE(root.LevelProgression(), nullptr);
    EXPECT_EQ(root.LevelProgression()->TotalLevels(), GameContent::Current()->Levels().Count());
    EXPECT_NE(root.UIManager(), nullptr);
    // The link to the global data manager is read after a frame has run, not straight after the
    // boot.
    Step(1, Frame);
    EXPECT_EQ(root.GlobalDataManager(), GlobalDataManager::Instance());
    // This total comes by way of the stages and the one above from the list of levels. A level
    // left out of the stages would make them differ.
    EXPECT_EQ(root.GlobalDataManager()->TotalLevels(), 20) << "the stages cover every level";

    const LevelController& runner = Runner();
    EXPECT_TRUE(runner.IsLevelRunning());
    EXPECT_EQ(runner.CurrentConfig(), GameContent::Current()->Levels().At(0));
    const EnemySpawner* spawner = world->FindObjectOfType<EnemySpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->spawnPoints.size(), 3u);
    for (const auto& point : spawner->spawnPoints) {
        ASSERT_TRUE(point);
        EXPECT_GT(point->transform().GetPosition().z, 30) << "waves come from the far end";
        // Forward has length 1, so a z below -0.99 allows a turn of about 8 degrees from facing
        // straight back down the lanes.
        EXPECT_LT(point->transform().Forward().z, -0.99f) << "and walk towards the squad";
    }
}

TEST_F(GameplaySceneTest, ThreeLanesOfFifteenSlotsRunAwayFromTheSquad)
{
    const LaneLayout* lanes = world->FindObjectOfType<LaneLayout>();
    ASSERT_NE(lanes, nullptr);
    const float squadZ = Root().Player()->transform().GetPosition().z;
    // Empty for the leftmost lane, which has no neighbour to be measured against.
    std::optional<float> previousLaneX;
    // The order matters: the signed gap to the previous lane must be between 1.5 and 2.5, so lanes
    // swapped left to right would fail.
    for (LaneId lane : {LaneId::Left, LaneId::Center, LaneId::Right}) {
        SCOPED_TRACE(ToString(lane));
        // Slots run from 0 to 14; the first index past the end gives null.
        EXPECT_EQ(lanes->GetSlot(lane, 15), nullptr);
        const engine::GameObject* first = lanes->GetSlot(lane, 0);
        ASSERT_NE(first, nullptr);
        const float x = first->transform().GetPosition().x;
        if (previousLaneX) {
            EXPECT_NEAR(x - *previousLaneX, 2.0f, 0.5f) << "lanes side by side, left to right";
        }
        previousLaneX = x;
        // Starts the chain of comparisons: slot 0 must be more than 4 ahead of the squad, and each
        // later slot farther than the one before it.
        float previousZ = squadZ + 4; // the first slot stands well ahead of the squad
        for (int32_t slot = 0; slot < 15; ++slot) {
            const engine::GameObject* anchor = lanes->GetSlot(lane, slot);
            ASSERT_NE(anchor, nullptr) << slot;
            const engine::Vector3 p = anchor->transform().GetPosition();
            // All slots of a lane share the x of its first slot, so the lane runs straight.
            EXPECT_FLOAT_EQ(p.x, x) << slot;
            EXPECT_GT(p.z, previousZ) << slot;
            EXPECT_LT(anchor->transform().Forward().z, -0.99f) << "what stands at a slot faces the squad";
            previousZ = p.z;
        }
    }
}

TEST_F(GameplaySceneTest, TheCameraLooksDownTheLanesFromBehindAndAboveTheSquad)
{
    Step(1, Frame);
    const engine::CameraComponent* camera = engine::CameraComponent::Main(*world);
    ASSERT_NE(camera, nullptr);
    const engine::Vector3 eye = camera->transform().GetPosition();
    const engine::Vector3 squad = Root().Player()->transform().GetPosition();
    EXPECT_LT(eye.z, squad.z);
    EXPECT_GT(eye.y, squad.y + 5);
    const engine::Vector3 look = camera->transform().Forward();
    EXPECT_GT(look.z, 0);
    EXPECT_LT(look.y, 0);
    const LaneLayout* lanes = world->FindObjectOfType<LaneLayout>();
    const engine::Vector2 screen{1080, 1920};
    // The squad and the four corner slots of the grid. What a camera sees is a convex volume, so
    // when these points show, the points between them show too.
    const std::vector<engine::Vector3> mustShow = {squad, lanes->GetSlot(LaneId::Left, 14)->transform().GetPosition(),
                                                   lanes->GetSlot(LaneId::Right, 14)->transform().GetPosition(),
                                                   lanes->GetSlot(LaneId::Left, 0)->transform().GetPosition(),
                                                   lanes->GetSlot(LaneId::Right, 0)->transform().GetPosition()};
    for (const engine::Vector3& point : mustShow) {
        const std::optional<engine::Vector2> p = camera->WorldToScreenPoint(point, screen);
        // A point may have no place on the screen, so this must hold before p is read.
        ASSERT_TRUE(p.has_value());
        EXPECT_TRUE(p->x > 0 && p->x < screen.x && p->y > 0 && p->y < screen.y)
            << "(" << point.x << ", " << point.z << ") shows at (" << p->x << ", " << p->y << ")";
    }
    const std::optional<engine::Vector2> near = camera->WorldToScreenPoint(squad, screen);
    const std::optional<engine::Vector2> far =
        camera->WorldToScreenPoint(lanes->GetSlot(LaneId::Center, 14)->transform().GetPosition(), screen);
    // Screen y grows upwards, so the smaller value is the lower one.
    EXPECT_LT(near->y, far->y) << "the squad at the bottom, the lanes going up the screen";
}

TEST_F(GameplaySceneTest, ScreensSitWhereAPhonePlayerReachesThem)
{
    // A 9:16 screen and a much taller 9:20 one, so that a layout fitted to a single shape fails.
    for (const engine::Vector2 screen : {engine::Vector2{1080, 1920}, engine::Vector2{1440, 3200}}) {
        SCOPED_TRACE(std::to_string(screen.x) + " x " + std::to_string(screen.y));
        // Set before the frame below, so that the widgets are measured on the new screen.
        world->System<engine::Input>().SetScreenSize(screen);
        Step(1, Frame);
        const engine::GameObject* fight = Widget("FightButton");
        const engine::GameObject* pause = Widget("PauseButton");
        ASSERT_NE(fight, nullptr);
        ASSERT_NE(pause, nullptr);
        EXPECT_NEAR(CentreOf(*fight).x, screen.x / 2, 1);
        // The limits are shares of the screen, not pixels: a fifth of the height is 384 on the
        // first screen and 640 on the second.
        EXPECT_LT(CentreOf(*fight).y, screen.y * 0.2f) << "fight at the bottom, under the thumb";
        EXPECT_GT(CentreOf(*pause).x, screen.x * 0.85f);
        EXPECT_GT(CentreOf(*pause).y, screen.y * 0.9f) << "pause in the top right corner";
        for (const char* hidden : {"ClaimButton", "DoubleRewardButton", "RetryButton", "HomeButton", "SkipButton",
                                   "WinMessage", "LoseMessage", "LoadingPanel"})
            EXPECT_FALSE(Showing(hidden)) << hidden;

        // The result panels, shown as their controller shows them: centred cards with their buttons on them.
        for (engine::GameObject* panel : {&world->FindObjectOfType<LevelCompleteUI>(true)->gameObject(),
                                          &world->FindObjectOfType<LevelFailedUI>(true)->gameObject()}) {
            // Switched on by hand, without ending a level. It goes off again at the end of the
            // loop, because the next screen size first checks that the result buttons are hidden.
            panel->SetActive(true);
            const engine::GameObject& card = panel->transform().Find("Card")->gameObject();
            EXPECT_NEAR(CentreOf(card).x, screen.x / 2, 1) << panel->name;
            // The height may be off centre by a twentieth of the screen, 96 pixels of 1920, while
            // the width must match to a pixel.
            EXPECT_NEAR(CentreOf(card).y, screen.y / 2, screen.y * 0.05f) << panel->name;
            const engine::Rect cardRect = card.GetComponent<engine::RectTransform>()->GetScreenRect();
            std::vector<engine::Button*> buttons;
            panel->GetComponentsInChildren<engine::Button>(buttons);
            // Keeps the loop below from passing on a panel that has lost its buttons.
            EXPECT_GE(buttons.size(), 2u) << panel->name;
            for (const engine::Button* button : buttons)
                EXPECT_TRUE(cardRect.Contains(CentreOf(button->gameObject()))) << button->gameObject().name;
            panel->SetActive(false);
        }
    }
    const engine::Canvas* screens = world->System<engine::UiSystem>().FindCanvas("GameplayScreens");
    const engine::Canvas* loading = world->System<engine::UiSystem>().FindCanvas("LoadingScreen");
    ASSERT_NE(screens, nullptr);
    ASSERT_NE(loading, nullptr);
    // The canvas with the higher order is drawn on top.
    EXPECT_GT(loading->sortingOrder, screens->sortingOrder) << "the loading overlay covers everything";
}

TEST_F(GameplaySceneTest, LongLivedManagersOutliveAReloadAndTheirNewCopiesGoAway)
{
    Step(2, Frame);
    // Held as Ref, which turns false once its object is destroyed; a raw pointer could not show
    // later that the first root is gone.
    const engine::Ref<GlobalDataManager> global = GlobalDataManager::Instance();
    const engine::Ref<EconomyManager> wallet = EconomyManager::Instance();
    const engine::Ref<PlayerSquadManager> roster = PlayerSquadManager::Instance();
    const engine::Ref<EnemyPoolManager> enemies = EnemyPoolManager::Instance();
    const engine::Ref<GameManager> firstRoot = GameManager::Instance();
    // All must exist before the reload, or the comparisons after it would prove nothing.
    ASSERT_TRUE(global && wallet && roster && enemies && firstRoot);

    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    Step(2, Frame);
    EXPECT_EQ(GlobalDataManager::Instance(), global.Get());
    EXPECT_EQ(EconomyManager::Instance(), wallet.Get());
    EXPECT_EQ(PlayerSquadManager::Instance(), roster.Get());
    EXPECT_EQ(EnemyPoolManager::Instance(), enemies.Get());
    // The same instance is not enough: a second copy built by the reloaded scene could live on
    // beside it, and the count would then be 2.
    EXPECT_EQ(CountInScene<GlobalDataManager>(), 1u);
    EXPECT_EQ(CountInScene<EconomyManager>(), 1u);
    EXPECT_EQ(CountInScene<PlayerSquadManager>(), 1u);
    EXPECT_EQ(CountInScene<EnemyPoolManager>(), 1u);
    EXPECT_EQ(CountInScene<ProjectileVfxPoolManager>(), 1u);
    EXPECT_EQ(CountInScene<WeaponVisualPoolManager>(), 1u);

    EXPECT_FALSE(firstRoot) << "the gameplay root lives and dies with its scene";
    // The old root is gone, so this is the one the reloaded scene built.
    ASSERT_NE(GameManager::Instance(), nullptr);
    // One start from the boot and one from the reload.
    EXPECT_EQ(recorder->counts.levelsStarted, 2) << "the new scene starts the level again";
    ASSERT_TRUE(StepUntil([this] { return LivingMembers().size() == 3; }, 1)) << "and spawns the squad under its own root";
    // Three and not six: the members under the old root went with it.
    EXPECT_EQ(CountInScene<Player>(), 3u);
}

TEST_F(GameplaySceneTest, MembersAreBuiltWholeFromTheirCharacterTemplates)
{
    // Members are not all there right after the boot, so wait for the whole squad before looking
    // at any of them.
    ASSERT_TRUE(StepUntil([this] { return LivingMembers().size() == 3; }, 1));
    std::vector<std::string> names;
    for (Player* member : LivingMembers()) {
        const engine::GameObject& object = member->gameObject();
        SCOPED_TRACE(object.name);
        names.push_back(object.name);
        EXPECT_EQ(object.tag, "Player");
        EXPECT_EQ(object.transform().Parent(), &Root().Player()->transform());
        ASSERT_NE(member->Health(), nullptr);
        // Full health, which the strike at the end of this test counts from.
        EXPECT_EQ(member->Health()->CurrentHealth(), 100);
        ASSERT_NE(member->PlayerCollider(), nullptr);
        EXPECT_TRUE(member->PlayerCollider()->isTrigger);
        ASSERT_NE(member->PlayerRigidbody(), nullptr);
        EXPECT_TRUE(member->PlayerRigidbody()->isKinematic);
        ASSERT_NE(member->Animator(), nullptr);
        EXPECT_EQ(member->Animator()->GetCurrentStateName(0), "Pistol Idle");
        const engine::Figure* figure = object.GetComponent<engine::Figure>();
        ASSERT_NE(figure, nullptr);
        // The figure must take its pose from the same animator the member drives, or the state
        // changes would not be seen.
        EXPECT_EQ(figure->GetAnimator(), member->Animator());
        // The member hands out its weapon handler as a more general type; the cast shows that the
        // real one was fitted.
        const auto* weapon = dynamic_cast<const PlayerWeaponHandler*>(member->WeaponHandler());
        ASSERT_NE(weapon, nullptr);
        EXPECT_TRUE(weapon->gunSlot);
        const PlayerHealthBarUI* bar = object.GetComponentInChildren<PlayerHealthBarUI>();
        ASSERT_NE(bar, nullptr);
        // The bar has to know its own member, or a strike on one would show on another.
        EXPECT_EQ(bar->ownerPlayer.Get(), member);
    }
    // The order is checked too, as the vectors are compared element by element.
    EXPECT_EQ(names, (std::vector<std::string>{"Member Alex", "Member Bea", "Member Cole"})) << "the three starters";

    // Each member holds the squad's gun, with its muzzle ahead of the member.
    ASSERT_TRUE(StepUntil(
        [this] {
            // There is no fire point until the gun is in the member's hand, which can take longer
            // than the spawning waited for above.
            for (Player* m : LivingMembers())
                if (m->gameObject().GetComponent<PlayerWeaponHandler>()->CurrentFirePoint() == nullptr) return false;
            return true;
        },
        1));
    for (Player* member : LivingMembers()) {
        const engine::GameObject* firePoint = member->gameObject().GetComponent<PlayerWeaponHandler>()->CurrentFirePoint();
        const engine::Vector3 muzzle = firePoint->transform().GetPosition();
        // Lanes run along z, so the muzzle must be at least 0.3 farther up the lane than the
        // member's own position.
        EXPECT_GT(muzzle.z, member->transform().GetPosition().z + 0.3f) << member->gameObject().name;
    }

    // A strike moves only the struck member's bar.
    Player* struck = LivingMembers()[1];
    // Raised through the event alone, with no enemy needed. No frame runs before the bars are
    // read, so they must answer within the event itself: 100 - 40 leaves 60 of 100, a fill of 0.6,
    // and the others stay at 1.
    EventManager::TriggerTargetedPlayerDamaged(struck, 40);
    for (Player* member : LivingMembers()) {
        const float fill = member->gameObject().GetComponentInChildren<PlayerHealthBarUI>()->fillImage->FillAmount();
        EXPECT_FLOAT_EQ(fill, member == struck ? 0.6f : 1.0f) << member->gameObject().name;
    }
}

} // namespace
} // namespace game::e2e
