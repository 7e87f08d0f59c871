// Small drawing helpers the menu pages share: the small number font, pad
// button icons, the volume slider's track, the menu's table sine and the
// width of a menu text.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {
struct SpriteNode;
}

namespace zimbrel::game::ui {

// Shows one character of the small number font (glyph row at v 0..12 of a
// 128-texel wide texture) on the sprite, with its half size; NUL clears it.
void menuGlyphSet(SpriteNode* sprite, char c);
// The texel columns of one big digit of texture 35 (row v 25..48); false for any
// other character. The ranking page and the status HUD's level draw them.
bool menuBigDigitColumns(char c, float& u0, float& u1);
// The texture and texel rectangle of a pad button's icon (the four face and
// four shoulder buttons); texture -1 for any other bit.
struct ButtonIcon {
    int texture = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
ButtonIcon menuButtonIconFor(uint32_t padBit);
// The icon of a pad button (one of the eight face and shoulder bits) centred
// in the given box; none for any other value or a texture that cannot load.
SpriteNode* menuButtonIcon(float x, float y, float depth, float w, float h, uint32_t padBit, bool layered);
// The game's 1024-step sine at a whole-degree angle.
float menuSinDeg(float degrees);
// The width of a menu text (scale 8 x 9, spacing 1, proportional); the
// printer keeps its own settings.
float menuTextWidth(const char* text);

// One piece of the volume sliders' track (texture 46, texels v 70..79): its
// left x on the game configuration page, width and texel columns.
struct MenuSliderPiece {
    float x, w, u0, u1;
};
inline constexpr int kMenuSliderPieces = 9;
inline constexpr std::array<MenuSliderPiece, kMenuSliderPieces> kMenuSliderTrack = {{
    {279, 18, 0, 18},
    {297, 20, 18, 38},
    {317, 20, 18, 38},
    {337, 20, 18, 38},
    {357, 20, 18, 38},
    {377, 20, 18, 38},
    {397, 20, 18, 38},
    {417, 20, 18, 38},
    {437, 18, 38, 56},
}};

}  // namespace zimbrel::game::ui
