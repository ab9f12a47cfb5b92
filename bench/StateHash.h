#pragma once
// A running hash of a bench's end state, so two runs (before and after a change) can be compared
// by two counters.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace bench {

inline constexpr std::uint64_t HashStart = 0xcbf29ce484222325ull;

// FNV-1a over the value's eight bytes.
inline std::uint64_t Fold(std::uint64_t hash, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (i * 8)) & 0xff;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline std::uint64_t FloatBits(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The low and high halves as two counters: a counter is a double and would round a 64-bit hash.
inline void ReportHash(benchmark::State& state, std::uint64_t hash)
{
    state.counters["hashLo"] = static_cast<double>(hash & 0xffffffffu);
    state.counters["hashHi"] = static_cast<double>(hash >> 32);
}

} // namespace bench
