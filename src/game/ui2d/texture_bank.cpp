/*
 * Holds textures in numbered slots. Low slots take their file paths from a table built once; load
 * reads the PNG, checks its header and chunks before decoding, and hands the pixels to a backend,
 * by default the rlgl one. Higher slots are given out by createDynamic and keep their pixels in
 * memory, where the caller changes them and then calls upload. A slot's generation number rises
 * whenever it gains or loses its texture, and a kept slot ignores unload until releaseKept or
 * unloadAll.
 */
#include "game/ui2d/texture_bank.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base_folders.h"
#include "file_status.h"
#include "game/shell/scene_entries.h"
#include "path_text.h"
#include "platform/log.h"
#include "rlgl.h"

namespace zimbrel::game {

namespace {

bool inRange(int slot) { return slot >= 0 && slot < TextureBank::kSlotCount; }
bool isFontPage(int slot) { return slot >= 1 && slot <= 3; }

// A PNG of the largest allowed size is far below this; anything bigger is not a texture of the game.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;

void addFour(std::vector<std::string>& paths, const std::string& stem) {
    // The order 00, 02, 01, 03 counts, since a path's place in the table is its slot: BG00A takes
    // slots 29 to 32, with `_02` at 30.
    for (const char* suffix : {"_00", "_02", "_01", "_03"}) paths.push_back(stem + suffix);
}

void addSuffixed(std::vector<std::string>& paths, const std::string& stem, std::initializer_list<const char*> list) {
    for (const char* suffix : list) paths.push_back(stem + suffix);
}

std::string twoDigits(int n) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The English paths of slots 0..285, without the ".PNG" ending.
std::vector<std::string> buildPathTable() {
    const std::string ui = "DATA/2D_EN/UI/";
    const std::string chr = "DATA/2D_EN/CHAR/";
    std::vector<std::string> p;
    p.reserve(TextureBank::kLastPathSlot + 1);
    p.push_back("DATA/TEX_EN/TEXASCII");
    for (const char* font : {"FONT00", "FONT01", "FONT02"}) p.push_back(std::string("DATA/TEX_EN/") + font);
    // Slots 4 to 24 have no file; the empty entries keep the later paths on their numbers.
    for (int slot = 4; slot <= 24; ++slot) p.emplace_back();
    p.push_back(ui + "TEX_UI27");
    p.push_back("DATA/TEX_EN/SUBTRACT");
    p.push_back("DATA/TEX_EN/NOISE_T");
    p.push_back("DATA/EXI/ZM");
    addFour(p, ui + "BG00A");
    // Fills slots 33 to 60 in exactly this order. TEX_UI12 and TEX_UI16 sit at 49 and 50 and again
    // at 68 and 69, so the repeats must not be removed.
    for (int n : {32, 33, 0, 1, 2, 3, 4, 5, 11, 34, 35, 6, 7, 8, 9, 10, 12, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 13})
        p.push_back(ui + "TEX_UI" + twoDigits(n));
    addSuffixed(p, ui + "BG01", {"_00", "_01"});
    addFour(p, ui + "BG02");
    for (int n : {37, 12, 16, 17}) p.push_back(ui + "TEX_UI" + twoDigits(n));
    addFour(p, ui + "OMAKE00");
    for (int n = 2; n <= 18; ++n) addFour(p, ui + "OMAKE" + twoDigits(n));
    for (const char* c : {"C00A", "C00B", "C00C"}) addSuffixed(p, chr + "CL_" + c, {"_00", "_01"});
    for (const char* c : {"C02A", "C03A", "C04A", "C04B", "C05A", "C06A", "C06B"})
        addSuffixed(p, chr + "CL_" + c, {"_00", "_01"});
    for (int n = 7; n <= 17; ++n) addSuffixed(p, chr + "CL_C" + twoDigits(n) + "A", {"_00", "_01"});
    p.push_back(chr + "CL_C18A");
    addSuffixed(p, chr + "CL_C19A", {"_00", "_01", "_02"});
    addSuffixed(p, chr + "CL_C20A", {"_00", "_01"});
    addSuffixed(p, chr + "CL_C21A", {"_00", "_01"});
    p.push_back(chr + "CL_C22A");
    for (const char* c : {"C23A", "C24A", "C27A"}) addSuffixed(p, chr + "CL_" + c, {"_00", "_01"});
    addSuffixed(p, chr + "CL_E01", {"A", "B", "C"});
    addSuffixed(p, chr + "CL_E02", {"A", "B", "C"});
    addSuffixed(p, chr + "CL_E03", {"A", "B", "C", "D"});
    for (int n = 4; n <= 17; ++n) addSuffixed(p, chr + "CL_E" + twoDigits(n), {"A", "B", "C"});
    addSuffixed(p, chr + "CL_E18", {"A", "B", "C", "D"});
    for (int n = 19; n <= 27; ++n) addSuffixed(p, chr + "CL_E" + twoDigits(n), {"A", "B", "C"});
    p.push_back(ui + "BG05_00");
    p.push_back(ui + "TEX_UI60");
    p.push_back("DATA/TEX_EN/C_SMOKE");
    // Empty entries stay empty, because load recognises a slot without a file by that.
    for (std::string& path : p)
        if (!path.empty()) path += ".PNG";
    return p;
}

const std::vector<std::string>& pathTable() {
    static const std::vector<std::string> table = buildPathTable();
    return table;
}

uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Deflate turns one byte into at most 1032 (a 258-byte copy per two-bit code); a picture
// whose rows would need more than that of its IDAT bytes is damaged, and is refused before
// the decoder sizes its buffers from the header.
constexpr uint64_t kDeflateMostBytesPerByte = 1032;

// The decoder's own bytes of a PNG's rows: a filter byte and the packed samples of each row
// (an interlaced picture's passes add at most seven rows' filter bytes per row).
uint64_t pngRowBytes(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
    uint64_t channels = 1;
    switch (colourType) {
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: break;  // grey and palette
    }
    // Samples are packed and each row is rounded up to whole bytes: 128 RGBA pixels of 8 bits take
    // 512 bytes, 513 with the filter byte.
    const uint64_t rowBits = uint64_t{width} * channels * (bitDepth == 0 ? 1 : bitDepth);
    return uint64_t{height} * (1 + (rowBits + 7) / 8);
}

// Whether every chunk lies within the file and the IDAT bytes can hold the picture's rows:
// the decoder grows its buffers by what a chunk's length claims, before reading it.
bool pngChunksFit(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height) {
    uint64_t idatBytes = 0;
    size_t at = 8;
    while (at + 8 <= bytes.size()) {  // a chunk's length and type, which the decoder acts on
        const uint64_t length = bigEndian32(bytes.data() + at);
        // A chunk has 12 bytes beside its data: length, type and checksum. The first test keeps
        // the subtraction in the second from wrapping below zero.
        if (at + 12 > bytes.size() || length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) idatBytes += length;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) break;
        at += 12 + static_cast<size_t>(length);
    }
    // Bytes 24 and 25 are the bit depth and colour type; the caller has already made sure they
    // exist. A 128 x 128 RGBA picture of 8 bits comes to 65664 + 896 = 66560 bytes and so needs at
    // least 65 bytes of IDAT.
    const uint64_t rows = pngRowBytes(width, height, bytes[24], bytes[25]) + uint64_t{height} * 7;
    return rows <= idatBytes * kDeflateMostBytesPerByte;
}

}  // namespace

