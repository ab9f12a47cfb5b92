#pragma once
// A character figure made of primitives (soldier, clone or undead), posed each frame from the
// Animator on its object or below it: breathing at idle, a run cycle, the recoil of each shot, a
// lean into the squad's strafe, the death fall, the victory hops and the enemy's swing. Changes of
// action blend over a fifth of a second. "_Flicker" brightens every part.
//
// What the animator says is read by state name (see ActionOfState) and, for controllers without
// such states, by the parameters "Die", "Victory", "Attack", "Run" (trigger or bool), "Fire"
// (trigger: a shot each time it goes on) and "Strafe" (float). Figures run on game time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Ref.h"
#include "engine/visual/FigurePose.h"
#include "engine/visual/Renderer.h"

namespace engine {

class Animator;
class RuntimeAnimatorController;

// Turns an Animator's state and parameters into a FigureMotion, frame by frame (it remembers when
// a parameter went on and when the latest shot was). Headless; the Figure owns one.
// Parameters and the state's kind are read again only when the animator's Version() moved; in
// between only the state's time is read.
class FigureAnimatorReader {
public:
    // Reads `animator` (nullptr: idle) after `deltaSeconds` of game time.
    FigureMotion Update(const Animator* animator, float deltaSeconds);

private:
    struct Parameter {
        int hash = 0;
        int index = -1;  // into the controller's parameters
        int type = -1;   // AnimatorParameterType, -1 when the controller lacks it
    };
    void Read(const Animator& animator);
    void Resolve(const Animator& animator);
    bool IsOn(const Animator& animator, const Parameter& p) const;

    // Weak, so the controller's address cannot be taken by another while the indices are kept.
    std::weak_ptr<const RuntimeAnimatorController> _controller;
    Parameter _die, _victory, _attack, _run, _fire, _strafe;
    std::uint64_t _versionRead = 0; // versions are unique across animators: another animator reads anew
    FigureParameters _parameters;   // as of that read, but for the times
    AnimatorStateInfo _state;       // layer 0's state then; its clip's figures and time are read each frame
    const AnimationClip* _clip = nullptr;
    FigureStateKind _kind;          // of that state
    bool _fireWasOn = false;
    float _fireTime = -1;
    FigureAction _parameterAction = FigureAction::Idle;
    float _parameterActionTime = 0;
    // The kinds of the states met so far, by name hash, until the controller changes: a figure
    // that goes back and forth between a few states (a volley's fire and idle) reads each name once.
    struct KnownState {
        int hash = 0;
        FigureStateKind kind;
    };
    static constexpr std::size_t KnownStateCount = 8;
    const FigureStateKind& KindOf(const AnimatorStateInfo& state);
    std::array<KnownState, KnownStateCount> _knownStates{};
    std::size_t _knownStateCount = 0;
    std::size_t _nextKnownState = 0; // the entry a new state replaces once all are taken
};

class Figure : public Renderer {
public:
    Figure() : Renderer(RendererKind::Figure) {}
    explicit Figure(FigureStyle look) : Renderer(RendererKind::Figure), style(look) {}

    FigureStyle style;

    // The animator that poses the figure; nullptr looks it up again on the object, then below it.
    void SetAnimator(Animator* animator);
    Animator* GetAnimator() const;
    const FigureMotion& Motion() const { return _motion; }   // as of the latest frame

    // This frame's parts in the object's local space (the style's height at scale 1).
    void ComputePose(FigurePose& out) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    static constexpr float BlendSeconds = 0.2f;

    Ref<Animator> _animator;
    FigureAnimatorReader _reader;
    FigureMotion _motion;
    float _clock = 0;               // game seconds, offset per figure so crowds do not move in step
    FigurePose _blendFrom{};
    float _blendElapsed = BlendSeconds;
};

} // namespace engine
