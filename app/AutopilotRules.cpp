#include "app/AutopilotRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/Autopilot.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/core/GameManager.h"
#include "game/core/LaneLayout.h"
#include "game/powerups/ClonePowerup.h"
#include "game/powerups/ClonePowerupStatic.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/PowerupSpawner.h"
#include "game/powerups/ShootablePickup.h"
#include "game/scenes/GameplayScreens.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerDragInput.h"
#include "game/squad/PlayerMover.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace app {

// ---- choices ----

namespace {

int NearestLane(std::span<const float> laneX, float x)
{
    int nearest = 0;
    for (int i = 1; i < static_cast<int>(laneX.size()); ++i)
        if (std::abs(laneX[static_cast<std::size_t>(i)] - x) < std::abs(laneX[static_cast<std::size_t>(nearest)] - x))
            nearest = i;
    return nearest;
}

} // namespace

namespace {

// How much a target `ahead` of the squad weighs against one level with it.
float Nearness(float ahead) { return 1.0f / (1.0f + std::max(ahead, 0.0f) / UrgencyDistance); }

bool AheadInLane(const FightView& view, engine::Vector3 position, int lane)
{
    const float ahead = position.z - view.squad.z;
    return ahead >= -BehindTolerance && ahead <= view.range && NearestLane(view.laneX, position.x) == lane;
}

// What the clone gates of a lane add to it, and whether one about to be met there would take
// clones away.
struct GateCall {
    float weight = 0;
    bool avoid = false;
};

GateCall GatesInLane(const FightView& view, int lane)
{
    GateCall call;
    for (const FightGate& gate : view.gates) {
        if (!AheadInLane(view, gate.position, lane)) continue;
        const float ahead = gate.position.z - view.squad.z;
        if (gate.walkThrough && ahead <= MeetDistance) {
            if (gate.points > 0) call.weight += MeetWorth;
            call.avoid = call.avoid || gate.points < 0;
            continue;
        }
        call.weight += CloneGateWorth(gate) * Nearness(ahead);
    }
    return call;
}

// The lane nearest the squad where no gate about to be met would take clones away; -1 when the
// squad stands clear already or no lane is.
int StepAsideFromGates(const FightView& view)
{
    if (view.laneX.empty() || !GatesInLane(view, NearestLane(view.laneX, view.squad.x)).avoid) return -1;
    int nearest = -1;
    for (int lane = 0; lane < static_cast<int>(view.laneX.size()); ++lane) {
        const float off = std::abs(view.laneX[static_cast<std::size_t>(lane)] - view.squad.x);
        if (!GatesInLane(view, lane).avoid &&
            (nearest < 0 || off < std::abs(view.laneX[static_cast<std::size_t>(nearest)] - view.squad.x)))
            nearest = lane;
    }
    return nearest;
}

} // namespace

float CloneGateWorth(const FightGate& gate)
{
    if (gate.walkThrough) return DynamicGateShotWorth;
    return gate.grows ? PickupWorthPerPoint * static_cast<float>(std::max(gate.points, 0)) : 0.0f;
}

int BestFightLane(const FightView& view)
{
    int best = -1;
    float bestWeight = 0;
    float currentWeight = 0;
    bool currentAvoided = false;
    for (int lane = 0; lane < static_cast<int>(view.laneX.size()); ++lane) {
        const GateCall gates = GatesInLane(view, lane);
        if (gates.avoid) {
            currentAvoided = currentAvoided || lane == view.currentLane;
            continue;
        }
        float weight = gates.weight;
        for (const std::span<const FightEnemy> targets : {view.enemies, view.pickups})
            for (const FightEnemy& target : targets)
                if (AheadInLane(view, target.position, lane))
                    weight += std::max(target.health, 0.0f) * Nearness(target.position.z - view.squad.z);
        if (lane == view.currentLane) currentWeight = weight;
        if (weight > bestWeight) {
            best = lane;
            bestWeight = weight;
        }
    }
    if (!currentAvoided && currentWeight > 0 && bestWeight <= currentWeight * SwitchMargin) return view.currentLane;
    return best >= 0 ? best : StepAsideFromGates(view);
}