// A failure is told by null data in the returned image; otherwise the caller owns the image and
// must release it with UnloadImage.
Image textureLoadPng(const std::filesystem::path& full, std::string* errorText) {
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(full, errorText, kMaxFileBytes);
    if (!bytes) return Image{};
    auto refuse = [&] {
        if (errorText) *errorText = kNotAPictureText;
        return Image{};
    };
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR has to be the first chunk, with its type at byte 12, width at 16, height at 20, bit
    // depth at 24 and colour type at 25, hence the minimum of 26 bytes.
    if (bytes->size() < 26 || std::memcmp(bytes->data(), kSignature, 8) != 0 ||
        std::memcmp(bytes->data() + 12, "IHDR", 4) != 0)
        return refuse();
    uint32_t width = bigEndian32(bytes->data() + 16);
    uint32_t height = bigEndian32(bytes->data() + 20);
    if (width == 0 || height == 0) return refuse();
    if (width > TextureBank::kMaxImageSide || height > TextureBank::kMaxImageSide) {
        if (errorText)
            *errorText = std::string(kNotAPictureText) + " (" + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, more than " + std::to_string(TextureBank::kMaxImageSide) + " a side)";
        return Image{};
    }
    if (!pngChunksFit(*bytes, width, height)) {
        if (errorText) {
            *errorText = kNotAPictureText;
            *errorText += " (its chunks do not hold its pixels)";
        }
        return Image{};
    }
    Image image = LoadImageFromMemory(".png", bytes->data(), static_cast<int>(bytes->size()));
    // The checks above rest on the header's size, so a picture decoded to any other size is
    // refused as well.
    if (image.data != nullptr && (image.width != static_cast<int>(width) || image.height != static_cast<int>(height))) {
        UnloadImage(image);
        return refuse();
    }
    if (image.data == nullptr) return refuse();
    return image;
}

