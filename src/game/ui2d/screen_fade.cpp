/*
 * Moves a colour quad from one colour to another in equal steps per tick. start() creates the quad
 * if needed and works out a step for each of the four channels; update() applies the steps, lands
 * exactly on the target and frees the quad one tick later unless kKeep is set. The channels stay
 * floats between ticks and are packed into bytes for the sprite, so small steps are not lost.
 */
#include "game/ui2d/screen_fade.h"

#include "game/ui2d/sprite_list.h"

namespace zimbrel::game {

namespace {

std::array<float, 4> channelsOf(uint32_t colour) {
    return {static_cast<float>(colour & 0xff), static_cast<float>((colour >> 8) & 0xff),
            static_cast<float>((colour >> 16) & 0xff), static_cast<float>((colour >> 24) & 0xff)};
}

constexpr int kBlankTexture = 297;

}  // namespace

void ScreenFade::reset() {
    if (sprite) SpriteList::instance().free(sprite);
    sprite = nullptr;
    fadeFlags = 0;
    framesLeft = 0;
    current = target = step = {};
}

uint32_t ScreenFade::packedCurrent() const {
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast drops the fraction, so 127.9 is shown as 127. Channel i lands in byte i, the
        // order channelsOf() reads.
        packed |= (static_cast<uint32_t>(static_cast<int32_t>(current[i])) & 0xff) << (8 * i);
    }
    return packed;
}

void ScreenFade::start(uint32_t colour, int32_t frames, int32_t keep) {
    std::array<float, 4> channels = channelsOf(colour);
    if (frames == 0) {
        // With 0 frames only the current channels change; they are the starting colour of the next
        // fade.
        current = channels;
    } else {
        if (!sprite) {
            sprite = SpriteList::instance().allocBlank(kBlankTexture, 1);
            if (!sprite) return;
        }
        // Centred on the 512 x 448 screen with 8 units to spare on each side.
        sprite->cx = 256;
        sprite->cy = 224;
        sprite->depth = 30;
        sprite->hw = 264;
        sprite->hh = 232;
        sprite->colour = packedCurrent();
        framesLeft = frames;
        target = channels;
        // Alpha going from 0 to 128 in 32 frames gets a step of 4 per tick.
        for (int i = 0; i < 4; ++i) step[i] = (target[i] - current[i]) / static_cast<float>(frames);
    }
    fadeFlags = (fadeFlags & ~kKeep) | (keep == 1 ? kKeep : 0u);
}

void ScreenFade::freeze(int32_t on) { fadeFlags = (fadeFlags & ~kFrozen) | (on == 1 ? kFrozen : 0u); }

void ScreenFade::update() {
    if (!sprite || (fadeFlags & kFrozen)) return;
    framesLeft -= 1;
    // With 2 frames, the first tick adds a step, the second sets the target, and the third gets
    // here and frees the quad. The target colour is therefore set before the quad goes.
    if (framesLeft < 0) {
        if ((fadeFlags & kKeep) == 0) {
            SpriteList::instance().free(sprite);
            sprite = nullptr;
        }
        framesLeft = 0;
        return;
    }
    if (framesLeft == 0) {
        current = target;
    } else {
        for (int i = 0; i < 4; ++i) {
            float next = current[i] + step[i];
            // Rounding in the sums may carry a channel past its target, so it is held there in
            // either direction.
            if (step[i] > 0 && next > target[i]) next = target[i];
            if (step[i] < 0 && next < target[i]) next = target[i];
            current[i] = next;
        }
    }
    sprite->colour = packedCurrent();
}

}  // namespace zimbrel::game
