#pragma once
// Sound clips as the game sees them: a name, a length and an id that only the mixer reads.
// The app registers the clips it decoded; tests register fakes. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct AudioClip {
    std::string name;          // the key it is registered under
    float length = 0;          // seconds of playback
    std::uint32_t mixerId = 0; // opaque to everything but the mixer
};

// Clips are shared and immutable; a pointer stays valid after the library forgets the clip.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The process-wide clips by name.
class AudioClipLibrary {
public:
    // Registers (or replaces) a clip and returns it. An empty name is refused (error, nullptr).
    static AudioClipPtr Register(std::string name, float lengthSeconds, std::uint32_t mixerId = 0);
    static AudioClipPtr Find(std::string_view name); // nullptr when unknown
    // Find for a clip that `user` needs: an unknown name is said once (a warning naming `user` and the
    // clip) and then stays quiet, however often it is asked for again, until Clear.
    static AudioClipPtr FindOrWarnOnce(std::string_view name, std::string_view user);
    static bool Unregister(std::string_view name);
    static void Clear();
    static std::size_t Count();
};

} // namespace engine
