// Decoding of IGB images (igImage with an optional igClut) from the console's pixel
// formats into 8-bit RGBA.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel::alchemy {

class IgbObject;

// One decoded image: rows in the order the file stores them (not flipped).
struct DecodedImage {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes R, G, B, A
};

using ClutEntry = std::array<uint8_t, 4>;

// An image wider or higher than this is refused: four times the console's 1024 texels
// a side, and it keeps every size a GL call takes as an int positive.
inline constexpr uint32_t kMaxIgbImageSide = 4096;

// The console's alpha (128 = opaque) as an 8-bit alpha.
constexpr uint8_t igbScaleAlpha(uint8_t a) { return a >= 128 ? 255 : uint8_t(a * 2); }

// The colour table of an igClut, in index order (the console's swizzle undone).
// Empty with the reason in *error on failure.
std::optional<std::vector<ClutEntry>> igbDecodeClut(const IgbObject& clut, std::string* error);

// The image's pixels. Empty with the reason in *error on failure. An image with a
// side of 0 decodes to no pixels.
std::optional<DecodedImage> igbDecodeImage(const IgbObject& image, std::string* error);

}  // namespace zimbrel::alchemy
