/*
 * Keeps a squad's clones in step with a target head count. The target includes one head that is
 * not a clone, so a target of 4 means three clones. Events change it through SetTarget, which
 * clamps and announces; Sync then reuses pooled clones or starts an asynchronous creation, whose
 * completion calls Sync again until the count is met. LayoutFormation places the clones in rows
 * behind the rearmost member. ResetFormation undoes everything, including creations still in
 * flight.
 */
#include "game/squad/PlayerFormationManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/SaturatingMath.h"
#include "game/squad/CloneHealth.h"
#include "game/squad/ICloneSoldier.h"
#include "game/squad/Player.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace game {

namespace {

// The integer nearest to `x`, halves to the even neighbour, held to the int32 range.
int64_t Nearest(double x)
{
    // So 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(x); // the default rounding mode: to nearest, ties to even
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // The clamp has to precede the cast, because converting an infinite or huge double to an
    // integer is undefined. The 64-bit result lets callers add it to an int32 count without
    // overflow.
    return static_cast<int64_t>(std::clamp(rounded, lo, hi));
}

// The engine's approximate comparison with 0: in practice only 0 itself.
bool ApproximatelyZero(float value)
{
    const float magnitude = std::fabs(value);
    // The relative term is a millionth of the magnitude itself and can't exceed it, so the
    // absolute term of about 1.1e-44 decides. A divisor of 0.001 is therefore not zero and does
    // divide.
    return magnitude < std::max(0.000001f * magnitude, 8.0f * std::numeric_limits<float>::denorm_min());
}

} // namespace

// Lives in a creation routine's frame and owns its creation until the clone joins. When the
// formation resets meanwhile, the handle is no longer listed: the reset released it and the
// routine must add nothing. When the routine is stopped (the formation disabled or destroyed),
// it releases the creation itself, so nothing is made or left behind.
class PlayerFormationManager::PendingSpawn {
public:
    PendingSpawn(PlayerFormationManager& formation, engine::InstantiateHandle handle)
        : _formation(formation), _handle(std::move(handle))
    {
        // Listed before the routine first waits, so that a reset during the wait can find it.
        _formation._pendingSpawnHandles.push_back(_handle);
    }
    // After a normal completion the routine has already unlisted the handle, so nothing is
    // released here. Only a routine ended during its wait still finds it listed.
    ~PendingSpawn()
    {
        if (Unlist()) _handle.Release();
    }
    PendingSpawn(const PendingSpawn&) = delete;
    PendingSpawn& operator=(const PendingSpawn&) = delete;

    // Takes the creation out of the list; false when a reset had already taken it (and released it).
    bool Unlist()
    {
        auto& pending = _formation._pendingSpawnHandles;
        const auto found = std::find(pending.begin(), pending.end(), _handle);
        if (found == pending.end()) return false;
        pending.erase(found);
        return true;
    }

private:
    // The formation must outlive the routine's frame, since the destructor still reaches into its
    // list.
    PlayerFormationManager& _formation;
    engine::InstantiateHandle _handle;
};

// ---- lifecycle ----

void PlayerFormationManager::Awake()
{
    if (!leader) leader = &gameObject();
}

void PlayerFormationManager::OnEnable()
{
    _subscriptions.Add<&PlayerFormationManager::HandleWeaponChanged>(EventManager::OnWeaponChanged, this);
    _subscriptions.Add<&PlayerFormationManager::HandleCloneCountChangeRequested>(EventManager::OnCloneCountChangeRequested,
                                                                                this);
    _subscriptions.Add<&PlayerFormationManager::HandleFormationOperationRequested>(
        EventManager::OnFormationOperationRequested, this);
    _subscriptions.Add<&PlayerFormationManager::HandleSquadDied>(EventManager::OnSquadDied, this);
    _subscriptions.Add<&PlayerFormationManager::HandleLevelCleanupRequested>(EventManager::OnLevelCleanupRequested, this);
}

// Standing clones and the target survive a disable, but weapon changes and count requests sent
// meanwhile are missed.
void PlayerFormationManager::OnDisable() { _subscriptions.Clear(); }

void PlayerFormationManager::OnDestroy() { ResetFormation(); }

// ---- hub ----

