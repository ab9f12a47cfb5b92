/*
 * Draws four 32-bit words from the random device and spells each as eight hex digits, highest four
 * bits first.
 */
#include "engine/platform/UniqueId.h"

#include <cstdint>
#include <random>

namespace engine {

std::string NewUniqueId()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string id;
    id.reserve(32);
    for (int word = 0; word < 4; ++word) {
        const uint32_t bits = device();
        for (int shift = 28; shift >= 0; shift -= 4) id.push_back(digits[(bits >> shift) & 0xF]);
    }
    return id;
}

} // namespace engine
