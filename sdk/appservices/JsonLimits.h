#pragma once
// Bounds for JSON that comes from outside (remote values, the cache of them): checked on the raw
// text before any parser sees it, so a huge or deeply nested text costs nothing.

#include <cstddef>
#include <string>
#include <string_view>

namespace sdk::appservices {

constexpr std::size_t MaxOutsideJsonBytes = std::size_t{1} << 20; // 1 MiB
constexpr int MaxOutsideJsonDepth = 64;

// True when `text` is at most `maxBytes` long and no array or object in it is nested deeper than
// `maxDepth` (brackets inside strings do not count). Otherwise false, with the reason in `why`.
bool JsonWithinLimits(std::string_view text, std::string* why = nullptr, std::size_t maxBytes = MaxOutsideJsonBytes,
                      int maxDepth = MaxOutsideJsonDepth);

} // namespace sdk::appservices
