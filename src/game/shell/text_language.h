// The language of the game's fixed texts and the font textures that go with it.
// English at start; the string table reader hands out both lists and this
// unit picks one.
#pragma once

#include <cstdint>

namespace zimbrel::game {

enum class TextLanguage : std::int32_t { English = 0, Japanese = 1 };

TextLanguage stringsLanguage();
void stringsSetLanguage(TextLanguage language);

// Text `id` of the boot executable's string table in the current language
// (English replacements need no table); empty for an unknown id. Valid for the
// program's lifetime.
const char* stringsGet(std::int32_t id);

// Loads the string table (the language's font textures: ui2d/font_textures.h).
void stringsInit();

}  // namespace zimbrel::game
