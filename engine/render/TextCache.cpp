/*
 * Turns strings into one-byte-per-pixel coverage textures and keeps them for reuse. Get reduces a
 * request to a key and returns the stored texture on a hit; on a miss it takes a font from a
 * second cache, renders with SDL_ttf, keeps the alpha bytes and uploads them. Fonts are trimmed as
 * they are opened, textures only by Trim, so the owner must call that at a point where no pointer
 * from Get is still in use.
 */
#include "engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "engine/platform/Log.h"

namespace engine {

namespace {

// Each font is inserted at cost 1, so this number serves as both limits in the font cache's Trim.
constexpr std::size_t MaxFonts = 24;
constexpr std::size_t MaxTextures = 4096;

} // namespace

// Sole owner of an open font; a copy would close the same TTF_Font twice.
struct TextCache::FontHandle {
    TTF_Font* font = nullptr;
    explicit FontHandle(TTF_Font* f) : font(f) {}
    ~FontHandle() { TTF_CloseFont(font); }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;
};

std::size_t TextCache::KeyHash::operator()(const Key& k) const
{
    std::size_t h = std::hash<std::string>{}(k.text);
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(k.pixelSize));
    mix(static_cast<std::size_t>(k.wrapWidth));
    // Bold adds 0 or 2 and the alignment 0, 4 or 8, so each pair gives its own value: bold and
    // centred is 6.
    mix(static_cast<std::size_t>(k.bold) * 2 + static_cast<std::size_t>(k.align) * 4);
    return h;
}

TextCache::TextCache(FontFiles files, std::size_t budgetBytes) : _files(std::move(files)), _budgetBytes(budgetBytes)
{
    if (TTF_Init() != 0) Log::Error(std::string("TextCache: SDL_ttf could not start: ") + TTF_GetError());
    else _ttfStarted = true;
}

TextCache::~TextCache()
{
    // Members are destroyed after this body, which would close the fonts after TTF_Quit, so both
    // caches are emptied first.
    _textures.Clear();
    _fonts.Clear();
    if (_ttfStarted) TTF_Quit();
}

TextCache::FontHandle* TextCache::Font(int pixelSize, bool bold)
{
    // Size and weight share one integer: 18 regular is 36, 18 bold is 37.
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    if (auto* found = _fonts.Find(key)) return found->get();
    const std::string& path = bold ? _files.bold : _files.regular;
    TTF_Font* font = _ttfStarted ? TTF_OpenFont(path.c_str(), pixelSize) : nullptr;
    if (font == nullptr) {
        // One report per weight, whatever the size. A failed open stores nothing, so a later call
        // tries the file again.
        if (!_reportedMissing[bold ? 1 : 0]) {
            _reportedMissing[bold ? 1 : 0] = true;
            Log::Error("TextCache: font " + path + " could not be opened: " + TTF_GetError());
        }
        return nullptr;
    }
    auto handle = std::make_unique<FontHandle>(font);
    FontHandle* raw = handle.get();
    _fonts.Insert(key, std::move(handle), 1);
    _fonts.Trim(MaxFonts, MaxFonts);
    return raw;
}

const TextTexture* TextCache::Get(std::string_view text, int pixelSize, bool bold, int wrapWidth, TextAlign align)
{
    if (text.empty()) return nullptr;
    // Normalised before the key is built, so requests that would render alike share one entry:
    // widths -5 and 0 both mean a single line.
    pixelSize = std::clamp(pixelSize, 1, 1024);
    wrapWidth = std::max(wrapWidth, 0);
    if (wrapWidth == 0) align = TextAlign::Left;   // one line: alignment is placement, done by the caller
    Key key{std::string(text), pixelSize, wrapWidth, bold, align};
    if (Entry* found = _textures.Find(key)) return &found->view;

    FontHandle* font = Font(pixelSize, bold);
    if (font == nullptr) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = nullptr;
    if (wrapWidth > 0) {
        // The alignment is state of the shared font, so it is set before each wrapped rendering
        // rather than once at opening.
        TTF_SetFontWrappedAlign(font->font, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                            : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                        : TTF_WRAPPED_ALIGN_LEFT);
        rendered = TTF_RenderUTF8_Blended_Wrapped(font->font, key.text.c_str(), white, static_cast<Uint32>(wrapWidth));
    } else {
        rendered = TTF_RenderUTF8_Blended(font->font, key.text.c_str(), white);
    }
    if (rendered == nullptr) return nullptr;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(rendered, &SDL_FreeSurface);
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // The converted surface is made before reset frees the old one. When conversion fails the
        // result is null and nothing is cached.
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        if (!surface) return nullptr;
    }

    // Only coverage is needed: the shader supplies the colour.
    const int w = surface->w, h = surface->h;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    SDL_LockSurface(surface.get());
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad them beyond w * 4. In ARGB8888
        // the top byte is alpha, so 0x80FFFFFF yields coverage 0x80.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < w; ++x)
            coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(surface.get());

    Entry entry;
    entry.texture = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, entry.texture.Id());
    // Coverage rows are tightly packed. With the default alignment of 4, GL would read a 5-pixel
    // row as 8 bytes and run past the buffer; the default is put back afterwards for other
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The id is copied into the view before the entry is moved into the cache. The cost is w * h,
    // so a 200 by 40 text counts 8000 bytes.
    entry.view = {entry.texture.Id(), w, h};
    return &_textures.Insert(key, std::move(entry), coverage.size()).view;
}

// The byte budget bounds large textures, the count bounds many tiny ones. Get itself does not trim
// textures, so the total may pass the budget between calls.
void TextCache::Trim() { _textures.Trim(_budgetBytes, MaxTextures); }
std::size_t TextCache::TextureCount() const { return _textures.Count(); }
std::size_t TextCache::TextureBytes() const { return _textures.TotalCost(); }

} // namespace engine