std::optional<Stroke> PlanStroke(float units, const DragResponse& response, float screenWidth)
{
    if (!(response.unitsPerPixel > 0) || !(response.fullAxisPixels > response.deadZonePixels) || !(screenWidth > 0) ||
        units == 0)
        return std::nullopt;
    const float perFrameMax = response.fullAxisPixels * StrokeAxisShare;
    // Twice the dead zone: a frame's travel must never round down into it.
    const float perFrameMin = std::max(response.deadZonePixels * 2, 1.0f);
    if (perFrameMin >= perFrameMax) return std::nullopt;
    const float wanted = std::abs(units) / response.unitsPerPixel;
    const float length = std::clamp(wanted, perFrameMin, std::max(screenWidth * StrokeScreenShare, perFrameMin));
    const int frames = std::max(1, static_cast<int>(std::ceil(length / perFrameMax)));
    const float direction = units > 0 ? 1.0f : -1.0f;
    const float middle = screenWidth * 0.5f;
    return Stroke{middle - direction * length * 0.5f, middle + direction * length * 0.5f, frames};
}

// ---- the rules ----

namespace {

namespace names = game::screen_names;

constexpr std::int64_t TapCooldownFrames = 30;      // a button that did not react is pressed again after this
constexpr std::int64_t ClaimAfterDoubleFrames = 30; // the double reward had its chance to take the panel away
constexpr float AimToleranceUnits = 0.25f;          // close enough to the lane centre
constexpr float StrokeHeightShare = 0.35f;          // drags run across the lower middle, clear of every button
constexpr float DefaultRange = 60;

// What the rules remember between frames; shared by the rules of one GameRules() list.
struct BotMemory {
    struct LastTap {
        std::string_view button;
        std::int64_t frame;
    };
    std::array<LastTap, 4> taps{{{names::FightButton, -TapCooldownFrames},
                                 {names::DoubleRewardButton, -TapCooldownFrames},
                                 {names::ClaimButton, -TapCooldownFrames},
                                 {names::RetryButton, -TapCooldownFrames}}};
    bool doubleTried = false;           // pressed in this showing of the level-complete panel
    std::int64_t doubleTapFrame = 0;
    int aimedLane = -1;
    std::vector<game::EnemyHealth*> enemyHealth; // kept to spare a list per frame
    std::vector<FightEnemy> enemies;
    std::vector<FightEnemy> pickups;
    std::vector<FightGate> gates;
    std::vector<float> laneX;

