/*
 * Finds a character by scanning the catalogue front to back; the const form can borrow the mutable
 * one because the scan itself changes nothing.
 */
#include "game/core/ContentDatabase.h"

#include <algorithm>

namespace game {

PlayerData* ContentDatabase::FindCharacter(std::string_view id)
{
    auto& list = _characters->characters;
    const auto it = std::find_if(list.begin(), list.end(), [id](const PlayerData& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

const PlayerData* ContentDatabase::FindCharacter(std::string_view id) const
{
    return const_cast<ContentDatabase*>(this)->FindCharacter(id);
}

} // namespace game
