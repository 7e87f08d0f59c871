#include "game/shell/text_language.h"

#include "data/string_table.h"

namespace zimbrel::game {

const char* stringsGet(std::int32_t id) {
    if (id < 0 || id >= data::StringTable::kCount) return "";
    const bool japanese = stringsLanguage() == TextLanguage::Japanese;
    // An English replacement needs no list, so it does not load the table.
    if (!japanese)
        if (const char* text = data::stringsEnglishOverride(id)) return text;
    return data::stringsLoad().get(id, japanese);
}

void stringsInit() { data::stringsLoad(); }

}  // namespace zimbrel::game
