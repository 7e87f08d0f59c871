/*
 * Builds, tints and frees the fixed set of sprites that make up the sound test's panel. The built
 * flag in the menus' statics ties the three calls together: a second build is ignored, a recolour
 * before the build does nothing, and a free lets the next build start over.
 */
#include "game/menus/sound_test_panel.h"

#include "game/menus/menu_host.h"
#include "game/menus/menu_page.h"
#include "game/ui2d/sprite_list.h"

namespace zimbrel::game::ui {

namespace {

constexpr int kSoundPanelSlot = 46;
constexpr int kBarSlot = 39;

struct TexRect {
    float u0, v0, u1, v1;
};

SoundTestPanel& soundTestPanel() { return menuStatics().soundTest; }

}  // namespace

void menuSoundTestPanelBuild() {
    SoundTestPanel& group = soundTestPanel();
    if (group.built) return;
    group.built = true;
    SpriteList& list = SpriteList::instance();
    size_t n = 0;
    // n moves on with each alloc: 28 frame pieces, one blank and the bar fill indices 0 to 29,
    // exactly kSprites. A further piece needs a larger kSprites.
    auto add = [&](float x, float y, float w, float h, TexRect r, int slot) {
        group.sprites[n++] = list.alloc(x, y, 1, w, h, r.u0, r.v0, r.u1, r.v1, slot, slot == kSoundPanelSlot ? 1 : 0);
    };
    // Ten 30-wide pieces from x 107 end at 407, where the 13-wide end pieces join on.
    for (int k = 0; k < 10; ++k) add(107 + 30.0f * static_cast<float>(k), 70, 30, 6, {93, 6, 103, 12}, kSoundPanelSlot);
    for (int k = 0; k < 10; ++k) add(107 + 30.0f * static_cast<float>(k), 106, 30, 6, {93, 0, 103, 6}, kSoundPanelSlot);
    add(407, 70, 13, 6, {103, 6, 116, 12}, kSoundPanelSlot);
    add(407, 106, 13, 6, {103, 0, 116, 6}, kSoundPanelSlot);
    add(427, 82, 15, 18, {116, 0, 128, 18}, kSoundPanelSlot);
    add(412, 76, 15, 30, {116, 18, 128, 48}, kSoundPanelSlot);
    add(99, 70, 8, 6, {85, 6, 93, 12}, kSoundPanelSlot);
    add(99, 106, 8, 6, {85, 0, 93, 6}, kSoundPanelSlot);
    add(96, 76, 9, 30, {76, 18, 85, 48}, kSoundPanelSlot);
    add(79, 71, 17, 40, {59, 8, 76, 48}, kSoundPanelSlot);
    group.sprites[n++] = list.allocBlank(kSoundPanelSlot, 1);
    add(105, 76, 307, 30, {50, 42, 58, 50}, kBarSlot);
}

void menuSoundTestPanelRecolour(uint32_t c) {
    SoundTestPanel& group = soundTestPanel();
    if (!group.built) return;
    for (SpriteNode* s : group.sprites) {
        // The sum keeps c's alpha intact while its low three bytes are zero: 0x80000000 gives
        // 0x807f7f7f.
        if (s) s->colour = c + 0x7f7f7f;
    }
}

void menuSoundTestPanelFree() {
    SoundTestPanel& group = soundTestPanel();
    group.built = false;
    for (SpriteNode*& s : group.sprites) menuFreeSprite(s);
}

}  // namespace zimbrel::game::ui
