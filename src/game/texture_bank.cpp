#include "game/texture_bank.h"

namespace zimbrel::game {

namespace {
bool inRange(int slot) { return slot >= 0 && slot < TextureBank::kSlotCount; }
}  // namespace

TextureBank& TextureBank::instance() {
    static TextureBank bank;
    return bank;
}

bool TextureBank::isLoaded(int slot) const { return inRange(slot) && slots_[slot].loaded; }
int TextureBank::width(int slot) const { return isLoaded(slot) ? slots_[slot].width : 0; }
int TextureBank::height(int slot) const { return isLoaded(slot) ? slots_[slot].height : 0; }

void TextureBank::unload(int slot) {
    if (!inRange(slot)) return;
    slots_[slot] = Slot{};
}

void TextureBank::unloadAll() {
    for (int slot = 0; slot < kSlotCount; ++slot) unload(slot);
}

}  // namespace zimbrel::game

#include "data/string_table.h"

namespace zimbrel::game {

namespace {
// The string table swaps the font slots through these; loading by path is not
// part of the bank yet, so only the queries and the release are offered.
const bool kStringsHooksInstalled = [] {
    data::StringsTextureHooks& hooks = data::stringsTextureHooks();
    hooks.isLoaded = [](int slot) { return TextureBank::instance().isLoaded(slot); };
    hooks.unload = [](int slot) { TextureBank::instance().unload(slot); };
    return true;
}();
}  // namespace

}  // namespace zimbrel::game
