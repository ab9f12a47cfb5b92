#pragma once
// Templates (prefabs): builder functions registered once per process under asset keys, from
// which the World makes copies. The game fills the library at start-up; tests clear it.

#include "engine/assets/AssetKey.h"
#include "engine/core/World.h"

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

namespace detail {
struct TemplateEntry {
    AssetKey key;
    std::string name;
    ObjectBuilder build;
};
} // namespace detail

// A loaded template: a cheap copyable value. It stays usable for as long as any copy is kept,
// even after its load handle is released or the key is registered again.
class Template {
public:
    Template() = default;

    bool IsValid() const { return _entry != nullptr; }         // false for the empty template
    explicit operator bool() const { return IsValid(); }
    const AssetKey& Key() const;                                // the key it was registered under
    const std::string& Name() const;                            // the name of instances' root objects
    const ObjectBuilder& Builder() const;                       // builds the contents under an instance's root
    bool operator==(const Template& o) const { return _entry == o._entry; } // the same registration

private:
    friend class TemplateLibrary;
    explicit Template(std::shared_ptr<const detail::TemplateEntry> e) : _entry(std::move(e)) {}
    std::shared_ptr<const detail::TemplateEntry> _entry;
};

// The process-wide set of templates by key. Main thread only.
class TemplateLibrary {
public:
    // Registers (or replaces) the template under `key`; `name` defaults to the key's text.
    // An empty key is refused with an error.
    static void Register(const AssetKey& key, ObjectBuilder build, std::string name = {});
    // Removes a template; false when none was registered under the key.
    static bool Unregister(const AssetKey& key);
    // Removes every template (tests start from an empty library).
    static void Clear();

    // The template under `key`, or the empty template.
    static Template Find(const AssetKey& key);
    static bool Contains(const AssetKey& key);
    static std::size_t Count();
};

} // namespace engine
