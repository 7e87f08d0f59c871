// Images in CPU memory (decoded and encoded by stb), textures and render
// textures in GPU memory, and textured quads into the render batch.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "os.h"
#include "path_text.h"
#include "picture_file.h"
#include "raylib.h"
#include "raylib_internal.h"
#include "rlgl.h"

namespace {

// Alpha above this (of 255) counts as opaque in one-bit alpha formats.
constexpr float kAlphaThreshold = 50.0f / 255.0f;

// Depends on raylib numbering its block-compressed formats after all the uncompressed ones, with
// PIXELFORMAT_COMPRESSED_DXT1_RGB first. Format 0, which an empty image carries, therefore counts
// as not compressed.
bool isCompressed(int format) { return format >= PIXELFORMAT_COMPRESSED_DXT1_RGB; }

// These must stay the same four formats that byteChannels gives a non-zero count for: convertBytes
// is entered on this test and then takes its strides from byteChannels.
bool isByteFormat(int format) {
    return format == PIXELFORMAT_UNCOMPRESSED_GRAYSCALE || format == PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA ||
           format == PIXELFORMAT_UNCOMPRESSED_R8G8B8 || format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
}

// Bytes per pixel for the formats made of plain 8-bit channels. Zero marks every other format,
// which writePictureFile uses as its signal to convert the picture first.
int byteChannels(int format) {
    switch (format) {
        case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: return 1;
        case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA: return 2;
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8: return 3;
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8A8: return 4;
        default: return 0;
    }
}

// Widened to 64 bits so that ImageCopy can add up several mipmap levels without overflowing an
// int. A result of 0 means an empty size, an unknown format, or a level too large for
// GetPixelDataSize to report.
std::int64_t dataSize(int width, int height, int format) {
    return GetPixelDataSize(width, height, format);
}

// Pixels in the base level only. One factor is widened before the multiplication, so a 50000x50000
// image counts 2,500,000,000 pixels where an int product would overflow. Zero or negative
// dimensions count as no pixels.
std::int64_t pixelCount(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return 0;
    return static_cast<std::int64_t>(image.width) * image.height;
}

// A null on either side matches nothing, so a missing file extension is treated as an unsupported
// type and not dereferenced.
bool equalsIgnoringCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // std::tolower is defined only for EOF and unsigned char values, so a plain char above
        // 127, negative where char is signed, has to be cast first.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    // The loop stops at the end of the shorter string, so the strings are equal only if both ended
    // there: ".tg" against ".tga" compares the terminator with 'a' and fails.
    return *a == *b;
}

