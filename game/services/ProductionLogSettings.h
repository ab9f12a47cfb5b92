#pragma once
// Raises the engine's minimum log level to warnings, once per process, before any other component
// runs. Every copy keeps its object across scene loads, so it belongs where the game boots once.

#include "engine/core/Component.h"

namespace game {

class ProductionLogSettings : public engine::Component {
public:
    int ExecutionOrder() const override { return -10000; }

protected:
    void Awake() override;

private:
    static inline bool _configured = false; // main thread; the level has been set in this process
};

} // namespace game
