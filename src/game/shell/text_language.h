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

// Loads the string table, then swaps the font textures of the texture bank
// (slots 0 to 25) for the language's: all 26 for Japanese, the four English
// fonts and the UI sheet for English.
void stringsInit();

}  // namespace zimbrel::game
