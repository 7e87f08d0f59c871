#include "game/shell/text_language.h"

#include "data/string_table.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {
constexpr int kFontSlotLast = 25;  // slots 0-24 fonts, 25 the UI sheet
constexpr int kEnglishFontSlotLast = 3;
constexpr int kUiSheetSlot = 25;
}  // namespace

const char* stringsGet(std::int32_t id) {
    if (id < 0 || id >= data::StringTable::kCount) return "";
    const bool japanese = stringsLanguage() == TextLanguage::Japanese;
    // An English replacement needs no list, so it does not load the table.
    if (!japanese)
        if (const char* text = data::stringsEnglishOverride(id)) return text;
    return data::stringsLoad().get(id, japanese);
}

void stringsInit() {
    data::stringsLoad();
    TextureBank& bank = TextureBank::instance();
    for (int slot = 0; slot <= kFontSlotLast; ++slot) bank.unload(slot);
    if (stringsLanguage() == TextLanguage::Japanese) {
        bank.loadRange(0, kFontSlotLast);
    } else {
        bank.loadRange(0, kEnglishFontSlotLast);
        bank.load(kUiSheetSlot);
    }
}

}  // namespace zimbrel::game
