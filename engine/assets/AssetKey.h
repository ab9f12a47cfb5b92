#pragma once
// A reference to a template that is loaded on demand: a key text that may be empty or unknown.

#include <string>
#include <utility>

namespace engine {

struct AssetKey {
    std::string key; // the registry key; empty means "no reference"

    AssetKey() = default;
    explicit AssetKey(std::string k) : key(std::move(k)) {}

    // True when the key is non-empty. Whether it resolves is only known when it is loaded.
    bool IsValid() const { return !key.empty(); }
    bool operator==(const AssetKey&) const = default;
};

struct AssetKeyHash {
    std::size_t operator()(const AssetKey& k) const { return std::hash<std::string>{}(k.key); }
};

} // namespace engine
