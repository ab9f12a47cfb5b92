#include "engine/core/Ref.h"

namespace engine {
namespace detail {
namespace {
std::vector<std::uint32_t> g_free;
}

Handle HandleTable::Acquire()
{
    auto& gens = _generations;
    if (!g_free.empty()) {
        const std::uint32_t index = g_free.back();
        g_free.pop_back();
        // Odd generations are live, even ones are free: a stale Ref never matches a reused slot.
        gens[index] += 1;
        return {index, gens[index]};
    }
    gens.push_back(1);
    return {static_cast<std::uint32_t>(gens.size() - 1), 1};
}

void HandleTable::Release(Handle h)
{
    auto& gens = _generations;
    if (!IsAlive(h)) return;
    gens[h.index] += 1;
    // Skip 0 when a slot's counter wraps after four billion reuses.
    if (gens[h.index] == 0) gens[h.index] = 2;
    g_free.push_back(h.index);
}

} // namespace detail

Object::Object() : _handle(detail::HandleTable::Acquire()) {}
Object::~Object() { detail::HandleTable::Release(_handle); }

} // namespace engine
