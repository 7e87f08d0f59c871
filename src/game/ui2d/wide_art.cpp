/*
 * Looks up two optional pictures on first request and keeps the outcome, good or bad, in one
 * static store. A texture id of 0 stands for failure throughout, and wideArt turns it into null. A
 * folder set after a picture was tried has no effect on it until wideArtRelease resets the slots.
 */
#include "game/ui2d/wide_art.h"

#include <array>
#include <system_error>

#include "base_folders.h"
#include "game/ui2d/texture_bank.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

struct WideArtSlot {
    // Tells a slot not looked up yet from one that failed, since both hold texture id 0.
    bool tried = false;
    Texture2D texture{};
};

struct WideArtStore {
    std::array<WideArtSlot, 2> slots{};
    std::filesystem::path folder;
};

WideArtStore& store() {
    static WideArtStore art;
    return art;
}

Texture2D loadArt(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code form reports a missing or unreachable file as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return Texture2D{};
    Image image = textureLoadPng(path);
    if (image.data == nullptr) return Texture2D{};
    // The backend takes four bytes per pixel, whatever the PNG held.
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Texture2D texture = TextureBank::instance().backend().createMipmapped(image.width, image.height,
                                                                          static_cast<const uint8_t*>(image.data));
    UnloadImage(image);
    return texture;
}

}  // namespace

const Texture2D* wideArt(WideArtKind which) {
    WideArtSlot& slot = store().slots[static_cast<size_t>(which)];
    if (!slot.tried) {
        // Set before loading, so a missing file costs one lookup and one log line, not one per
        // call.
        slot.tried = true;
        const std::filesystem::path folder = store().folder.empty() ? exeDir() / "widescreen" : store().folder;
        const std::filesystem::path path =
            folder / (which == WideArtKind::Title ? "title_wide.png" : "options_wide.png");
        slot.texture = loadArt(path);
        logLine("widescreen art " + utf8Text(path) + (slot.texture.id != 0 ? "" : ": not used"));
    }
    return slot.texture.id != 0 ? &slot.texture : nullptr;
}

void wideArtRelease() {
    for (WideArtSlot& slot : store().slots) {
        if (slot.texture.id != 0) TextureBank::instance().backend().release(slot.texture);
        // Resetting the slot also clears the released id, so it cannot be handed out or released
        // twice; the chosen folder stays.
        slot = WideArtSlot{};
    }
}

void wideArtSetFolder(const std::filesystem::path& folder) { store().folder = folder; }

}  // namespace zimbrel::game