bool fileTypeIs(const char* fileType, std::initializer_list<const char*> types) {
    for (const char* t : types) {
        if (equalsIgnoringCase(fileType, t)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Half floats for the 16-bit float formats

float halfToFloat(std::uint16_t h) {
    // The sign is bit 15 of a half and bit 31 of a float, hence the shift by 16.
    std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // A subnormal half has no implicit leading 1, but its value is a normal float. Shift
            // the mantissa up until bit 10 is set, lowering the exponent by one each time. The
            // smallest, 0x0001, takes ten shifts from 113 to 103, which is 2^(103-127) = 2^-24.
            exponent = 127 - 15 + 1;
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                exponent--;
            }
            // Bit 10 is now the implicit leading 1, which a float does not store; left in, it
            // would spill into the exponent field.
            mantissa &= 0x3FFu;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
    } else if (exponent == 31) {
        // The all-ones exponent stays all ones: a zero mantissa is infinity, and any other stays a
        // NaN.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        // Moves the exponent from a bias of 15 to one of 127 and widens the mantissa from 10 to 23
        // bits. For 1.0, 0x3C00 has exponent 15, which becomes 127 and gives 0x3F800000.
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Inverse of halfToFloat for values a half can hold. Others lose their low mantissa bits by
// truncation, not rounding; too large a magnitude becomes infinity and too small a one becomes a
// signed zero.
std::uint16_t floatToHalf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    // The exponent as a half would store it, kept signed because small floats take it to zero or
    // below. 1.0 gives 127 - 127 + 15 = 15.
    int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Tested before the overflow case, which would otherwise turn a NaN into infinity. The 0x200
    // bit keeps the mantissa non-zero, since the NaN's own set bits may all lie in the part that
    // is dropped.
    if (((bits >> 23) & 0xFFu) == 0xFFu) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0));
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (exponent <= 0) {
        // Below the smallest subnormal nothing is left to store. Returning here also keeps the
        // shift below at 24 or less; for 0.0f the exponent is -112, and a shift by 126 would be
        // undefined.
        if (exponent < -10) return sign;
        // A subnormal half stores its leading 1 explicitly, so the float's implicit bit is put
        // back before shifting. 2^-24 has exponent -9 here, and 0x800000 >> 23 gives 0x0001.
        mantissa |= 0x800000u;
        return static_cast<std::uint16_t>(sign | (mantissa >> (14 - exponent)));
    }
    return static_cast<std::uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

// ---------------------------------------------------------------------------
// Pixel conversion through normalised RGBA

Vector4 readPixel(const void* data, std::int64_t i, int format) {
    // Three views of one buffer, by element width. The index i counts pixels, not bytes, so each
    // case multiplies it by its own channel count; packed 16-bit formats use it directly.
    const auto* b = static_cast<const unsigned char*>(data);
    const auto* s = static_cast<const std::uint16_t*>(data);
    const auto* f = static_cast<const float*>(data);
    switch (format) {
        case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: {
            float v = b[i] / 255.0f;
            return Vector4{v, v, v, 1.0f};
        }
        case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA: {
            float v = b[2 * i] / 255.0f;
            return Vector4{v, v, v, b[2 * i + 1] / 255.0f};
        }
        case PIXELFORMAT_UNCOMPRESSED_R5G6B5: {
            // Red sits in the top bits and blue in the lowest. Each field is divided by its own
            // maximum so that full intensity reads as exactly 1: 0xF800 gives 31 / 31 red and no
            // green or blue. The missing alpha reads as opaque.
            std::uint16_t p = s[i];
            return Vector4{((p >> 11) & 0x1F) / 31.0f, ((p >> 5) & 0x3F) / 63.0f, (p & 0x1F) / 31.0f, 1.0f};
        }
        case PIXELFORMAT_UNCOMPRESSED_R5G5B5A1: {
            std::uint16_t p = s[i];
            // The lowest bit is the whole alpha channel, so it reads as either fully opaque or
            // fully transparent.
            return Vector4{((p >> 11) & 0x1F) / 31.0f, ((p >> 6) & 0x1F) / 31.0f, ((p >> 1) & 0x1F) / 31.0f,
                           (p & 1) ? 1.0f : 0.0f};
        }
        case PIXELFORMAT_UNCOMPRESSED_R4G4B4A4: {
            std::uint16_t p = s[i];
            return Vector4{((p >> 12) & 0xF) / 15.0f, ((p >> 8) & 0xF) / 15.0f, ((p >> 4) & 0xF) / 15.0f,
                           (p & 0xF) / 15.0f};
        }
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
            return Vector4{b[3 * i] / 255.0f, b[3 * i + 1] / 255.0f, b[3 * i + 2] / 255.0f, 1.0f};
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8A8:
            return Vector4{b[4 * i] / 255.0f, b[4 * i + 1] / 255.0f, b[4 * i + 2] / 255.0f, b[4 * i + 3] / 255.0f};
        case PIXELFORMAT_UNCOMPRESSED_R32: return Vector4{f[i], 0.0f, 0.0f, 1.0f};
        case PIXELFORMAT_UNCOMPRESSED_R32G32B32: return Vector4{f[3 * i], f[3 * i + 1], f[3 * i + 2], 1.0f};
        case PIXELFORMAT_UNCOMPRESSED_R32G32B32A32:
            return Vector4{f[4 * i], f[4 * i + 1], f[4 * i + 2], f[4 * i + 3]};
        case PIXELFORMAT_UNCOMPRESSED_R16: return Vector4{halfToFloat(s[i]), 0.0f, 0.0f, 1.0f};
        case PIXELFORMAT_UNCOMPRESSED_R16G16B16:
            return Vector4{halfToFloat(s[3 * i]), halfToFloat(s[3 * i + 1]), halfToFloat(s[3 * i + 2]), 1.0f};
        case PIXELFORMAT_UNCOMPRESSED_R16G16B16A16:
            return Vector4{halfToFloat(s[4 * i]), halfToFloat(s[4 * i + 1]), halfToFloat(s[4 * i + 2]),
                           halfToFloat(s[4 * i + 3])};
        // Compressed and unknown formats read as transparent black.
        default: return Vector4{0, 0, 0, 0};
    }
}

// Truncates where unormBits rounds: 0.5 gives 127.5 and is stored as 127. The clamp comes first
// because float sources may hold values outside 0 to 1, and converting an out-of-range float to an
// integer type is undefined.
unsigned char unorm8(float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f); }
// Scales to a field whose largest code is max, rounding to the nearest: 0.5 in a 5-bit field is
// 15.5 and becomes 16. The clamp keeps the result within the field, so the shifts in writePixel
// cannot spill into a neighbouring one.
unsigned int unormBits(float v, float max) { return static_cast<unsigned int>(std::round(std::clamp(v, 0.0f, 1.0f) * max)); }
// Weighted brightness of red, green and blue; alpha plays no part. The weights add up to 1, so
// white stays at full brightness.
float luminance(const Vector4& p) { return p.x * 0.299f + p.y * 0.587f + p.z * 0.114f; }

