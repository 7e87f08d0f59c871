#include "game/ui2d/texture_bank.h"

#include <filesystem>
#include <system_error>

#include "base_folders.h"
#include "log.h"

namespace zimbrel::game {

namespace {
bool inRange(int slot) { return slot >= 0 && slot < TextureBank::kSlotCount; }

// The slots with a path so far (English column, relative to assets).
const char* slotPath(int slot) {
    switch (slot) {
        case 0: return "DATA/TEX_EN/TEXASCII.PNG";
        case 1: return "DATA/TEX_EN/FONT00.PNG";
        case 2: return "DATA/TEX_EN/FONT01.PNG";
        case 3: return "DATA/TEX_EN/FONT02.PNG";
        case 25: return "DATA/2D_EN/UI/TEX_UI27.PNG";
        case 26: return "DATA/TEX_EN/SUBTRACT.PNG";
        case 27: return "DATA/TEX_EN/NOISE_T.PNG";
        case 28: return "DATA/EXI/ZM.PNG";
        case 285: return "DATA/TEX_EN/C_SMOKE.PNG";
        default: return "";
    }
}
}  // namespace

TextureBank& TextureBank::instance() {
    static TextureBank bank;
    return bank;
}

bool TextureBank::isLoaded(int slot) const { return inRange(slot) && slots_[slot].loaded; }
int TextureBank::width(int slot) const { return isLoaded(slot) ? slots_[slot].width : 0; }
int TextureBank::height(int slot) const { return isLoaded(slot) ? slots_[slot].height : 0; }

std::string TextureBank::path(int slot) const {
    if (slot < 0 || slot > kLastPathSlot) return {};
    return slotPath(slot);
}

void TextureBank::load(int slot) {
    if (slot < 0 || slot > kLastPathSlot || slots_[slot].loaded) return;
    std::string relative = path(slot);
    if (relative.empty()) {
        logLine("texture: no path for id " + std::to_string(slot));
        return;
    }
    std::filesystem::path full = assetsDir() / relative;
    std::error_code ec;
    if (!std::filesystem::exists(full, ec)) full = assetsDir() / "PACKS" / "FONT" / relative;
    Image image = LoadImage(full.string().c_str());
    if (image.data == nullptr) {
        logLine("texture: failed to load " + full.string());
        return;
    }
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    if (texture.id == 0) {
        logLine("texture: failed to load " + full.string());
        return;
    }
    SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    SetTextureWrap(texture, TEXTURE_WRAP_CLAMP);
    Slot& s = slots_[slot];
    s.texture = texture;
    s.width = texture.width;
    s.height = texture.height;
    s.loaded = true;
}

void TextureBank::loadRange(int first, int last) {
    for (int slot = first; slot <= last; ++slot) load(slot);
}

const Texture2D* TextureBank::texture(int slot) const {
    return isLoaded(slot) ? &slots_[slot].texture : nullptr;
}

void TextureBank::unload(int slot) {
    if (!inRange(slot)) return;
    if (slots_[slot].loaded && slots_[slot].texture.id != 0) UnloadTexture(slots_[slot].texture);
    slots_[slot] = Slot{};
}

void TextureBank::unloadAll() {
    for (int slot = 0; slot < kSlotCount; ++slot) unload(slot);
}

}  // namespace zimbrel::game
