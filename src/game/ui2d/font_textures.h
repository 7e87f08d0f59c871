// The font textures of the current text language: English uses four font
// sheets and the UI sheet, Japanese every slot up to the UI sheet.
#pragma once

namespace zimbrel::game {

// Unloads the font slots and loads those the language uses.
void fontTexturesLoad();

}  // namespace zimbrel::game
