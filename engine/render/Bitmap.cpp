/*
 * Reads single pixels with bounds checks and writes whole pictures through stb_image_write, whose
 * implementation is compiled here.
 */
#include "engine/render/Bitmap.h"

#include "engine/platform/Log.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

Rgba8 Bitmap::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // Four bytes per pixel: at width 10, x = 3, y = 2 gives (2 * 10 + 3) * 4 = 92.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // The fields are public, so the buffer may be shorter than width and height promise.
    if (i + 3 >= pixels.size()) return {};
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool WritePng(const Bitmap& image, const std::string& path)
{
    if (image.Empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
        Log::Warning("WritePng: no picture to write to " + path);
        return false;
    }
    // The last argument is the row stride in bytes.
    if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) == 0) {
        Log::Warning("WritePng: could not write " + path);
        return false;
    }
    return true;
}

} // namespace engine