void PlayerFormationManager::HandleWeaponChanged(WeaponConfig* config)
{
    // Stored even when there are no clones, because Join arms later ones from it. Pooled clones
    // are not touched here; they get the current weapon when they rejoin.
    _currentWeapon = config;
    for (const engine::Ref<engine::GameObject>& clone : _clones)
        if (engine::GameObject* object = clone.Get())
            if (ICloneSoldier* soldier = object->GetComponent<ICloneSoldier>()) soldier->SetWeapon(config);
}

void PlayerFormationManager::HandleCloneCountChangeRequested(int32_t delta)
{
    if (delta == 0) return;
    // Widened first, so that a target of 5 plus a delta of 2147483647 is clamped and does not
    // overflow.
    SetTarget(int64_t{_targetCount} + delta);
    Sync();
}

void PlayerFormationManager::HandleFormationOperationRequested(FormationOperation op, float value)
{
    ApplyOperation(op, value);
}

void PlayerFormationManager::HandleSquadDied() { ResetFormation(); }

void PlayerFormationManager::HandleLevelCleanupRequested() { ResetFormation(); }

// ---- operations ----

void PlayerFormationManager::ApplyOperation(FormationOperation op, float value)
{
    const int32_t previous = _targetCount;
    int64_t target = previous;
    // A value that is not a number changes nothing rather than reaching the rounding.
    if (!std::isnan(value)) {
        switch (op) {
        case FormationOperation::Add: target = previous + Nearest(value); break;
        case FormationOperation::Subtract: target = previous - Nearest(value); break;
        // Scales the whole head count, not just the clones: a target of 3 (two clones) times 2
        // becomes 6 (five clones). Halves round to even, so 5 times 0.5 is 2.5 and gives 2.
        case FormationOperation::Multiply: target = Nearest(static_cast<float>(previous) * value); break;
        case FormationOperation::Divide:
            // Dividing by zero keeps the previous target, and SetTarget then announces nothing.
            if (!ApproximatelyZero(value)) target = Nearest(static_cast<float>(previous) / value);
            break;
        }
    }
    SetTarget(target);
    Sync();
    // Sync returns before its own layout when it has to create a clone, so the clones already
    // present are placed here.
    LayoutFormation();
}

bool PlayerFormationManager::TryConsumeClone()
{
    if (_clones.empty()) return false;
    // Lowering the target along with the clone keeps the next Sync from replacing it. RemoveClone
    // leaves the target alone, so there a replacement follows.
    SetTarget(int64_t{_targetCount} - 1);
    LeaveToPool(_clones.size() - 1);
    LayoutFormation();
    return true;
}

void PlayerFormationManager::RemoveClone(engine::GameObject& clone)
{
    const auto found = std::find(_clones.begin(), _clones.end(), engine::Ref<engine::GameObject>(&clone));
    // A clone already pooled or never listed is ignored, so a second removal is harmless.
    if (found == _clones.end()) return;
    LeaveToPool(static_cast<std::size_t>(found - _clones.begin()));
    LayoutFormation();
}

int32_t PlayerFormationManager::ClampTarget(int64_t target) const
{
    // With maxClones 10 the range is 1 to 11; a negative maxClones leaves just 1. The sum is
    // 64-bit because maxClones + 1 could overflow an int32.
    const int64_t most = std::max<int64_t>(1, int64_t{maxClones} + 1);
    return static_cast<int32_t>(std::clamp<int64_t>(target, 1, std::min<int64_t>(most, std::numeric_limits<int32_t>::max())));
}

void PlayerFormationManager::SetTarget(int64_t target)
{
    const int32_t previous = _targetCount;
    _targetCount = ClampTarget(target);
    // Announces the change after clamping, not the one requested: at target 10 with maxClones 10,
    // a request for 5 more reports 1.
    if (_targetCount > previous) EventManager::TriggerClonesAdded(_targetCount - previous);
    if (_targetCount < previous) EventManager::TriggerClonesRemoved(previous - _targetCount);
}

// ---- bringing the clones to the target ----

