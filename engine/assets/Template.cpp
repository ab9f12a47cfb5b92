/*
 * Keeps the process-wide map from asset key to a shared entry, and answers a Template's questions
 * from the entry it holds. Register stores a new entry, Find wraps the stored pointer in a
 * Template, and the accessors read through that pointer without going back to the map. Erasing or
 * replacing a key therefore leaves every Template already handed out as it was.
 */
#include "engine/assets/Template.h"

#include "engine/platform/Log.h"

#include <unordered_map>

namespace engine {
namespace {

using Entries = std::unordered_map<AssetKey, std::shared_ptr<const detail::TemplateEntry>, AssetKeyHash>;

// Built at the first call, so a registration made during static initialisation finds a constructed
// map.
Entries& Library()
{
    static Entries library;
    return library;
}

} // namespace

const AssetKey& Template::Key() const
{
    // The accessors return references, so the empty template needs an object that outlives the
    // call.
    static const AssetKey none;
    return _entry ? _entry->key : none;
}

const std::string& Template::Name() const
{
    static const std::string none;
    return _entry ? _entry->name : none;
}

const ObjectBuilder& Template::Builder() const
{
    static const ObjectBuilder none;
    return _entry ? _entry->build : none;
}

void TemplateLibrary::Register(const AssetKey& key, ObjectBuilder build, std::string name)
{
    if (!key.IsValid()) {
        Log::Error("TemplateLibrary: cannot register a template under an empty key");
        return;
    }
    auto entry = std::make_shared<detail::TemplateEntry>();
    entry->key = key;
    entry->name = name.empty() ? key.key : std::move(name);
    entry->build = std::move(build);
    // Loaded copies keep the entry they were given; only later loads see the replacement.
    Library()[key] = std::move(entry);
}

bool TemplateLibrary::Unregister(const AssetKey& key) { return Library().erase(key) != 0; }

void TemplateLibrary::Clear() { Library().clear(); }

Template TemplateLibrary::Find(const AssetKey& key)
{
    auto it = Library().find(key);
    return it == Library().end() ? Template() : Template(it->second);
}

bool TemplateLibrary::Contains(const AssetKey& key) { return Library().count(key) != 0; }

std::size_t TemplateLibrary::Count() { return Library().size(); }

} // namespace engine
