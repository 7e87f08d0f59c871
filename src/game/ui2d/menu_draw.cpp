/*
 * Maps characters and pad-button bits to texel rectangles and writes them to sprites as fractions
 * of the texture's size. menuGlyphSet changes a sprite the caller already has, while
 * menuButtonIcon finds its rectangle through menuButtonIconFor, loads the texture when needed and
 * allocates the sprite. Two further helpers read a sine table by degrees and measure text through
 * the shared TextPrinter.
 */
#include "game/ui2d/menu_draw.h"

#include "alchemy/table_trig.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr float kFontWidth = 128;
constexpr int kFaceIconSlot = 40;
constexpr int kShoulderIconSlot = 39;
constexpr uint32_t kIconColour = 0x888888;

struct TexRect {
    float u0, v0, u1, v1;
};

void setRect(SpriteNode* s, TexRect r, float texHeight) {
    s->uL = r.u0 / kFontWidth;
    s->vT = r.v0 / texHeight;
    s->uR = r.u1 / kFontWidth;
    s->vB = r.v1 / texHeight;
}

// A height of zero or less is replaced by 128, so setRect can divide by the result without a
// check.
float textureHeight(int slot) {
    const int h = TextureBank::instance().height(slot);
    return h > 0 ? static_cast<float>(h) : kFontWidth;
}

}  // namespace

// Digits 1 to 7 are 10 texels wide from column 0 on, so '3' gives 20..30. The 8 and the 0 are 11
// wide, which breaks that step, so the last three have their columns written out.
bool menuBigDigitColumns(char c, float& u0, float& u1) {
    if (c >= '1' && c <= '7') {
        u0 = 10.0f * static_cast<float>(c - '1');
        u1 = u0 + 10;
    } else if (c == '8') {
        u0 = 70, u1 = 81;
    } else if (c == '9') {
        u0 = 81, u1 = 91;
    } else if (c == '0') {
        u0 = 91, u1 = 102;
    } else {
        u0 = u1 = 0;
        return false;
    }
    return true;
}

// The rectangle is zeroed first, so NUL and space show an empty one. NUL and '-' return without
// touching the half size, which stays what the sprite had before.
void menuGlyphSet(SpriteNode* s, char c) {
    if (!s) return;
    s->uL = s->vT = s->uR = s->vB = 0;
    if (c == '\0') return;
    if (c == ' ') {
        s->hw = 3.5f;
        s->hh = 6;
        return;
    }
    const float texHeight = textureHeight(s->texture);
    if (c == '%') {
        setRect(s, {117, 76, 126, 88}, texHeight);
        s->hw = 3.5f;
        s->hh = 6;
        return;
    }
    if (c == '-') {
        setRect(s, {75, 0, 79, 12}, texHeight);
        return;
    }
    TexRect r{63, 0, 70, 12};
    float halfWidth = 3.5f;
    switch (c) {
        case '/': r = {70, 0, 0.5875f * kFontWidth, 12}, halfWidth = 2.5f; break;
        case ':': r = {123, 0, 128, 12}; break;
        case 'D': r = {101, 0, 112, 12}, halfWidth = 5; break;
        case 'K': r = {81, 0, 87, 12}; break;
        case 'U': r = {112, 0, 123, 12}, halfWidth = 5; break;
        // '5' gets 4 * 7 = 28, so 28..35. '0' and characters without a case keep the starting
        // rectangle at 63..70.
        default:
            if (c >= '1' && c <= '9') {
                const float u = static_cast<float>(c - '1') * 7;
                r = {u, 0, u + 7, 12};
            }
            break;
    }
    setRect(s, r, texHeight);
    s->hw = halfWidth;
    s->hh = 6;
}

ButtonIcon menuButtonIconFor(uint32_t padBit) {
    switch (padBit) {
        case kPadCircle: return {kFaceIconSlot, 0, 0, 16, 17};
        case kPadCross: return {kFaceIconSlot, 16, 0, 32, 17};
        case kPadSquare: return {kFaceIconSlot, 32, 0, 48, 17};
        case kPadTriangle: return {kFaceIconSlot, 48, 0, 64, 17};
        case kPadL1: return {kShoulderIconSlot, 94, 26, 112, 41};
        case kPadR1: return {kShoulderIconSlot, 94, 11, 112, 26};
        case kPadL2: return {kShoulderIconSlot, 94, 58, 112, 75};
        case kPadR2: return {kShoulderIconSlot, 94, 41, 112, 58};
        default: return {};
    }
}

SpriteNode* menuButtonIcon(float x, float y, float depth, float w, float h, uint32_t padBit, bool layered) {
    const ButtonIcon icon = menuButtonIconFor(padBit);
    if (icon.texture < 0) return nullptr;
    TextureBank& bank = TextureBank::instance();
    if (!bank.isLoaded(icon.texture)) bank.load(icon.texture);
    SpriteNode* s = SpriteList::instance().alloc(x, y, depth, w, h, 0, 0, 1, 1, icon.texture, layered ? 1 : 0);
    if (!s) return nullptr;
    s->colour = kIconColour;
    s->cx = x + w / 2;
    s->cy = y + h / 2;
    s->uL = icon.u0 / kFontWidth;
    s->vT = icon.v0 / kFontWidth;
    s->uR = icon.u1 / kFontWidth;
    s->vB = icon.v1 / kFontWidth;
    return s;
}

float menuSinDeg(float degrees) {
    // The factor is 1024 / 360 steps per degree, so 90 becomes step 256. The mask wraps other
    // turns into 0..1023: -90 becomes -256 and then 768.
    const int index = static_cast<int>(degrees * 2.8444445f) & 1023;
    return alchemy::sineTable[static_cast<size_t>(index)];
}

float menuTextWidth(const char* text) {
    TextPrinter& printer = TextPrinter::instance();
    // The printer is shared, so these four values must be put back before returning, or later text
    // would come out with the settings used here.
    const float scaleX = printer.scaleX;
    const float scaleY = printer.scaleY;
    const float spacing = printer.spacing;
    const int proportional = printer.proportional;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.spacing = 1.0f;
    printer.proportional = 1;
    // The text goes in as an argument, not as the format, so a percent sign in it is not taken for
    // a directive.
    const float width = printer.measure("%s", text ? text : "");
    printer.scaleX = scaleX;
    printer.scaleY = scaleY;
    printer.spacing = spacing;
    printer.proportional = proportional;
    return width;
}

}  // namespace zimbrel::game::ui