void PlayerFormationManager::Sync()
{
    // A Sync called from within the loops below, such as by something reacting to an activation,
    // returns here instead of changing the lists under them.
    if (_isSyncing) return;
    _isSyncing = true;
    _targetCount = ClampTarget(_targetCount);
    // A clone destroyed from outside no longer counts.
    std::erase_if(_clones, [](const engine::Ref<engine::GameObject>& clone) { return !clone; });
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const auto desired = static_cast<std::size_t>(std::clamp(_targetCount - 1, 0, std::max(0, maxClones)));
    while (_clones.size() < desired) {
        if (_pool.empty()) {
            // One creation per sync; its completion syncs again for the next one.
            _isSyncing = false;
            // The flag had to be cleared before this: the routine ends with its own Sync, which
            // would otherwise stop at the guard and leave the squad short.
            _activeSpawnRoutine = StartRoutine(CloneCreationRoutine());
            return;
        }
        engine::Ref<engine::GameObject> reused = _pool.back();
        _pool.pop_back();
        // A pooled clone destroyed meanwhile is dropped, and the loop tries the next one.
        if (engine::GameObject* clone = reused.Get()) {
            clone->SetActive(true);
            Join(*clone);
        }
    }
    while (_clones.size() > desired) LeaveToPool(_clones.size() - 1);
    LayoutFormation();
    _isSyncing = false;
}

void PlayerFormationManager::Join(engine::GameObject& clone)
{
    // A pooled clone may have left dead, and without the reset it would ignore all damage.
    if (CloneHealth* health = clone.GetComponent<CloneHealth>()) health->ResetHealth();
    _clones.emplace_back(&clone);
    if (ICloneSoldier* soldier = clone.GetComponent<ICloneSoldier>()) soldier->SetWeapon(_currentWeapon);
}

void PlayerFormationManager::LeaveToPool(std::size_t index)
{
    // Copied, because the erase below destroys the list's own entry.
    engine::Ref<engine::GameObject> clone = _clones[index];
    // Erasing in place keeps the order of the others, which decides their slots in the layout.
    _clones.erase(_clones.begin() + static_cast<std::ptrdiff_t>(index));
    if (engine::GameObject* object = clone.Get()) {
        object->SetActive(false);
        _pool.push_back(clone);
    }
}

engine::Routine PlayerFormationManager::CloneCreationRoutine()
{
    if (!cloneReference.IsValid()) {
        engine::Log::Warning("PlayerFormationManager missing clone reference.");
        co_return;
    }
    engine::Transform* parent = leader ? &leader->transform() : nullptr;
    engine::InstantiateHandle handle = world().System<engine::Assets>().InstantiateAsync(cloneReference, parent);
    PendingSpawn pending(*this, handle);
    co_await engine::WaitFor(handle);
    if (!pending.Unlist()) co_return; // a reset ended this creation and released what it made
    engine::GameObject* clone = handle.Result();
    if (!handle.Succeeded() || clone == nullptr) {
        engine::Log::Error("Failed to instantiate clone: " +
                           (handle.Error().empty() ? std::string("the clone was destroyed") : handle.Error()));
        // Already unlisted above, so PendingSpawn no longer releases it and it must be done here.
        handle.Release();
        co_return;
    }
    // Kept for as long as the clone exists, pooled or not, so that ResetFormation can release it.
    _madeHandles.push_back(handle);
    // The leader is read again because it may have changed or gone during the wait.
    if (engine::GameObject* l = leader.Get()) clone->transform().SetParent(&l->transform(), false);
    Join(*clone);
    LayoutFormation();
    // Must come before Sync, which may store the next creation's routine here; resetting
    // afterwards would drop that one.
    _activeSpawnRoutine.Reset();
    // Starts the next creation, or pools the surplus if the target fell during the wait.
    Sync();
}

// ---- layout ----

