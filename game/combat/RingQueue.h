#pragma once
// The pools' idle queues are the engine's ring queue.

#include "engine/core/RingQueue.h"

namespace game {

using engine::RingQueue;

} // namespace game