    LastTap* Find(std::string_view button)
    {
        for (LastTap& tap : taps)
            if (tap.button == button) return &tap;
        return nullptr;
    }
};

// The screen centre of a button a finger can press now: active, interactable, and the topmost
// thing under that point (not behind the loading overlay or a panel).
std::optional<engine::Vector2> Reachable(const AutopilotContext& c, std::string_view buttonName)
{
    engine::GameObject* object = c.FindButton(buttonName);
    const auto* rect = object != nullptr ? object->GetComponent<engine::RectTransform>() : nullptr;
    const auto* ui = c.World().FindSystem<engine::UiSystem>();
    if (rect == nullptr || ui == nullptr) return std::nullopt;
    const engine::Vector2 centre = rect->GetScreenRect().Center();
    const engine::GameObject* hit = ui->Raycast(centre);
    if (hit == nullptr || hit->GetComponentInParent<engine::Button>() != object->GetComponent<engine::Button>())
        return std::nullopt;
    return centre;
}

bool TapIfReachable(AutopilotContext& c, BotMemory& memory, std::string_view buttonName)
{
    BotMemory::LastTap* last = memory.Find(buttonName);
    if (last != nullptr && c.Frame() - last->frame < TapCooldownFrames) return false;
    const std::optional<engine::Vector2> centre = Reachable(c, buttonName);
    if (!centre) return false;
    c.TapAt(*centre);
    if (last != nullptr) last->frame = c.Frame();
    return true;
}

// A player tries the double reward once per showing of the level-complete panel; when it does not
// take the panel away (no ad to watch, or the ad was closed early) the claim follows.
bool TryDoubleReward(AutopilotContext& c, BotMemory& memory)
{
    if (c.FindButton(names::ClaimButton) == nullptr && c.FindButton(names::DoubleRewardButton) == nullptr) {
        memory.doubleTried = false;
        return false;
    }
    if (memory.doubleTried || !TapIfReachable(c, memory, names::DoubleRewardButton)) return false;
    memory.doubleTried = true;
    memory.doubleTapFrame = c.Frame();
    return true;
}

bool Claim(AutopilotContext& c, BotMemory& memory)
{
    if (memory.doubleTried && c.Frame() - memory.doubleTapFrame < ClaimAfterDoubleFrames) return false;
    return TapIfReachable(c, memory, names::ClaimButton);
}

// ---- steering ----

struct Band {
    float left;
    float right;
};

// Where the mover lets the squad root go: its band narrowed by the furthest member, as it clamps.
Band SquadBand(const game::PlayerMover& mover, const game::SquadPlayerSpawner* spawner)
{
    float furthest = 0;
    if (spawner != nullptr) {
        const engine::Transform& root = spawner->MovementRoot().transform();
        for (const engine::Ref<game::Player>& member : spawner->ActivePlayers())
            if (const game::Player* player = member.Get())
                furthest = std::max(furthest, std::abs(root.InverseTransformPoint(player->transform().GetPosition()).x));
    }
    const float left = mover.minX + furthest;
    const float right = mover.maxX - furthest;
    return left <= right ? Band{left, right} : Band{(left + right) * 0.5f, (left + right) * 0.5f};
}

float WeaponRange()
{
    const game::SquadWeaponManager* weapons = game::SquadWeaponManager::Instance();
    const game::WeaponConfig* weapon = weapons != nullptr ? weapons->CurrentWeaponConfig() : nullptr;
    const game::ProjectileConfig* bullet = weapon != nullptr ? weapon->projectileConfig : nullptr;
    return bullet != nullptr ? std::max(bullet->speed * bullet->lifeTime, 0.0f) : DefaultRange;
}

void ReadLanes(const engine::World& world, std::vector<float>& laneX)
{
    laneX.clear();
    const game::LaneLayout* lanes = world.FindObjectOfType<game::LaneLayout>();
    if (lanes == nullptr) return;
    for (const game::LaneId lane : {game::LaneId::Left, game::LaneId::Center, game::LaneId::Right})
        if (const engine::GameObject* anchor = lanes->GetSlot(lane, 0))
            laneX.push_back(anchor->transform().GetPosition().x);
}

void ReadEnemies(BotMemory& memory)
{
    memory.enemyHealth.clear();
    memory.enemies.clear();
    if (game::EnemyPoolManager* pool = game::EnemyPoolManager::Instance()) pool->GetActiveEnemyHealth(&memory.enemyHealth);
    for (const game::EnemyHealth* enemy : memory.enemyHealth)
        if (enemy != nullptr && !enemy->IsDead())
            memory.enemies.push_back({enemy->transform().GetPosition(), static_cast<float>(enemy->CurrentHealth())});
}

// What shooting a pickup down is worth to the squad; 0 for an obstacle (it only soaks up shots)
// and for whatever can no longer act. A bullet gate is worth only the enemies beyond it, which
// count already.
float PickupWorth(const engine::GameObject& object)
{
    const auto* pickup = object.GetComponent<game::ShootablePickup>();
    if (pickup == nullptr || object.GetComponent<game::EmptyPowerup>() != nullptr || pickup->IsConsumed() ||
        pickup->IsLevelEnded())
        return 0;
    return PickupWorthPerPoint * static_cast<float>(pickup->CurrentPoints());
}

void ReadPickups(const engine::World& world, BotMemory& memory)
{
    memory.pickups.clear();
    const auto* spawner = world.FindObjectOfType<game::PowerupSpawner>();
    if (spawner == nullptr) return;
    for (const engine::Ref<engine::GameObject>& entry : spawner->SpawnedPowerups()) {
        const engine::GameObject* object = entry.Get();
        if (object == nullptr || !object->ActiveInHierarchy()) continue;
        if (const float worth = PickupWorth(*object); worth > 0)
            memory.pickups.push_back({object->transform().GetPosition(), worth});
    }
}

// A clone gate still to be used as the bot sees it; none for anything else.
std::optional<FightGate> GateView(const engine::GameObject& object)
{
    const engine::Vector3 at = object.transform().GetPosition();
    if (const auto* gate = object.GetComponent<game::ClonePowerup>()) {
        if (gate->IsApplied() || gate->IsLevelEnded()) return std::nullopt;
        return FightGate{at, true, true, gate->CurrentPoints()};
    }
    if (const auto* gate = object.GetComponent<game::ClonePowerupStatic>()) {
        if (gate->IsConsumed() || gate->IsLevelEnded()) return std::nullopt;
        const bool grows = gate->operation == game::FormationOperation::Add || gate->operation == game::FormationOperation::Multiply;
        return FightGate{at, false, grows, gate->CurrentPoints()};
    }
    return std::nullopt;
}

// The clone gates standing alone and those held in lanes of pickups.
void ReadGates(const engine::World& world, BotMemory& memory)
{
    memory.gates.clear();
    const auto* spawner = world.FindObjectOfType<game::PowerupSpawner>();
    if (spawner == nullptr) return;
    const auto read = [&memory](const std::vector<engine::Ref<engine::GameObject>>& objects) {
        for (const engine::Ref<engine::GameObject>& entry : objects)
            if (const engine::GameObject* object = entry.Get(); object != nullptr && object->ActiveInHierarchy())
                if (const std::optional<FightGate> gate = GateView(*object)) memory.gates.push_back(*gate);
    };
    read(spawner->SpawnedPowerups());
    for (const engine::Ref<game::PowerupLane>& lane : spawner->ActiveLanes())
        if (const game::PowerupLane* l = lane.Get()) read(l->ActivePowerups());
}

// During a fight: a stroke towards the lane with the most enemies, pickups and gates worth having
// ahead, when the squad is off it.
bool SteerSquad(AutopilotContext& c, BotMemory& memory)
{
    const game::GameManager* root = game::GameManager::Instance();
    engine::GameObject* squad = root != nullptr && root->IsFightActive() ? root->Player() : nullptr;
    if (squad == nullptr) {
        memory.aimedLane = -1;
        return false;
    }
    const auto* drag = squad->GetComponent<game::PlayerDragInput>();
    const auto* mover = squad->GetComponent<game::PlayerMover>();
    if (drag == nullptr || mover == nullptr || !drag->IsInputEnabled() || !mover->CanMove()) return false;

    ReadLanes(c.World(), memory.laneX);
    ReadEnemies(memory);
    ReadPickups(c.World(), memory);
    ReadGates(c.World(), memory);
    const engine::Vector3 at = mover->SquadRoot().transform().GetPosition();
    const int lane = BestFightLane(
        {at, memory.laneX, memory.enemies, memory.pickups, WeaponRange(), memory.aimedLane, memory.gates});
    if (lane < 0) return false;
    memory.aimedLane = lane;

    const Band band = SquadBand(*mover, root->SquadSpawner());
    const float error = std::clamp(memory.laneX[static_cast<std::size_t>(lane)], band.left, band.right) - at.x;
    if (std::abs(error) < AimToleranceUnits) return false;

    const float frameSeconds = c.World().time().deltaTime;
    DragResponse response;
    response.fullAxisPixels = drag->dragSensitivity;
    response.deadZonePixels = drag->axisDeadZone * drag->dragSensitivity;
    response.unitsPerPixel = drag->dragSensitivity > 0 ? mover->moveSpeed * frameSeconds / drag->dragSensitivity : 0;
    const engine::Vector2 screen = c.World().System<engine::Input>().ScreenSize();
    const std::optional<Stroke> stroke = PlanStroke(error, response, screen.x);
    if (!stroke) return false;
    const float y = screen.y * StrokeHeightShare;
    c.Drag({stroke->fromX, y}, {stroke->toX, y}, stroke->frames);
    return true;
}

} // namespace

// Most urgent first; each acts at most once a frame and never presses what a finger cannot reach.
std::vector<AutopilotRule> GameRules()
{
    auto memory = std::make_shared<BotMemory>();
    return {
        {"fight", [memory](AutopilotContext& c) { return TapIfReachable(c, *memory, names::FightButton); }},
        {"double reward", [memory](AutopilotContext& c) { return TryDoubleReward(c, *memory); }},
        {"claim", [memory](AutopilotContext& c) { return Claim(c, *memory); }},
        {"retry", [memory](AutopilotContext& c) { return TapIfReachable(c, *memory, names::RetryButton); }},
        {"steer", [memory](AutopilotContext& c) { return SteerSquad(c, *memory); }},
    };
}

} // namespace app
