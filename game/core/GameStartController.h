#pragma once
// Plays the gameplay scene's intro: after a fixed run it tells the intro's animation that the run
// is over ("IntroRunDone"), and when the fight begins it tells it that the intro is done
// ("IntroDone"). The two triggers are independent: a fight that starts early sets "IntroDone"
// first, and "IntroRunDone" still follows when the run time is over. Runs once per scene.

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"

namespace game {

class GameStartController : public engine::Component {
public:
    float runDuration = 1.5f;              // seconds of game time before "IntroRunDone"
    float idleDuration = 1.0f;             // seconds; kept for the scene data, read by nothing
    engine::Ref<engine::Animator> animator; // the intro's animation; unset: the intro does nothing

    static const int IntroRunDoneHash; // trigger "IntroRunDone"
    static const int IntroDoneHash;    // trigger "IntroDone"

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    engine::Routine PlayIntro();
    void HandleFightStarted();
    engine::Subscriptions _subscriptions;
};

} // namespace game