// Counterpart of readPixel: the field order and strides of the two must match. Integer formats
// clamp to 0 to 1, while float formats store values as they are, so bright values above 1 survive
// there. Single-channel formats take the luminance, and alpha is dropped where the format has
// none. An unknown format writes nothing.
void writePixel(void* data, std::int64_t i, int format, const Vector4& p) {
    auto* b = static_cast<unsigned char*>(data);
    auto* s = static_cast<std::uint16_t*>(data);
    auto* f = static_cast<float*>(data);
    switch (format) {
        case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: b[i] = unorm8(luminance(p)); break;
        case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
            b[2 * i] = unorm8(luminance(p));
            b[2 * i + 1] = unorm8(p.w);
            break;
        case PIXELFORMAT_UNCOMPRESSED_R5G6B5:
            s[i] = static_cast<std::uint16_t>(unormBits(p.x, 31) << 11 | unormBits(p.y, 63) << 5 | unormBits(p.z, 31));
            break;
        case PIXELFORMAT_UNCOMPRESSED_R5G5B5A1:
            // One bit cannot hold partial alpha, so it is decided by the threshold. The comparison
            // is strict: an 8-bit alpha of 50 clears the bit and 51 sets it.
            s[i] = static_cast<std::uint16_t>(unormBits(p.x, 31) << 11 | unormBits(p.y, 31) << 6 |
                                              unormBits(p.z, 31) << 1 | (p.w > kAlphaThreshold ? 1u : 0u));
            break;
        case PIXELFORMAT_UNCOMPRESSED_R4G4B4A4:
            s[i] = static_cast<std::uint16_t>(unormBits(p.x, 15) << 12 | unormBits(p.y, 15) << 8 |
                                              unormBits(p.z, 15) << 4 | unormBits(p.w, 15));
            break;
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
            b[3 * i] = unorm8(p.x);
            b[3 * i + 1] = unorm8(p.y);
            b[3 * i + 2] = unorm8(p.z);
            break;
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8A8:
            b[4 * i] = unorm8(p.x);
            b[4 * i + 1] = unorm8(p.y);
            b[4 * i + 2] = unorm8(p.z);
            b[4 * i + 3] = unorm8(p.w);
            break;
        case PIXELFORMAT_UNCOMPRESSED_R32: f[i] = luminance(p); break;
        case PIXELFORMAT_UNCOMPRESSED_R32G32B32:
            f[3 * i] = p.x;
            f[3 * i + 1] = p.y;
            f[3 * i + 2] = p.z;
            break;
        case PIXELFORMAT_UNCOMPRESSED_R32G32B32A32:
            f[4 * i] = p.x;
            f[4 * i + 1] = p.y;
            f[4 * i + 2] = p.z;
            f[4 * i + 3] = p.w;
            break;
        case PIXELFORMAT_UNCOMPRESSED_R16: s[i] = floatToHalf(luminance(p)); break;
        case PIXELFORMAT_UNCOMPRESSED_R16G16B16:
            s[3 * i] = floatToHalf(p.x);
            s[3 * i + 1] = floatToHalf(p.y);
            s[3 * i + 2] = floatToHalf(p.z);
            break;
        case PIXELFORMAT_UNCOMPRESSED_R16G16B16A16:
            s[4 * i] = floatToHalf(p.x);
            s[4 * i + 1] = floatToHalf(p.y);
            s[4 * i + 2] = floatToHalf(p.z);
            s[4 * i + 3] = floatToHalf(p.w);
            break;
        default: break;
    }
}

// 8-bit to 8-bit conversion by bytes: exact, with no trip through floats.
void convertBytes(const unsigned char* src, int srcFormat, unsigned char* dst, int dstFormat, std::int64_t count) {
    // Both formats must be ones that byteChannels knows, as it supplies the stride on each side;
    // the callers test isByteFormat or pass R8G8B8A8 for this reason. The destination needs count
    // * dc bytes.
    int sc = byteChannels(srcFormat);
    int dc = byteChannels(dstFormat);
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* p = src + i * sc;
        unsigned char r, g, b, a;
        // One or two channels mean gray with optional alpha, so gray is spread over red, green and
        // blue. Sources without alpha count as opaque.
        if (sc <= 2) {
            r = g = b = p[0];
            a = sc == 2 ? p[1] : 255;
        } else {
            r = p[0];
            g = p[1];
            b = p[2];
            a = sc == 4 ? p[3] : 255;
        }
        unsigned char* q = dst + i * dc;
        if (dc <= 2) {
            // Gray output does go through floats, as the truncated luminance. Pure red gives 0.299
            // * 255 = 76.2, stored as 76. Alpha is copied unchanged.
            q[0] = unorm8(luminance(Vector4{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}));
            if (dc == 2) q[1] = a;
        } else {
            q[0] = r;
            q[1] = g;
            q[2] = b;
            if (dc == 4) q[3] = a;
        }
    }
}

// Write callback for stb_image_write, which may hand over one picture in several pieces; each is
// appended to the vector passed as context.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

namespace zimbrel {

// Encodes the base level in memory according to the file extension, then writes the bytes in one
// call. A picture that cannot be encoded therefore returns before any file is touched. errorText
// may be null; failures found here put a short reason in it.
bool writePictureFile(Image image, const char* fileName, std::string* errorText) {
    auto fail = [errorText](const char* why) {
        if (errorText) *errorText = why;
        return false;
    };
    if (image.width <= 0 || image.height <= 0 || image.data == nullptr) return fail("the picture is empty");
    if (fileName == nullptr) return fail("no file name");
    int channels = byteChannels(image.format);
    const unsigned char* pixels = static_cast<const unsigned char*>(image.data);
    std::vector<unsigned char> converted;
    // The encoders take 8-bit channels only, so 16-bit and float pixels go through LoadImageColors
    // to RGBA. That returns null for compressed formats, which cannot be exported.
    if (channels == 0) {
        Color* colors = LoadImageColors(image);
        if (colors == nullptr) return fail("the picture's pixels could not be read");
        converted.assign(reinterpret_cast<unsigned char*>(colors),
                         reinterpret_cast<unsigned char*>(colors) + pixelCount(image) * 4);
        // The vector holds its own copy by now, so the malloc'ed colours can go at once and no
        // later return has to free them. The vector itself must outlive the encoder calls, as
        // pixels points into it.
        UnloadImageColors(colors);
        pixels = converted.data();
        channels = 4;
    }
    std::vector<unsigned char> file;
    int ok = 0;
    if (IsFileExtension(fileName, ".png")) {
        // The last argument is the row stride in bytes; rows are tightly packed, so a 100-pixel
        // RGB row is 300.
        ok = stbi_write_png_to_func(appendBytes, &file, image.width, image.height, channels, pixels,
                                    image.width * channels);
    } else if (IsFileExtension(fileName, ".bmp")) {
        ok = stbi_write_bmp_to_func(appendBytes, &file, image.width, image.height, channels, pixels);
    } else if (IsFileExtension(fileName, ".tga")) {
        ok = stbi_write_tga_to_func(appendBytes, &file, image.width, image.height, channels, pixels);
    } else if (IsFileExtension(fileName, ".jpg;.jpeg")) {
        // 90 is the JPEG quality, on stb's scale of 1 to 100.
        ok = stbi_write_jpg_to_func(appendBytes, &file, image.width, image.height, channels, pixels, 90);
    } else {
        return fail("not a picture file type the writer knows");
    }
    if (ok == 0 || file.empty()) return fail("the picture could not be encoded");
    // A view into the file vector, not a copy, so the vector has to stay alive and unchanged until
    // the write below returns.
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    return os::writeFileReplacing(os::followLinks(pathFromUtf8(fileName)), bytes, errorText) == os::ReplaceResult::Done;
}

}  // namespace zimbrel

