/*
 * Turns an image object's raw bytes into 8-bit RGBA, either through a colour table or straight
 * from 16, 24 or 32 bits per texel. igbDecodeImage reads sizes and formats through the object's
 * typed getters, finds the pixel block by reference, and calls igbDecodeClut when a table is
 * linked and an index depth is set. Both return nothing on failure and write the reason only if
 * the caller passed an error string.
 */
#include "alchemy/igb_image.h"

#include "alchemy/igb_file.h"
#include "data/byte_reader.h"

#include <utility>

namespace zimbrel::alchemy {

namespace {

// A 256-entry table lies in the console's swizzled order: in every group of 32,
// entries 8-15 and 16-23 trade places.
constexpr size_t kSwizzledClutSize = 256;
// Indices have at most 8 bits: a longer table is damage, and every image that shares
// it would decode all of it again.
constexpr uint32_t kMaxClutEntries = 256;

ClutEntry decode16(uint16_t v) {
    // Each 5-bit channel is shifted up without filling the low bits, so 31 becomes 248, not 255;
    // bit 15 alone decides alpha. 0x801F gives 248, 0, 0, 255.
    return {uint8_t((v & 31) << 3), uint8_t(((v >> 5) & 31) << 3), uint8_t(((v >> 10) & 31) << 3),
            uint8_t((v & 0x8000) ? 255 : 0)};
}

const std::vector<uint8_t>* blockOf(const IgbObject& object, const char* field) {
    if (!object.file) return nullptr;
    const IgbMemoryBlock* block = object.file->memoryAt(object.getRef(field));
    return block ? &block->data : nullptr;
}

std::optional<DecodedImage> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

void put(std::vector<uint8_t>& pixels, uint64_t i, const ClutEntry& c) {
    for (int k = 0; k < 4; ++k) pixels[i * 4 + k] = c[k];
}

}  // namespace

std::optional<std::vector<ClutEntry>> igbDecodeClut(const IgbObject& clut, std::string* error) {
    const std::vector<uint8_t>* data = blockOf(clut, "_pData");
    const uint32_t entries = clut.getUInt("_numEntries", 0);
    const int32_t stride = clut.getInt("_stride", 4);
    auto failed = [&](const char* message) {
        if (error) *error = message;
        return std::nullopt;
    };
    if (!data) return failed("igClut without _pData");
    // A negative stride has to stop here, because the size check below casts it to unsigned.
    if (stride != 2 && stride != 4) {
        if (error) *error = "unsupported clut stride " + std::to_string(stride);
        return std::nullopt;
    }
    // The product is taken in 64 bits, so a huge entry count cannot wrap round and pass.
    if (uint64_t(entries) * uint64_t(stride) > data->size()) return failed("igClut data too small");
    if (entries > kMaxClutEntries) {
        if (error)
            *error = "igClut of " + std::to_string(entries) + " entries, more than " + std::to_string(kMaxClutEntries);
        return std::nullopt;
    }

    std::vector<ClutEntry> table(entries);
    const uint8_t* p = data->data();
    for (uint32_t i = 0; i < entries; ++i, p += stride) {
        if (stride == 4)
            table[i] = {p[0], p[1], p[2], igbScaleAlpha(p[3])};
        else
            table[i] = decode16(data::loadLe16(p));
    }
    // Only a full table is reordered; a 16-entry one stays as stored. In the first group entry 8
    // swaps with 16 and 15 with 23, in the next 40 with 48.
    if (table.size() == kSwizzledClutSize)
        for (size_t group = 0; group < kSwizzledClutSize; group += 32)
            for (size_t k = 8; k < 16; ++k) std::swap(table[group + k], table[group + k + 8]);
    return table;
}

std::optional<DecodedImage> igbDecodeImage(const IgbObject& image, std::string* error) {
    DecodedImage out;
    out.name = std::string(image.getString("_pNameString"));
    out.width = image.getUInt("_px", 0);
    out.height = image.getUInt("_py", 0);
    if (out.width == 0 || out.height == 0) return out;
    if (out.width > kMaxIgbImageSide || out.height > kMaxIgbImageSide)
        return fail(error, "image of " + std::to_string(out.width) + " x " + std::to_string(out.height) +
                               " texels, more than " + std::to_string(kMaxIgbImageSide) + " a side");

    const uint32_t indexBits = image.getUInt("_bitsIdx", 0);
    const uint32_t depth = image.getUInt("_bitsDepth", 0);
    // _bitsDepth wins when it is set; _bitsIdx fills in for a depth of 0.
    const uint32_t bits = depth != 0 ? depth : indexBits;
    static const std::vector<uint8_t> kNoData;
    const std::vector<uint8_t>* block = blockOf(image, "_pImage");
    // A missing block reads as empty data, so it fails the size checks below and needs no null
    // test of its own.
    const std::vector<uint8_t>& data = block ? *block : kNoData;
    const uint64_t count = uint64_t(out.width) * out.height;
    const IgbObject* clutObject = image.file ? image.file->objectAt(image.getRef("_pClut")) : nullptr;

    // Every size is checked against the data before the pixels are allocated.
    if (clutObject && indexBits != 0) {
        std::string clutError;
        const auto clut = igbDecodeClut(*clutObject, &clutError);
        if (!clut) return fail(error, clutError);
        if (indexBits == 8) {
            if (data.size() < count) return fail(error, "8-bit image data too small");
        } else if (indexBits == 4) {
            // Two texels share a byte and an odd count rounds up: 5 texels need 3 bytes. Rows are
            // packed with no padding between them.
            if (data.size() < (count + 1) / 2) return fail(error, "4-bit image data too small");
        } else {
            return fail(error, "unsupported index depth " + std::to_string(indexBits));
        }
        out.pixels.assign(count * 4, 0);
        for (uint64_t i = 0; i < count; ++i) {
            // The low nibble comes first: byte 0x21 gives index 1, then index 2.
            const uint8_t index = indexBits == 8 ? data[i] : uint8_t((i & 1) ? data[i / 2] >> 4 : data[i / 2] & 15);
            // An index past the end of the table leaves the zeros from assign, a transparent black
            // texel.
            if (index < clut->size()) put(out.pixels, i, (*clut)[index]);
        }
        return out;
    }

    if (bits == 32) {
        if (data.size() / 4 < count) return fail(error, "32-bit image data too small");
        out.pixels.assign(count * 4, 0);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = &data[i * 4];
            put(out.pixels, i, {p[0], p[1], p[2], igbScaleAlpha(p[3])});
        }
    } else if (bits == 24) {
        if (data.size() / 3 < count) return fail(error, "24-bit image data too small");
        out.pixels.assign(count * 4, 0);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = &data[i * 3];
            put(out.pixels, i, {p[0], p[1], p[2], 255});
        }
    } else if (bits == 16) {
        if (data.size() / 2 < count) return fail(error, "16-bit image data too small");
        out.pixels.assign(count * 4, 0);
        for (uint64_t i = 0; i < count; ++i) put(out.pixels, i, decode16(data::loadLe16(data.data() + i * 2)));
    } else {
        // An image with a depth of 8 and no table linked also ends here, since its indices have no
        // colours.
        return fail(error, "unsupported image format bits=" + std::to_string(bits));
    }
    return out;
}

}  // namespace zimbrel::alchemy