namespace {

class RlglTextureBackend final : public TextureBackend {
public:
    Texture2D create(int width, int height, const uint8_t* rgba) override {
        Texture2D texture{};
        texture.id = rlLoadTexture(rgba, width, height, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
        // An id of 0 means that no texture was made; it goes back with zero size, and callers test
        // the id.
        if (texture.id == 0) return texture;
        texture.width = width;
        texture.height = height;
        texture.mipmaps = 1;
        texture.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
        SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
        SetTextureWrap(texture, TEXTURE_WRAP_CLAMP);
        return texture;
    }
    void update(const Texture2D& texture, const uint8_t* rgba) override {
        if (texture.id != 0) UpdateTexture(texture, rgba);
    }
    void release(const Texture2D& texture) override {
        if (texture.id != 0) rlUnloadTexture(texture.id);
    }
    bool read(const Texture2D& texture, std::vector<uint8_t>& rgba) override {
        if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) return false;
        void* pixels = rlReadTexturePixels(texture.id, texture.width, texture.height, texture.format);
        if (!pixels) return false;
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        // The factor 4 holds because create gives its textures a four-byte format. The buffer from
        // rlgl is copied and then has to be released here.
        rgba.assign(bytes, bytes + static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4);
        MemFree(pixels);
        return true;
    }
    Texture2D createMipmapped(int width, int height, const uint8_t* rgba) override {
        Texture2D texture = create(width, height, rgba);
        if (texture.id == 0) return texture;
        // The mipmaps come first: raylib's trilinear filter blends between levels only if the
        // texture already has more than one.
        GenTextureMipmaps(&texture);
        SetTextureFilter(texture, TEXTURE_FILTER_TRILINEAR);
        SetTextureWrap(texture, TEXTURE_WRAP_CLAMP);
        return texture;
    }
};

}  // namespace

TextureBackend& rlglTextureBackend() {
    static RlglTextureBackend backend;
    return backend;
}

uint32_t widenConsoleAlpha(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    // Alpha 0 to 128 is spread over 0 to 255: 64 becomes 127, 128 becomes 255, and anything above
    // is held at 255.
    a = a > 128 ? 255 : a * 255 / 128;
    return (pixel & 0x00FFFFFFu) | a << 24;
}

TextureBank& TextureBank::instance() {
    static TextureBank bank;
    return bank;
}

TextureBank::~TextureBank() {
    // At exit the GPU context may be gone: only the pixel buffers go with the bank.
}

TextureBackend& TextureBank::backend() const { return backend_ ? *backend_ : rlglTextureBackend(); }

void TextureBank::setBackend(TextureBackend* backend) {
    // The change is silently refused while any slot is loaded, because that texture would be
    // released by another backend than the one that created it. Null brings the rlgl backend back.
    for (const Slot& slot : slots_)
        if (slot.loaded) return;
    backend_ = backend;
}

// The range test comes first, so any slot number may be asked about; width and height answer 0 for
// a slot without a texture.
bool TextureBank::isLoaded(int slot) const { return inRange(slot) && slots_[slot].loaded; }
int TextureBank::width(int slot) const { return isLoaded(slot) ? slots_[slot].width : 0; }
int TextureBank::height(int slot) const { return isLoaded(slot) ? slots_[slot].height : 0; }

std::string TextureBank::path(int slot) const {
    if (slot < 0 || slot > kLastPathSlot) return {};
    return pathTable()[static_cast<size_t>(slot)];
}

