/*
 * Keeps an image's fill amount within 0..1.
 */
#include "engine/ui/Graphic.h"

namespace engine {

// NaN fails the first comparison and becomes 0.
void Image::SetFillAmount(float amount) { _fillAmount = amount > 0 ? (amount < 1 ? amount : 1.0f) : 0.0f; }

} // namespace engine