void PlayerFormationManager::LayoutFormation()
{
    engine::GameObject* l = leader.Get();
    const GameManager* root = GameManager::Instance();
    const SquadPlayerSpawner* spawner = root != nullptr ? root->SquadSpawner() : nullptr;
    if (l == nullptr || spawner == nullptr || _clones.empty()) return;

    bool anyMember = false;
    float refZ = std::numeric_limits<float>::max();
    for (const engine::Ref<Player>& member : spawner->ActivePlayers()) {
        const Player* p = member.Get();
        if (p == nullptr) continue;
        anyMember = true;
        // Measured in the leader's space, where the clones' local positions also live. The
        // smallest z wins, so members at 0 and -1 give -1.
        refZ = std::min(refZ, l->transform().InverseTransformPoint(p->gameObject().transform().GetPosition()).z);
    }
    if (!anyMember) return;

    const int32_t n = CloneCount();
    const int32_t perRow = std::max(1, clonesPerRow);
    // Rounds up: 7 clones at 3 per row need (7 + 2) / 3 = 3 rows.
    const int32_t rows = (n + perRow - 1) / perRow;
    const float widthLimit = std::max(0.1f, 2.0f * maxFormationHalfWidth);
    float sx = std::max(0.05f, rowSpacingX);
    // Squeezes the columns to fit: 5 per row at spacing 1 span 4, so a limit of 3 brings the
    // spacing to 0.75. The perRow test also prevents a division by zero.
    if (perRow > 1 && sx * static_cast<float>(perRow - 1) > widthLimit) sx = widthLimit / static_cast<float>(perRow - 1);
    const float depthLimit = std::max(0.1f, maxFormationDepth);
    float sz = std::max(0.05f, rowSpacingZ);
    if (rows > 1 && sz * static_cast<float>(rows - 1) > depthLimit) sz = depthLimit / static_cast<float>(rows - 1);
    const float frac = std::clamp(rowStaggerFraction, 0.0f, 1.0f);

    for (int32_t i = 0; i < n; ++i) {
        engine::GameObject* clone = _clones[static_cast<std::size_t>(i)].Get();
        // A destroyed clone leaves its slot empty until the next Sync drops it from the list.
        if (clone == nullptr) continue;
        const int32_t row = i / perRow;
        const int32_t col = i % perRow;
        // The last row may be short and is centred on its own count: clone 6 of 7, at 3 per row,
        // stands alone in row 2.
        const int32_t inRow = std::min(perRow, n - row * perRow);
        const float rowWidth = sx * static_cast<float>(inRow - 1);
        float shift = 0.0f;
        if (staggerAlternateRows && row >= 1 && inRow >= 2 && frac > 0.0f) {
            shift = row % 2 == 1 ? sx * frac : -(sx * frac);
            // The shift may use only the free width on one side. With a limit of 3 and spacing
            // 0.75, a row of four is 2.25 wide and can move 0.375, while a full row of five can't
            // move at all.
            const float room = std::max(0.0f, (widthLimit - rowWidth) / 2.0f);
            shift = std::clamp(shift, -room, room);
        }
        engine::Transform& t = clone->transform();
        // Centres the row on the leader's x: three clones at spacing 1 stand at -1, 0 and 1 before
        // the shift.
        t.localPosition = {static_cast<float>(col) * sx - rowWidth / 2.0f + shift, 0.0f,
                           refZ - rowBackOffset - sz * static_cast<float>(row)};
        t.localRotation = engine::Quaternion::Identity();
    }
}

// ---- reset ----

void PlayerFormationManager::ResetFormation()
{
    // Set directly and not through SetTarget, so a reset raises no clones-removed event.
    _targetCount = 1;
    _isSyncing = false;
    // Every creation in flight, not only the latest: a completion after the reset finds its
    // handle gone and adds nothing; releasing it destroys what it made or stops it being made.
    std::vector<engine::InstantiateHandle> pending;
    // Swapped out before releasing, so a routine that resumes meanwhile finds its handle unlisted
    // and stops.
    pending.swap(_pendingSpawnHandles);
    for (engine::InstantiateHandle& handle : pending)
        if (handle.IsValid()) handle.Release();
    _activeSpawnRoutine.Reset();

    // By their handles, also those of clones already destroyed with the scene: each is released once.
    std::vector<engine::InstantiateHandle> made;
    made.swap(_madeHandles);
    for (engine::InstantiateHandle& handle : made)
        if (handle.IsValid()) handle.Release();
    // Anything left was not made by the loader.
    std::vector<engine::Ref<engine::GameObject>> released;
    released.swap(_clones);
    released.insert(released.end(), _pool.begin(), _pool.end());
    _pool.clear();
    // Clones whose destruction has already begun, for instance through the handles released above,
    // are skipped so that none is destroyed twice.
    for (const engine::Ref<engine::GameObject>& clone : released)
        if (engine::GameObject* object = clone.Get(); object != nullptr && !object->IsBeingDestroyed()) world().Destroy(*object);
}

} // namespace game