void TextureBank::load(int slot) {
    if (slot < 0 || slot > kLastPathSlot || slots_[slot].loaded) return;
    // A scene that keeps a texture at its init and shows it later asks twice: a
    // missing file is read and logged once per scene.
    const uint64_t scene = sceneEntrySerial() + 1;
    if (failedInScene_[slot] == scene) return;
    // Marked before the attempt, so every failure below leaves the mark, and a successful load
    // clears it. The serial was raised by 1 to keep it apart from 0, which stands for no failure.
    failedInScene_[slot] = scene;
    std::string relative = path(slot);
    if (relative.empty()) {
        logLine("texture: no path for id " + std::to_string(slot));
        return;
    }
    const std::filesystem::path root = assetsFolder_.empty() ? assetsDir() : assetsFolder_;
    std::filesystem::path full = root / relative;
    // Any error while testing counts as "not there": the pack folder is tried instead.
    std::error_code ec;
    if (!std::filesystem::exists(full, ec)) full = root / "PACKS" / "FONT" / relative;
    ++fileReads_;
    std::string reason;
    Image image = textureLoadPng(full, &reason);
    if (image.data == nullptr) {
        logLine("texture: failed to load " + utf8Text(full) + ": " + reason);
        return;
    }
    // The backend expects four bytes per pixel, whatever layout the PNG had.
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Texture2D texture = backend().create(image.width, image.height, static_cast<const uint8_t*>(image.data));
    // Freed before the id is tested, so the failure path does not leak the image.
    UnloadImage(image);
    if (texture.id == 0) {
        logLine("texture: failed to load " + utf8Text(full));
        return;
    }
    if (isFontPage(slot) && (texture.width != kFontPageSide || texture.height != kFontPageSide)) {
        logLine("texture: font page " + utf8Text(full) + " is " + std::to_string(texture.width) + " x " +
                std::to_string(texture.height) + ", glyphs are placed for 128 x 128");
    }
    // The slot is filled only after the last step that can fail, so a failed load leaves it
    // unloaded and its generation unchanged.
    Slot& s = slots_[slot];
    s.texture = texture;
    s.width = texture.width;
    s.height = texture.height;
    s.dynamic = false;
    s.loaded = true;
    failedInScene_[slot] = 0;
    ++generations_[slot];
}

void TextureBank::loadRange(int first, int last) {
    for (int slot = first; slot <= last; ++slot) load(slot);
}

const Texture2D* TextureBank::texture(int slot) const {
    // The pointer leads into the bank's own slot, which unload empties in place, so ask again
    // after an unload instead of keeping it.
    return isLoaded(slot) ? &slots_[slot].texture : nullptr;
}

void TextureBank::unload(int slot) {
    if (!isLoaded(slot) || kept_[slot]) return;
    backend().release(slots_[slot].texture);
    // A fresh Slot also drops the pixel buffer of a dynamic slot, so pointers obtained from pixels
    // end here.
    slots_[slot] = Slot{};
    ++generations_[slot];
}

void TextureBank::unloadAll() {
    // The keep marks must go first, or unload would pass over those slots. Clearing the failure
    // marks lets a missing file be tried again within the same scene.
    kept_.fill(false);
    failedInScene_.fill(0);
    for (int slot = 0; slot < kSlotCount; ++slot) unload(slot);
}

void TextureBank::keep(int slot) {
    if (slot < 0 || slot > kLastPathSlot) return;
    load(slot);
    // Only a slot that is really loaded gets the mark, so a failed load leaves nothing kept.
    kept_[slot] = slots_[slot].loaded;
}

bool TextureBank::isKept(int slot) const { return inRange(slot) && kept_[slot]; }

void TextureBank::releaseKept() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!kept_[slot]) continue;
        // Cleared before the call, since unload skips kept slots.
        kept_[slot] = false;
        unload(slot);
    }
}

int TextureBank::createDynamic(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return -1;
    // The lowest free slot is taken; -1 tells the caller that the size was refused or that no slot
    // is free.
    for (int slot = kFirstDynamicSlot; slot < kSlotCount; ++slot) {
        Slot& s = slots_[slot];
        if (s.loaded) continue;
        s.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        s.texture = backend().create(width, height, reinterpret_cast<const uint8_t*>(s.pixels.data()));
        s.width = width;
        s.height = height;
        s.loaded = true;
        s.dynamic = true;
        ++generations_[slot];
        return slot;
    }
    return -1;
}

uint32_t* TextureBank::pixels(int slot) {
    if (!isLoaded(slot) || !slots_[slot].dynamic) return nullptr;
    // Points to width * height values with alpha in console units. Changes stay in memory until
    // upload sends them.
    return slots_[slot].pixels.data();
}

uint32_t TextureBank::generation(int slot) const { return inRange(slot) ? generations_[slot] : 0; }

void TextureBank::upload(int slot) {
    if (!isLoaded(slot) || !slots_[slot].dynamic) return;
    const Slot& s = slots_[slot];
    // Widening works on a copy, so the buffer keeps its console units and can be uploaded again:
    // done in place, an alpha of 64 would become 127 and on the next call 253.
    std::vector<uint32_t> widened(s.pixels.size());
    for (size_t i = 0; i < s.pixels.size(); ++i) widened[i] = widenConsoleAlpha(s.pixels[i]);
    backend().update(s.texture, reinterpret_cast<const uint8_t*>(widened.data()));
}

}  // namespace zimbrel::game
