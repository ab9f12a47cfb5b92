#pragma once
// A text that floats over its object in the scene (a gate's value, a pickup's hit points),
// drawn on top of the 3D scene at the projected position of the object plus `offset`.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SlotList.h"

#include <cstddef>
#include <string>

namespace engine {

class WorldLabel : public Component {
public:
    std::string text;
    float fontSize = 64.0f;                  // UI canvas units (a 1080 x 1920 reference screen)
    float worldHeight = 0.0f;                // above 0: the text is this many world units tall and shrinks with distance
    Color color = Color::White();
    bool bold = true;
    bool shadow = true;                      // a soft dark copy behind the text keeps it readable on any ground
    Color background = Color::Clear();       // a rounded plate behind the text; alpha 0 draws none
    Vector3 offset{0, 1.2f, 0};              // world units from the object's position

    Vector3 AnchorPosition() const;          // the world point the label is centred on

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class VisualSystem;
    std::size_t _visualSlot = NoSlot;
};

} // namespace engine
