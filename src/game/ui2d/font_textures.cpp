/*
 * Swaps the font sheets to suit the current text language, emptying the slots before loading.
 */
#include "game/ui2d/font_textures.h"

#include "game/shell/text_language.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {
constexpr int kFontSlotLast = 25;  // slots 0-24 fonts, 25 the UI sheet
constexpr int kEnglishFontSlotLast = 3;
constexpr int kUiSheetSlot = 25;
}  // namespace

void fontTexturesLoad() {
    TextureBank& bank = TextureBank::instance();
    // All 26 slots are emptied whatever the language, so Japanese sheets in 4 to 24 do not stay
    // loaded under English.
    for (int slot = 0; slot <= kFontSlotLast; ++slot) bank.unload(slot);
    if (stringsLanguage() == TextLanguage::Japanese) {
        bank.loadRange(0, kFontSlotLast);
    } else {
        bank.loadRange(0, kEnglishFontSlotLast);
        bank.load(kUiSheetSlot);
    }
}

}  // namespace zimbrel::game
