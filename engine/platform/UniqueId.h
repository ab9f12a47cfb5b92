#pragma once
// Random identifiers for installs, sessions and reports.

#include <string>

namespace engine {

// 128 fresh random bits from the system's entropy source as 32 lowercase hex digits, no separators.
// Independent of the seeded game source, so seeding a replay never repeats an id. Any thread.
std::string NewUniqueId();

} // namespace engine
