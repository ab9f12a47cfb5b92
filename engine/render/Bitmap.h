#pragma once
// A picture read back from the GPU: RGBA8, rows from top to bottom.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

struct Bitmap {
    int width = 0;                      // pixels
    int height = 0;                     // pixels
    std::vector<std::uint8_t> pixels;   // width * height * 4 bytes, top row first

    bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    // The pixel at column x, row y (row 0 at the top); a zero pixel when outside the image.
    Rgba8 At(int x, int y) const;
};

// Writes the image as a PNG file; false (with a logged warning) when it is empty or the file cannot be written.
bool WritePng(const Bitmap& image, const std::string& path);

} // namespace engine
