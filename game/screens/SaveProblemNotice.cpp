/*
 * Polls the default Prefs for a save problem on each Update and switches the label only when its
 * state differs.
 */
#include "game/screens/SaveProblemNotice.h"

#include "engine/platform/Prefs.h"

namespace game {

void SaveProblemNotice::Update()
{
    engine::GameObject* label = notice.Get();
    if (label == nullptr) return;
    const bool failing = engine::Prefs::Default().HasSaveProblem();
    if (label->ActiveSelf() != failing) label->SetActive(failing);
}

} // namespace game
