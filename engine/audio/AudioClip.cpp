/*
 * Holds two process-wide tables: the clips by name, and the names already reported as missing.
 * Register, Find and Unregister work on the first, while FindOrWarnOnce adds to the second when a
 * lookup misses. Only Clear empties the second, so a name that was reported, registered and
 * removed again stays quiet.
 */
#include "engine/audio/AudioClip.h"

#include "engine/platform/Log.h"

#include <map>
#include <set>

namespace engine {
namespace {

// The transparent comparison lets Find look up a string_view without building a string.
std::map<std::string, AudioClipPtr, std::less<>>& Clips()
{
    static std::map<std::string, AudioClipPtr, std::less<>> clips;
    return clips;
}

std::set<std::string, std::less<>>& WarnedMissing()
{
    static std::set<std::string, std::less<>> names;
    return names;
}

} // namespace

AudioClipPtr AudioClipLibrary::Register(std::string name, float lengthSeconds, std::uint32_t mixerId)
{
    if (name.empty()) {
        Log::Error("AudioClipLibrary: cannot register a clip without a name");
        return nullptr;
    }
    // The name is copied here because the next line moves it into the map's key.
    auto clip = std::make_shared<const AudioClip>(AudioClip{name, lengthSeconds, mixerId});
    Clips()[std::move(name)] = clip;
    return clip;
}

AudioClipPtr AudioClipLibrary::Find(std::string_view name)
{
    auto it = Clips().find(name);
    return it == Clips().end() ? nullptr : it->second;
}

AudioClipPtr AudioClipLibrary::FindOrWarnOnce(std::string_view name, std::string_view user)
{
    if (AudioClipPtr clip = Find(name)) return clip;
    // The insertion succeeds only for a new name. The user is no part of the key, so a second user
    // missing the same clip logs nothing.
    if (WarnedMissing().emplace(name).second)
        Log::Warning(std::string(user) + ": no sound clip \"" + std::string(name) + "\"; it stays silent");
    return nullptr;
}

bool AudioClipLibrary::Unregister(std::string_view name)
{
    auto it = Clips().find(name);
    if (it == Clips().end()) return false;
    Clips().erase(it);
    return true;
}

void AudioClipLibrary::Clear()
{
    Clips().clear();
    WarnedMissing().clear();
}

std::size_t AudioClipLibrary::Count() { return Clips().size(); }

} // namespace engine