extern "C" {

// Bytes for one mipmap level, 0 for an empty size or an unknown format. Sizes are kept as bits per
// pixel because some compressed formats use less than a byte per pixel: 64x64 in DXT1 is 64 * 64 *
// 4 / 8 = 2048 bytes.
int GetPixelDataSize(int width, int height, int format) {
    if (width <= 0 || height <= 0) return 0;
    int bpp = 0;
    switch (format) {
        case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE: bpp = 8; break;
        case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        case PIXELFORMAT_UNCOMPRESSED_R5G6B5:
        case PIXELFORMAT_UNCOMPRESSED_R5G5B5A1:
        case PIXELFORMAT_UNCOMPRESSED_R4G4B4A4: bpp = 16; break;
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8A8: bpp = 32; break;
        case PIXELFORMAT_UNCOMPRESSED_R8G8B8: bpp = 24; break;
        case PIXELFORMAT_UNCOMPRESSED_R32: bpp = 32; break;
        case PIXELFORMAT_UNCOMPRESSED_R32G32B32: bpp = 96; break;
        case PIXELFORMAT_UNCOMPRESSED_R32G32B32A32: bpp = 128; break;
        case PIXELFORMAT_UNCOMPRESSED_R16: bpp = 16; break;
        case PIXELFORMAT_UNCOMPRESSED_R16G16B16: bpp = 48; break;
        case PIXELFORMAT_UNCOMPRESSED_R16G16B16A16: bpp = 64; break;
        case PIXELFORMAT_COMPRESSED_DXT1_RGB:
        case PIXELFORMAT_COMPRESSED_DXT1_RGBA:
        case PIXELFORMAT_COMPRESSED_ETC1_RGB:
        case PIXELFORMAT_COMPRESSED_ETC2_RGB:
        case PIXELFORMAT_COMPRESSED_PVRT_RGB:
        case PIXELFORMAT_COMPRESSED_PVRT_RGBA: bpp = 4; break;
        case PIXELFORMAT_COMPRESSED_DXT3_RGBA:
        case PIXELFORMAT_COMPRESSED_DXT5_RGBA:
        case PIXELFORMAT_COMPRESSED_ETC2_EAC_RGBA:
        case PIXELFORMAT_COMPRESSED_ASTC_4x4_RGBA: bpp = 8; break;
        case PIXELFORMAT_COMPRESSED_ASTC_8x8_RGBA: bpp = 2; break;
        default: break;
    }
    std::int64_t size = static_cast<std::int64_t>(width) * height * bpp / 8;
    // Compressed data comes in whole blocks, so a level smaller than 4x4 still occupies one. A 2x2
    // DXT5 level would compute as 4 bytes but takes 16; the DXT1, ETC1 and ETC2 RGB blocks take 8.
    if (width < 4 && height < 4 && isCompressed(format)) {
        size = (format <= PIXELFORMAT_COMPRESSED_DXT1_RGBA || format == PIXELFORMAT_COMPRESSED_ETC1_RGB ||
                format == PIXELFORMAT_COMPRESSED_ETC2_RGB)
                   ? 8
                   : 16;
    }
    // Sizes beyond an int are reported as 0, which callers treat as nothing to allocate. A
    // 20000x30000 RGBA picture needs 2,400,000,000 bytes and ends up here.
    return size > 0x7FFFFFFF ? 0 : static_cast<int>(size);
}

// ---------------------------------------------------------------------------
// Images

Image LoadImageFromMemory(const char* fileType, const unsigned char* fileData, int dataSize) {
    Image image{};
    if (fileData == nullptr || dataSize <= 0) {
        TraceLog(LOG_WARNING, "IMAGE: Invalid file data");
        return image;
    }
    if (!fileTypeIs(fileType, {".png", ".bmp", ".tga", ".jpg", ".jpeg", ".gif", ".pic", ".psd", ".ppm", ".pgm"})) {
        TraceLog(LOG_WARNING, "IMAGE: Data format not supported");
        return image;
    }
    int width = 0, height = 0, channels = 0;
    // Asking for 0 channels keeps the number the file has, and that number then selects the pixel
    // format.
    unsigned char* pixels = stbi_load_from_memory(fileData, dataSize, &width, &height, &channels, 0);
    if (pixels == nullptr || channels < 1 || channels > 4 || width <= 0 || height <= 0) {
        if (pixels != nullptr) stbi_image_free(pixels);
        TraceLog(LOG_WARNING, "IMAGE: Failed to load image data");
        return image;
    }
    // Indexed by channel count. Entry 0 is only a filler, since the check above lets through 1 to
    // 4.
    static const int kFormats[5] = {0, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE, PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA,
                                    PIXELFORMAT_UNCOMPRESSED_R8G8B8, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
    // Copied so that every image's pixels are freed the same way (UnloadImage).
    image.data = std::malloc(bytes);
    if (image.data == nullptr) {
        stbi_image_free(pixels);
        return image;
    }
    std::memcpy(image.data, pixels, bytes);
    stbi_image_free(pixels);
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = kFormats[channels];
    TraceLog(LOG_INFO, "IMAGE: Data loaded successfully (%ix%i | %s | %i mipmaps)", width, height,
             rlGetPixelFormatName(static_cast<unsigned int>(image.format)), image.mipmaps);
    return image;
}

// The file's bytes can be released as soon as decoding returns, because the image holds its own
// pixel buffer. A file that cannot be read gives an empty image.
Image LoadImage(const char* fileName) {
    int size = 0;
    unsigned char* data = LoadFileData(fileName, &size);
    if (data == nullptr) return Image{};
    Image image = LoadImageFromMemory(GetFileExtension(fileName), data, size);
    UnloadFileData(data);
    return image;
}

// Reads a texture back from the GPU into a new image, which the caller frees with UnloadImage. The
// result has one mipmap level even if the texture has more. The size and format are filled in only
// after the read succeeds, so a failure leaves the image wholly empty.
Image LoadImageFromTexture(Texture2D texture) {
    Image image{};
    if (isCompressed(texture.format)) {
        TraceLog(LOG_WARNING, "TEXTURE: [ID %i] Failed to retrieve compressed pixel data", texture.id);
        return image;
    }
    image.data = rlReadTexturePixels(texture.id, texture.width, texture.height, texture.format);
    if (image.data == nullptr) {
        TraceLog(LOG_WARNING, "TEXTURE: [ID %i] Failed to retrieve pixel data", texture.id);
        return image;
    }
    image.width = texture.width;
    image.height = texture.height;
    image.format = texture.format;
    image.mipmaps = 1;
    TraceLog(LOG_INFO, "TEXTURE: [ID %i] Pixel data retrieved successfully", texture.id);
    return image;
}

Image LoadImageFromScreen(void) {
    Image image{};
    image.width = GetRenderWidth();
    image.height = GetRenderHeight();
    image.mipmaps = 1;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    image.data = rlReadScreenPixels(image.width, image.height);
    // The size was filled in before reading, so it is cleared again; otherwise callers would see
    // dimensions without pixels.
    if (image.data == nullptr) image = Image{};
    return image;
}

bool IsImageValid(Image image) {
    return image.data != nullptr && image.width > 0 && image.height > 0 && image.format > 0 && image.mipmaps > 0;
}

// Image data from any source in these functions ends here, so it must come from malloc's family,
// never from new. Freeing null is harmless, so an empty image may be passed.
void UnloadImage(Image image) { std::free(image.data); }

bool ExportImage(Image image, const char* fileName) {
    std::string reason;
    const bool result = zimbrel::writePictureFile(image, fileName, &reason);
    if (result) TraceLog(LOG_INFO, "FILEIO: [%s] Image exported successfully", fileName);
    else
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to export image: %s", fileName ? fileName : "", reason.c_str());
    return result;
}

Image GenImageColor(int width, int height, Color color) {
    Image image{};
    if (width <= 0 || height <= 0) return image;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    Color* pixels = static_cast<Color*>(std::malloc(count * sizeof(Color)));
    if (pixels == nullptr) return image;
    for (size_t i = 0; i < count; ++i) pixels[i] = color;
    image.data = pixels;
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return image;
}

// Deep copy including all mipmap levels, which lie one after another in the same buffer. A count
// of zero or less is read as one level.
Image ImageCopy(Image image) {
    Image copy{};
    if (image.data == nullptr) return copy;
    std::int64_t size = 0;
    int w = image.width, h = image.height;
    for (int i = 0; i < (image.mipmaps > 0 ? image.mipmaps : 1); ++i) {
        // Each level halves both sides but never goes below 1. A 4x4 RGBA image with three levels
        // adds up to 64 + 16 + 4 = 84 bytes.
        size += dataSize(w, h, image.format);
        w = w / 2 < 1 ? 1 : w / 2;
        h = h / 2 < 1 ? 1 : h / 2;
    }
    if (size <= 0) return copy;
    copy.data = std::malloc(static_cast<size_t>(size));
    if (copy.data == nullptr) return copy;
    std::memcpy(copy.data, image.data, static_cast<size_t>(size));
    copy.width = image.width;
    copy.height = image.height;
    copy.mipmaps = image.mipmaps;
    copy.format = image.format;
    return copy;
}

// Converts in place by building a second buffer and swapping it in at the end. Any early return,
// including a failed allocation, leaves the image as it was, so callers that need the new format
// should check image->format afterwards.
void ImageFormat(Image* image, int newFormat) {
    if (image == nullptr || image->data == nullptr || image->format == newFormat) return;
    // Refuses compressed formats on either side, as there is no block decoder or encoder here, and
    // also values below the first real format.
    if (newFormat < PIXELFORMAT_UNCOMPRESSED_GRAYSCALE || isCompressed(newFormat) || isCompressed(image->format)) {
        TraceLog(LOG_WARNING, "IMAGE: Data format is compressed, can not be converted");
        return;
    }
    std::int64_t count = pixelCount(*image);
    std::int64_t size = dataSize(image->width, image->height, newFormat);
    if (count <= 0 || size <= 0) return;
    void* data = std::malloc(static_cast<size_t>(size));
    if (data == nullptr) return;
    // When both sides use 8-bit channels the bytes are moved directly; any other pair goes pixel
    // by pixel through normalised RGBA.
    if (isByteFormat(image->format) && isByteFormat(newFormat)) {
        convertBytes(static_cast<const unsigned char*>(image->data), image->format, static_cast<unsigned char*>(data),
                     newFormat, count);
    } else {
        for (std::int64_t i = 0; i < count; ++i) writePixel(data, i, newFormat, readPixel(image->data, i, image->format));
    }
    if (image->mipmaps > 1) TraceLog(LOG_WARNING, "IMAGE: Mipmaps dropped by format conversion");
    std::free(image->data);
    image->data = data;
    image->format = newFormat;
    // Only the base level was converted, so the count must drop to 1; otherwise ImageCopy would
    // read past the new, smaller buffer.
    image->mipmaps = 1;
}

void ImageFlipVertical(Image* image) {
    if (image == nullptr || image->data == nullptr || image->width <= 0 || image->height <= 0) return;
    if (image->mipmaps > 1) TraceLog(LOG_WARNING, "Image manipulation only applied to base mipmap level");
    if (isCompressed(image->format)) {
        TraceLog(LOG_WARNING, "Image manipulation not supported for compressed formats");
        return;
    }
    // Bytes per row. Rows are packed without padding, so this is also the distance from one row to
    // the next.
    size_t row = static_cast<size_t>(GetPixelDataSize(image->width, 1, image->format));
    std::vector<unsigned char> temp(row);
    auto* data = static_cast<unsigned char*>(image->data);
    // Stops at half the height, since going on would swap the rows back. With 5 rows it swaps 0
    // with 4 and 1 with 3, and row 2 stays in place.
    for (int y = 0; y < image->height / 2; ++y) {
        unsigned char* top = data + static_cast<size_t>(y) * row;
        unsigned char* bottom = data + static_cast<size_t>(image->height - 1 - y) * row;
        std::memcpy(temp.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, temp.data(), row);
    }
}

void ImageFlipHorizontal(Image* image) {
    if (image == nullptr || image->data == nullptr || image->width <= 0 || image->height <= 0) return;
    if (image->mipmaps > 1) TraceLog(LOG_WARNING, "Image manipulation only applied to base mipmap level");
    if (isCompressed(image->format)) {
        TraceLog(LOG_WARNING, "Image manipulation not supported for compressed formats");
        return;
    }
    // Bytes, not bits, per pixel: 3 for R8G8B8 and 12 for R32G32B32. Whole pixels are swapped so
    // that the channel order within each is kept.
    size_t bpp = static_cast<size_t>(GetPixelDataSize(1, 1, image->format));
    size_t row = bpp * static_cast<size_t>(image->width);
    std::vector<unsigned char> temp(bpp);
    auto* data = static_cast<unsigned char*>(image->data);
    for (int y = 0; y < image->height; ++y) {
        unsigned char* line = data + static_cast<size_t>(y) * row;
        // Mirrors each row from both ends inwards; an odd width leaves the middle pixel where it
        // is.
        for (int x = 0; x < image->width / 2; ++x) {
            unsigned char* a = line + static_cast<size_t>(x) * bpp;
            unsigned char* b = line + static_cast<size_t>(image->width - 1 - x) * bpp;
            std::memcpy(temp.data(), a, bpp);
            std::memcpy(a, b, bpp);
            std::memcpy(b, temp.data(), bpp);
        }
    }
}

// Returns the base level as a new RGBA array, to be freed with UnloadImageColors. Null means an
// empty image, a compressed format or a failed allocation. Writing through a byte pointer works
// because Color is four consecutive bytes in r, g, b, a order.
Color* LoadImageColors(Image image) {
    std::int64_t count = pixelCount(image);
    if (image.data == nullptr || count <= 0 || isCompressed(image.format)) return nullptr;
    Color* colors = static_cast<Color*>(std::malloc(static_cast<size_t>(count) * sizeof(Color)));
    if (colors == nullptr) return nullptr;
    if (isByteFormat(image.format)) {
        convertBytes(static_cast<const unsigned char*>(image.data), image.format, reinterpret_cast<unsigned char*>(colors),
                     PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, count);
    } else {
        for (std::int64_t i = 0; i < count; ++i)
            writePixel(colors, i, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, readPixel(image.data, i, image.format));
    }
    return colors;
}

void UnloadImageColors(Color* colors) { std::free(colors); }

// Coordinates outside the image and compressed formats give transparent black, which cannot be
// told apart from a real pixel of that colour.
Color GetImageColor(Image image, int x, int y) {
    Color color{0, 0, 0, 0};
    if (image.data == nullptr || x < 0 || y < 0 || x >= image.width || y >= image.height ||
        isCompressed(image.format)) {
        return color;
    }
    std::int64_t i = static_cast<std::int64_t>(y) * image.width + x;
    if (isByteFormat(image.format)) {
        // convertBytes starts at the pointer it gets, so the offset is in bytes, while readPixel
        // below takes the pixel index itself. In a 10-wide R8G8B8 image, (3, 2) is pixel 23 and
        // starts at byte 69. The four result bytes fill color from r onwards.
        convertBytes(static_cast<const unsigned char*>(image.data) + i * byteChannels(image.format), image.format,
                     &color.r, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    } else {
        writePixel(&color, 0, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, readPixel(image.data, i, image.format));
    }
    return color;
}

// ---------------------------------------------------------------------------
// Textures

Texture2D LoadTextureFromImage(Image image) {
    Texture2D texture{};
    if (image.width != 0 && image.height != 0) {
        texture.id = rlLoadTexture(image.data, image.width, image.height, image.format, image.mipmaps);
    } else {
        TraceLog(LOG_WARNING, "IMAGE: Data is not valid to load texture");
    }
    texture.width = image.width;
    texture.height = image.height;
    texture.mipmaps = image.mipmaps;
    texture.format = image.format;
    return texture;
}

Texture2D LoadTexture(const char* fileName) {
    Texture2D texture{};
    Image image = LoadImage(fileName);
    if (image.data != nullptr) {
        texture = LoadTextureFromImage(image);
        // The GPU has its own copy after the upload, so the CPU pixels are no longer needed.
        UnloadImage(image);
    }
    return texture;
}

RenderTexture2D LoadRenderTexture(int width, int height) {
    RenderTexture2D target{};
    target.id = rlLoadFramebuffer();
    if (target.id == 0) {
        TraceLog(LOG_WARNING, "FBO: Framebuffer object can not be created");
        return target;
    }
    // The framebuffer stays bound while its attachments are created and checked, and is unbound
    // before returning so that later drawing does not land in it.
    rlEnableFramebuffer(target.id);
    // Null data reserves storage without filling it, so the contents are undefined until something
    // is drawn or cleared.
    target.texture.id = rlLoadTexture(nullptr, width, height, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    target.texture.width = width;
    target.texture.height = height;
    target.texture.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    target.texture.mipmaps = 1;
    // The last argument asks for a renderbuffer instead of a texture, which is why it is attached
    // below as RL_ATTACHMENT_RENDERBUFFER. It cannot be sampled like the colour texture.
    target.depth.id = rlLoadTextureDepth(width, height, true);
    target.depth.width = width;
    target.depth.height = height;
    target.depth.format = 19;  // raylib's marker for a 24-bit depth buffer
    target.depth.mipmaps = 1;
    rlFramebufferAttach(target.id, target.texture.id, RL_ATTACHMENT_COLOR_CHANNEL0, RL_ATTACHMENT_TEXTURE2D, 0);
    rlFramebufferAttach(target.id, target.depth.id, RL_ATTACHMENT_DEPTH, RL_ATTACHMENT_RENDERBUFFER, 0);
    // The check only decides whether success is logged; the target is returned with its ids either
    // way.
    if (rlFramebufferComplete(target.id)) {
        TraceLog(LOG_INFO, "FBO: [ID %i] Framebuffer object created successfully", target.id);
    }
    rlDisableFramebuffer();
    return target;
}

bool IsTextureValid(Texture2D texture) {
    return texture.id > 0 && texture.width > 0 && texture.height > 0 && texture.format > 0 && texture.mipmaps > 0;
}

void UnloadTexture(Texture2D texture) {
    if (texture.id > 0) {
        rlUnloadTexture(texture.id);
        TraceLog(LOG_INFO, "TEXTURE: [ID %i] Unloaded texture data from VRAM (GPU)", texture.id);
    }
}

bool IsRenderTextureValid(RenderTexture2D target) {
    // The depth buffer goes through the same test as a texture, so LoadRenderTexture has to give
    // it a size, format and mipmap count although it is a renderbuffer.
    return target.id > 0 && IsTextureValid(target.texture) && IsTextureValid(target.depth);
}

void UnloadRenderTexture(RenderTexture2D target) {
    if (target.id > 0) {
        // The colour texture is not deleted along with the framebuffer, so it needs its own call.
        if (target.texture.id > 0) rlUnloadTexture(target.texture.id);
        rlUnloadFramebuffer(target.id);  // also deletes the depth buffer
    }
}

// Replaces the whole base level. The pixels must already be in the texture's own format and cover
// its full width and height, as no size is passed along with the pointer.
void UpdateTexture(Texture2D texture, const void* pixels) {
    rlUpdateTexture(texture.id, 0, 0, texture.width, texture.height, texture.format, pixels);
}

void UpdateTextureRec(Texture2D texture, Rectangle rec, const void* pixels) {
    // Rectangle fields are cut to whole pixels, so 10.9 becomes 10. The pixels must be tightly
    // packed for the truncated size, in the texture's format.
    rlUpdateTexture(texture.id, static_cast<int>(rec.x), static_cast<int>(rec.y), static_cast<int>(rec.width),
                    static_cast<int>(rec.height), texture.format, pixels);
}

// Takes a pointer because rlgl writes the new level count back into the caller's struct.
// SetTextureFilter reads that count, so generate mipmaps first and set the filter afterwards,
// using the same struct.
void GenTextureMipmaps(Texture2D* texture) {
    if (texture == nullptr || texture->id == 0) return;
    rlGenTextureMipmaps(texture->id, texture->width, texture->height, texture->format, &texture->mipmaps);
}

void SetTextureFilter(Texture2D texture, int filter) {
    // Mipmaps apply only when a texture is shrunk, so this choice affects just the minifying
    // filter; the magnifying one has no mipmap variants.
    bool mips = texture.mipmaps > 1;
    switch (filter) {
        case TEXTURE_FILTER_POINT:
            rlTextureParameters(texture.id, RL_TEXTURE_MIN_FILTER, mips ? RL_TEXTURE_FILTER_MIP_NEAREST : RL_TEXTURE_FILTER_NEAREST);
            rlTextureParameters(texture.id, RL_TEXTURE_MAG_FILTER, RL_TEXTURE_FILTER_NEAREST);
            break;
        case TEXTURE_FILTER_BILINEAR:
            rlTextureParameters(texture.id, RL_TEXTURE_MIN_FILTER,
                                mips ? RL_TEXTURE_FILTER_LINEAR_MIP_NEAREST : RL_TEXTURE_FILTER_LINEAR);
            rlTextureParameters(texture.id, RL_TEXTURE_MAG_FILTER, RL_TEXTURE_FILTER_LINEAR);
            break;
        case TEXTURE_FILTER_TRILINEAR:
            if (!mips) {
                TraceLog(LOG_WARNING, "TEXTURE: [ID %i] No mipmaps available for TRILINEAR texture filtering", texture.id);
            }
            // Without mipmaps there are no levels to blend between, so trilinear falls back to
            // plain linear after the warning.
            rlTextureParameters(texture.id, RL_TEXTURE_MIN_FILTER, mips ? RL_TEXTURE_FILTER_MIP_LINEAR : RL_TEXTURE_FILTER_LINEAR);
            rlTextureParameters(texture.id, RL_TEXTURE_MAG_FILTER, RL_TEXTURE_FILTER_LINEAR);
            break;
        // The anisotropic cases set only the anisotropy level and leave the minifying and
        // magnifying filters as they were.
        case TEXTURE_FILTER_ANISOTROPIC_4X: rlTextureParameters(texture.id, RL_TEXTURE_FILTER_ANISOTROPIC, 4); break;
        case TEXTURE_FILTER_ANISOTROPIC_8X: rlTextureParameters(texture.id, RL_TEXTURE_FILTER_ANISOTROPIC, 8); break;
        case TEXTURE_FILTER_ANISOTROPIC_16X: rlTextureParameters(texture.id, RL_TEXTURE_FILTER_ANISOTROPIC, 16); break;
        default: break;
    }
}

void SetTextureWrap(Texture2D texture, int wrap) {
    int value = 0;
    switch (wrap) {
        case TEXTURE_WRAP_REPEAT: value = RL_TEXTURE_WRAP_REPEAT; break;
        case TEXTURE_WRAP_CLAMP: value = RL_TEXTURE_WRAP_CLAMP; break;
        case TEXTURE_WRAP_MIRROR_REPEAT: value = RL_TEXTURE_WRAP_MIRROR_REPEAT; break;
        case TEXTURE_WRAP_MIRROR_CLAMP: value = RL_TEXTURE_WRAP_MIRROR_CLAMP; break;
        // An unknown mode leaves the texture's wrapping untouched.
        default: return;
    }
    rlTextureParameters(texture.id, RL_TEXTURE_WRAP_S, value);
    rlTextureParameters(texture.id, RL_TEXTURE_WRAP_T, value);
}

// ---------------------------------------------------------------------------
// Textured quads

void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
    if (texture.id == 0) return;
    float width = static_cast<float>(texture.width);
    float height = static_cast<float>(texture.height);
    bool flipX = false;
    // The width is made positive and the mirroring is done by swapping the edges later. For x = 0
    // and width = -32 in a 64-wide texture, the edges 0 and 0.5 become left = 0.5 and right = 0.
    if (source.width < 0) {
        flipX = true;
        source.width *= -1;
    }
    // The height stays negative, and moving y is enough to flip. With y = 0 and height = -64 in a
    // 64-high texture, y becomes 64, so top is 1 and bottom is 0. Render textures are stored
    // bottom-up in OpenGL and are usually drawn this way.
    if (source.height < 0) source.y -= source.height;

    // The bindings are positional, so their order must match the order in which rotatedCorners
    // returns the corners.
    const auto [topLeft, topRight, bottomLeft, bottomRight] =
        zimbrel::platform::rotatedCorners(dest, origin, rotation);
    float left = source.x / width, right = (source.x + source.width) / width;
    float top = source.y / height, bottom = (source.y + source.height) / height;
    if (flipX) std::swap(left, right);

    rlSetTexture(texture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(tint.r, tint.g, tint.b, tint.a);
    rlNormal3f(0.0f, 0.0f, 1.0f);
    // rlgl attaches the current texture coordinate to the next vertex, so each must be set before
    // its corner. The corners run top left, bottom left, bottom right, top right:
    // counter-clockwise on screen, which keeps the quad from being dropped by back-face culling.
    rlTexCoord2f(left, top);
    rlVertex2f(topLeft.x, topLeft.y);
    rlTexCoord2f(left, bottom);
    rlVertex2f(bottomLeft.x, bottomLeft.y);
    rlTexCoord2f(right, bottom);
    rlVertex2f(bottomRight.x, bottomRight.y);
    rlTexCoord2f(right, top);
    rlVertex2f(topRight.x, topRight.y);
    rlEnd();
    rlSetTexture(0);
}

void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint) {
    // A negative source size asks for mirroring, not for a negative area on screen. The
    // destination therefore takes absolute values, while source keeps its sign for DrawTexturePro.
    Rectangle dest{position.x, position.y, std::fabs(source.width), std::fabs(source.height)};
    DrawTexturePro(texture, source, dest, Vector2{0, 0}, 0.0f, tint);
}

void DrawTextureV(Texture2D texture, Vector2 position, Color tint) {
    Rectangle source{0, 0, static_cast<float>(texture.width), static_cast<float>(texture.height)};
    DrawTexturePro(texture, source, Rectangle{position.x, position.y, source.width, source.height}, Vector2{0, 0},
                   0.0f, tint);
}

void DrawTexture(Texture2D texture, int posX, int posY, Color tint) {
    DrawTextureV(texture, Vector2{static_cast<float>(posX), static_cast<float>(posY)}, tint);
}

Color ColorAlpha(Color color, float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Truncated, so an alpha of 0.5 gives 127. This replaces the colour's own alpha and does not
    // scale it.
    color.a = static_cast<unsigned char>(255.0f * alpha);
    return color;
}

Color Fade(Color color, float alpha) { return ColorAlpha(color, alpha); }

}  // extern "C"
