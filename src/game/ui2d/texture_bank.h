// The 297 texture slots of the 2D layer, addressed by id from all 2D code.
// Slots 0..285 load on demand from PNG files of the installed data (English
// paths built into the program); slots 286..296 are dynamic textures whose
// pixels game code writes in console units (alpha 0..128) and uploads.
// Slot 297 is the 2D layer's "no texture" id and is not a slot.
//
// The GPU side goes through a backend: the program uses rlgl; tests install
// one that keeps the pixels in memory, so the bank runs without a window.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "raylib.h"

namespace zimbrel::game {

// Where a slot's pixels go. `create` gets width x height RGBA8 pixels and
// returns a texture with id 0 when it fails.
class TextureBackend {
public:
    virtual ~TextureBackend() = default;
    virtual Texture2D create(int width, int height, const uint8_t* rgba) = 0;
    virtual void update(const Texture2D& texture, const uint8_t* rgba) = 0;
    virtual void release(const Texture2D& texture) = 0;
    // The texture's pixels as RGBA8 rows, top row first; false when they cannot be read.
    virtual bool read(const Texture2D& texture, std::vector<uint8_t>& rgba) = 0;
    // A texture for large pictures drawn scaled: mipmapped and trilinear where the backend can.
    virtual Texture2D createMipmapped(int width, int height, const uint8_t* rgba) {
        return create(width, height, rgba);
    }
};

// The real backend: rlgl textures with bilinear filtering, clamped at the edges.
TextureBackend& rlglTextureBackend();

class TextureBank {
public:
    static constexpr int kSlotCount = 297;
    static constexpr int kLastPathSlot = 285;
    static constexpr int kFirstDynamicSlot = 286;
    static constexpr int kNoTexture = 297;
    // PNGs come from the player's files: larger pictures are refused before decoding.
    static constexpr int kMaxImageSide = 8192;
    static constexpr int kFontPageSide = 128;

    static TextureBank& instance();

    TextureBank() = default;
    TextureBank(const TextureBank&) = delete;
    TextureBank& operator=(const TextureBank&) = delete;
    ~TextureBank();

    // Installs the GPU backend (null: rlgl). Only while every slot is empty.
    void setBackend(TextureBackend* backend);
    // The folder the slot paths are taken from (empty: the installed assets folder).
    void setAssetsFolder(const std::filesystem::path& folder) { assetsFolder_ = folder; }

    // False for an empty slot and for a number outside 0..296.
    bool isLoaded(int slot) const;
    int width(int slot) const;
    int height(int slot) const;
    // Loads a slot 0..285 that is not loaded yet from assets (or assets/PACKS/FONT);
    // a slot without a path or a file that cannot be loaded is logged and stays
    // empty, and is not tried again until the next scene (or unloadAll).
    void load(int slot);
    void loadRange(int first, int last);
    // The slot's texture, or null when it is not loaded.
    const Texture2D* texture(int slot) const;
    // The slot's data path (English column); empty when it has none.
    std::string path(int slot) const;
    // Releases one slot (outside 0..296, empty or kept: nothing).
    void unload(int slot);
    void unloadAll();
    // Loads a path slot when needed and keeps it through unload() until
    // releaseKept: a scene loads the textures of its pages and messages at its
    // init, so that showing one never reads a file inside a tick, and the
    // pages' own unloads on leaving leave them in place.
    void keep(int slot);
    bool isKept(int slot) const;
    // Unloads every kept slot; the scene's leave.
    void releaseKept();
    // Counts the PNG files read, for tests of what reads from disk when.
    uint32_t fileReads() const { return fileReads_; }

    // The first free dynamic slot (286..296) with width x height zeroed pixels
    // and a texture; -1 when all eleven are in use or the size is not positive.
    int createDynamic(int width, int height);
    // The pixel words (r, g, b, a bytes; console alpha) of a loaded dynamic slot, else null.
    uint32_t* pixels(int slot);
    // Sends a dynamic slot's pixels to its texture, alpha widened from 0..128 to 0..255.
    void upload(int slot);
    // Counts every load, creation and release of the slot: a texture id may be
    // reused after a release, the pair (slot, generation) never is.
    uint32_t generation(int slot) const;

    TextureBackend& backend() const;

private:
    struct Slot {
        bool loaded = false;
        bool dynamic = false;
        int width = 0;
        int height = 0;
        Texture2D texture{};
        std::vector<uint32_t> pixels;
    };
    std::array<Slot, kSlotCount> slots_{};
    std::array<uint32_t, kSlotCount> generations_{};
    std::array<bool, kSlotCount> kept_{};
    // 1 + the scene entry serial of a failed load; 0 for none.
    std::array<uint64_t, kSlotCount> failedInScene_{};
    uint32_t fileReads_ = 0;
    TextureBackend* backend_ = nullptr;
    std::filesystem::path assetsFolder_;
};

// Reads a PNG of the player's files, refusing anything that is not a PNG or
// whose header announces a picture beyond kMaxImageSide before decoding it;
// an image without data when it fails, with the reason in `errorText` (when given):
// why the file cannot be read, or kNotAPictureText (for a picture too large, followed
// by the size its header announces).
inline constexpr char kNotAPictureText[] = "not a picture the game can use";
Image textureLoadPng(const std::filesystem::path& path, std::string* errorText = nullptr);

// The console alpha 0..128 of a pixel word widened for the GPU (above 128: 255).
uint32_t widenConsoleAlpha(uint32_t pixel);

}  // namespace zimbrel::game
