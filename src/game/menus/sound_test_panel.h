// The sound test's panel group: the sprites of its two level bars, built once
// until freed, kept in the menus' statics across openings.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {
struct SpriteNode;
}

namespace zimbrel::game::ui {

// The sound test's panel group, built once until freed.
struct SoundTestPanel {
    static constexpr int kSprites = 30;
    bool built = false;
    std::array<SpriteNode*, kSprites> sprites{};
};
void menuSoundTestPanelBuild();
// Colours every sprite of the group c + 0x7f7f7f (c: an alpha in the top byte).
void menuSoundTestPanelRecolour(uint32_t c);
void menuSoundTestPanelFree();

}  // namespace zimbrel::game::ui
