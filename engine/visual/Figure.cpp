/*
 * Turns what an Animator reports into a motion each frame and keeps the short memory that a pose
 * needs: the latest shot, the start of the current parameter action and the blend between actions.
 * LateUpdate advances the clock, asks the reader for the new motion and restarts the blend when
 * the action changes; ComputePose then derives the parts from that stored state without changing
 * it. The reader looks up parameter indices once per controller and rereads values only when the
 * animator's version moves.
 */
#include "engine/visual/Figure.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <cmath>

namespace engine {

namespace {

constexpr float ShotShowSeconds = 0.5f;   // long enough for any recoil; then forgotten

int NextPhaseSeed()
{
    static int counter = 0;
    return counter++;
}

} // namespace

// ---- reader ----

void FigureAnimatorReader::Resolve(const Animator& animator)
{
    const std::shared_ptr<const RuntimeAnimatorController>& controller = animator.runtimeAnimatorController();
    _controller = controller;
    _knownStateCount = 0; // names hash apart only within one controller
    _nextKnownState = 0;
    auto find = [&](std::string_view name) {
        Parameter p;
        p.hash = Animator::StringToHash(name);
        if (controller) {
            const AnimatorController& machine = controller->StateMachine();
            p.index = machine.FindParameter(p.hash);
            // A name the controller lacks keeps type -1, which is what stops later reads from
            // using index -1.
            if (p.index >= 0) p.type = static_cast<int>(machine.Parameters()[static_cast<std::size_t>(p.index)].type);
        }
        return p;
    };
    _die = find("Die");
    _victory = find("Victory");
    _attack = find("Attack");
    _run = find("Run");
    _fire = find("Fire");
    _strafe = find("Strafe");
}

// Missing parameters and numeric ones fall to the default and count as off.
bool FigureAnimatorReader::IsOn(const Animator& animator, const Parameter& p) const
{
    switch (p.type) {
    case static_cast<int>(AnimatorParameterType::Trigger):
    case static_cast<int>(AnimatorParameterType::Bool): return animator.BoolValueAt(p.index);
    default: return false;
    }
}

FigureMotion FigureAnimatorReader::Update(const Animator* animator, float deltaSeconds)
{
    // Negative means no shot to show; the timer returns to -1 once it has run out.
    if (_fireTime >= 0) {
        _fireTime += deltaSeconds;
        if (_fireTime > ShotShowSeconds) _fireTime = -1;
    }
    // Advanced before Read, which may set it to 0, so a new action starts at exactly 0 in the
    // frame it is noticed.
    _parameterActionTime += deltaSeconds;
    if (animator == nullptr || !animator->HasController() || animator->LayerCount() == 0) {
        FigureMotion idle;
        idle.fireTime = _fireTime;
        idle.actionTime = _parameterActionTime;
        return idle;
    }
    // Unchanged values would read as they did: no new shot, no new action.
    if (animator->Version() != _versionRead) Read(*animator);
    _parameters.fireTime = _fireTime;
    _parameters.actionTime = _parameterActionTime;
    _state.normalizedTime = animator->GetCurrentNormalizedTime(0);
    if (_clip) {
        _state.clipName = _clip->name;
        _state.length = _clip->length;
        _state.loop = _clip->loop;
    }
    return MotionFromState(_state, _kind, _parameters);
}

void FigureAnimatorReader::Read(const Animator& animator)
{
    _versionRead = animator.Version();
    const std::shared_ptr<const RuntimeAnimatorController>& controller = animator.runtimeAnimatorController();
    // Neither pointer ordering before the other means both share one owner. This works on the weak
    // pointer without locking it, even after the old controller has died.
    if (_controller.owner_before(controller) || controller.owner_before(_controller)) Resolve(animator);

    FigureParameters& params = _parameters;
    params = {};
    params.die = IsOn(animator, _die);
    params.victory = IsOn(animator, _victory);
    params.attack = IsOn(animator, _attack);
    params.run = IsOn(animator, _run);
    if (_strafe.type == static_cast<int>(AnimatorParameterType::Float)) params.strafe = animator.FloatValueAt(_strafe.index);

    const bool fireOn = IsOn(animator, _fire);
    if (fireOn && !_fireWasOn) _fireTime = 0;   // each time the trigger goes on is one shot
    _fireWasOn = fireOn;

    // Several parameters may be on at once; the first in this order wins, so a dying figure that
    // still has Run set dies.
    const FigureAction parameterAction = params.die       ? FigureAction::Die
                                         : params.victory ? FigureAction::Victory
                                         : params.attack  ? FigureAction::Attack
                                         : params.run     ? FigureAction::Run
                                                          : FigureAction::Idle;
    if (parameterAction != _parameterAction) {
        _parameterAction = parameterAction;
        _parameterActionTime = 0;
    }
    _state = animator.GetCurrentAnimatorStateInfo(0);
    _clip = animator.GetCurrentClip(0);
    _kind = KindOf(_state);
}

// Looks the state up by name hash and classifies its name only on a miss. With 8 entries taken,
// the ninth state replaces entry 0 and the tenth entry 1. The reference points into the table, so
// the caller copies it before a later miss can overwrite it.
const FigureStateKind& FigureAnimatorReader::KindOf(const AnimatorStateInfo& state)
{
    for (std::size_t i = 0; i < _knownStateCount; ++i)
        if (_knownStates[i].hash == state.nameHash) return _knownStates[i].kind;
    std::size_t slot = _knownStateCount;
    if (slot < KnownStateCount) {
        ++_knownStateCount;
    } else {
        slot = _nextKnownState;
        _nextKnownState = (_nextKnownState + 1) % KnownStateCount;
    }
    _knownStates[slot] = {state.nameHash, KindOfState(state.name)};
    return _knownStates[slot].kind;
}

// ---- figure ----

void Figure::Awake()
{
    // Spread the figures' breathing and strides with the golden ratio: deterministic and even.
    _clock = std::fmod(static_cast<float>(NextPhaseSeed()) * 0.618034f, 1.0f) * 3.2f;
    if (!_animator) SetAnimator(nullptr);
}

void Figure::OnEnable()
{
    Renderer::OnEnable();
    if (!_animator) SetAnimator(nullptr);
}

void Figure::SetAnimator(Animator* animator)
{
    if (animator == nullptr) {
        animator = gameObject().GetComponent<Animator>();
        if (animator == nullptr) animator = gameObject().GetComponentInChildren<Animator>(true);
    }
    _animator = Ref<Animator>(animator);
}

Animator* Figure::GetAnimator() const { return _animator.Get(); }

void Figure::LateUpdate()
{
    const float dt = world().time().deltaTime;
    _clock += dt;
    const FigureMotion next = _reader.Update(_animator.Get(), dt);
    if (next.action != _motion.action) {
        // Must run before _motion is replaced, since it poses the old action. If a blend is still
        // under way it captures the mixed pose, so an interrupted change does not jump.
        ComputePose(_blendFrom);   // where the figure stands now is where the blend starts
        _blendElapsed = 0;
    } else {
        _blendElapsed += dt;
    }
    _motion = next;
}

void Figure::ComputePose(FigurePose& out) const
{
    const FigurePose target = PoseFigure(style, _motion, _clock);
    if (_blendElapsed >= BlendSeconds) {
        out = target;
        return;
    }
    // Below 1 here because of the return above. The result is built whole before it is assigned,
    // so out may be _blendFrom itself.
    const float t = _blendElapsed / BlendSeconds;
    out = BlendPoses(_blendFrom, target, t * t * (3 - 2 * t));
}

} // namespace engine
