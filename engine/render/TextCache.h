#pragma once
// Text rendered by SDL2_ttf into textures, one per distinct string and size, kept while used.
//
// Fonts are opened per pixel size and weight; each string becomes a one-channel coverage
// texture that the UI shader tints, so colour does not split the cache. The least recently
// used textures go once the cache holds more than its byte budget.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/GlObjects.h"
#include "engine/render/LruCache.h"

namespace engine {

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct FontFiles {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

struct TextTexture {
    GLuint texture = 0;   // R8 coverage, owned by the cache
    int width = 0;        // pixels
    int height = 0;       // pixels (lines times the font's line height)
};

class TextCache {
public:
    static constexpr std::size_t DefaultBudgetBytes = 24u << 20;

    // Needs a current context; must not outlive it.
    explicit TextCache(FontFiles files = {}, std::size_t budgetBytes = DefaultBudgetBytes);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The texture of `text` at `pixelSize`; wrapped at `wrapWidth` pixels when above 0, lines aligned by `align`.
    // Null for empty text or a font that cannot be opened (logged once). Valid until the next Trim.
    const TextTexture* Get(std::string_view text, int pixelSize, bool bold, int wrapWidth = 0,
                           TextAlign align = TextAlign::Left);

    void Trim();                                  // drops least recently used textures beyond the budget
    std::size_t TextureCount() const;
    std::size_t TextureBytes() const;             // pixels held by all textures, one byte each
    std::size_t BudgetBytes() const { return _budgetBytes; }

private:
    struct Key {
        std::string text;
        int pixelSize;
        int wrapWidth;
        bool bold;
        TextAlign align;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        gl::Texture texture;
        TextTexture view;
    };
    struct FontHandle;

    FontHandle* Font(int pixelSize, bool bold);

    FontFiles _files;
    std::size_t _budgetBytes;
    bool _ttfStarted = false;
    bool _reportedMissing[2] = {false, false};
    LruCache<Key, Entry, KeyHash> _textures;
    LruCache<int, std::unique_ptr<FontHandle>> _fonts;
};

} // namespace engine
