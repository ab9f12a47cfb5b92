#pragma once
// Owns every authored record. Records never move once added, so the pointers that records hold
// to one another (and that readers keep) stay valid for the database's life, also across a move.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/Records.h"

namespace game {

// Records of one kind, in the order added, each under a unique non-empty id.
template <class T>
class RecordTable {
public:
    T* Add(std::string id, T record = {});            // the stored record; nullptr when the id is empty or taken
    T* Find(std::string_view id);                     // nullptr when unknown
    const T* Find(std::string_view id) const;
    T* At(int index);                                 // by position; nullptr when out of range
    const T* At(int index) const;
    int Count() const { return static_cast<int>(_records.size()); }
    std::string_view IdAt(int index) const;           // empty when out of range
    std::string_view IdOf(const T* record) const;     // empty when the record is not in this table

private:
    std::vector<std::pair<std::string, std::unique_ptr<T>>> _records;
    std::map<std::string, T*, std::less<>> _byId;
};

class ContentDatabase {
public:
    ContentDatabase() = default;
    ContentDatabase(const ContentDatabase&) = delete; // a copy's records would point into the original
    ContentDatabase& operator=(const ContentDatabase&) = delete;
    ContentDatabase(ContentDatabase&&) noexcept = default;
    ContentDatabase& operator=(ContentDatabase&&) noexcept = default;

    RecordTable<ProjectileConfig>& Projectiles() { return _projectiles; }
    const RecordTable<ProjectileConfig>& Projectiles() const { return _projectiles; }
    RecordTable<WeaponConfig>& Weapons() { return _weapons; }
    const RecordTable<WeaponConfig>& Weapons() const { return _weapons; }
    RecordTable<SquadLayoutConfig>& SquadLayouts() { return _squadLayouts; }
    const RecordTable<SquadLayoutConfig>& SquadLayouts() const { return _squadLayouts; }
    RecordTable<StageConfig>& Stages() { return _stages; } // in authored order
    const RecordTable<StageConfig>& Stages() const { return _stages; }
    RecordTable<LevelConfig>& Levels() { return _levels; } // position = 0-based level index
    const RecordTable<LevelConfig>& Levels() const { return _levels; }

    PlayerConfigs& Characters() { return *_characters; } // the one catalogue of the game
    const PlayerConfigs& Characters() const { return *_characters; }
    PlayerData* FindCharacter(std::string_view id);      // first catalogue entry with this id, or nullptr
    const PlayerData* FindCharacter(std::string_view id) const;

private:
    RecordTable<ProjectileConfig> _projectiles;
    RecordTable<WeaponConfig> _weapons;
    RecordTable<SquadLayoutConfig> _squadLayouts;
    RecordTable<StageConfig> _stages;
    RecordTable<LevelConfig> _levels;
    std::unique_ptr<PlayerConfigs> _characters = std::make_unique<PlayerConfigs>();
};

template <class T>
T* RecordTable<T>::Add(std::string id, T record)
{
    if (id.empty() || _byId.contains(id)) return nullptr;
    auto owned = std::make_unique<T>(std::move(record));
    T* stored = owned.get();
    _byId.emplace(id, stored);
    _records.emplace_back(std::move(id), std::move(owned));
    return stored;
}

template <class T>
T* RecordTable<T>::Find(std::string_view id)
{
    const auto it = _byId.find(id);
    return it == _byId.end() ? nullptr : it->second;
}

template <class T>
const T* RecordTable<T>::Find(std::string_view id) const
{
    return const_cast<RecordTable*>(this)->Find(id);
}

template <class T>
T* RecordTable<T>::At(int index)
{
    if (index < 0 || index >= Count()) return nullptr;
    return _records[static_cast<std::size_t>(index)].second.get();
}

template <class T>
const T* RecordTable<T>::At(int index) const
{
    return const_cast<RecordTable*>(this)->At(index);
}

template <class T>
std::string_view RecordTable<T>::IdAt(int index) const
{
    if (index < 0 || index >= Count()) return {};
    return _records[static_cast<std::size_t>(index)].first;
}

template <class T>
std::string_view RecordTable<T>::IdOf(const T* record) const
{
    for (const auto& [id, owned] : _records) {
        if (owned.get() == record && record != nullptr) return id;
    }
    return {};
}

} // namespace game
