/*
 * Supplies the drawing helpers that menu pages share: glyph and digit rectangles, pad button
 * icons, a sine lookup, text measuring and the sound test panel. The glyph helpers retarget
 * existing sprites or just return coordinates, while menuButtonIcon allocates a sprite that its
 * caller has to free. The sound test panel lives in the shared menu statics, so its build,
 * recolour and free functions work on one group guarded by its built flag.
 */
#include "game/menus/menu_draw.h"

#include "alchemy/table_trig.h"
#include "game/menus/menu_host.h"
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
constexpr int kPanelSlot = 46;
constexpr int kBarSlot = 39;

struct TexRect {
    float u0, v0, u1, v1;
};

void setRect(SpriteNode* s, TexRect r, float texHeight) {
    s->uL = r.u0 / kFontWidth;
    s->vT = r.v0 / texHeight;
    s->uR = r.u1 / kFontWidth;
    s->vB = r.v1 / texHeight;
}

// Falls back to 128 when the bank gives no height, so the division in setRect never meets zero.
float textureHeight(int slot) {
    const int h = TextureBank::instance().height(slot);
    return h > 0 ? static_cast<float>(h) : kFontWidth;
}

// The icon's texture and texel rectangle, or slot -1 for a value that is no button.
SoundTestPanel& soundTestPanel() { return menuStatics().soundTest; }

}  // namespace

// Columns are 10 texels wide, except 8 and 0 with 11, so '3' gives 20 to 30. Any other character
// yields an empty column and false.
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

// Points an existing sprite at a character; the sprite must already carry its texture, whose
// height scales the coordinates.
void menuGlyphSet(SpriteNode* s, char c) {
    if (!s) return;
    // Starts from an empty rectangle, which is all that a terminator or a space needs to draw
    // nothing.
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
    // The default rectangle is the zero, which follows nine digits of 7 texels at 9 * 7 = 63.
    // Characters without a case of their own show it too, while '5' maps to 28 to 35.
    TexRect r{63, 0, 70, 12};
    float halfWidth = 3.5f;
    switch (c) {
        case '/': r = {70, 0, 0.5875f * kFontWidth, 12}, halfWidth = 2.5f; break;
        case ':': r = {123, 0, 128, 12}; break;
        case 'D': r = {101, 0, 112, 12}, halfWidth = 5; break;
        case 'K': r = {81, 0, 87, 12}; break;
        case 'U': r = {112, 0, 123, 12}, halfWidth = 5; break;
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

// Matches exactly one button bit; a mask with two bits set finds no case and gets the empty icon.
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
    // A value that is no button yields null, as does a failed allocation, so callers have to test
    // the result.
    if (icon.texture < 0) return nullptr;
    TextureBank& bank = TextureBank::instance();
    if (!bank.isLoaded(icon.texture)) bank.load(icon.texture);
    SpriteNode* s = SpriteList::instance().alloc(x, y, depth, w, h, 0, 0, 1, 1, icon.texture, layered ? 1 : 0);
    if (!s) return nullptr;
    // The alpha byte is zero here; the owner sets the visible colour afterwards, as
    // KeyAssignPage::update does.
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
    // The factor is 1024 / 360, so 90 degrees gives entry 256. The mask wraps full turns and
    // negative angles: -90 becomes -256 and then 768.
    const int index = static_cast<int>(degrees * 2.8444445f) & 1023;
    return alchemy::sineTable[static_cast<size_t>(index)];
}

float menuTextWidth(const char* text) {
    TextPrinter& printer = TextPrinter::instance();
    // The printer is shared, so its settings are saved, replaced by the menu text settings for the
    // measurement, and put back before returning.
    const float scaleX = printer.scaleX;
    const float scaleY = printer.scaleY;
    const float spacing = printer.spacing;
    const int proportional = printer.proportional;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.spacing = 1.0f;
    printer.proportional = 1;
    const float width = printer.measure("%s", text ? text : "");
    printer.scaleX = scaleX;
    printer.scaleY = scaleY;
    printer.spacing = spacing;
    printer.proportional = proportional;
    return width;
}

void menuSoundTestPanelBuild() {
    SoundTestPanel& group = soundTestPanel();
    if (group.built) return;
    group.built = true;
    SpriteList& list = SpriteList::instance();
    size_t n = 0;
    auto add = [&](float x, float y, float w, float h, TexRect r, int slot) {
        group.sprites[n++] = list.alloc(x, y, 1, w, h, r.u0, r.v0, r.u1, r.v1, slot, slot == kPanelSlot ? 1 : 0);
    };
    // Ten tiles of 30 run from x 107 to 407, where the right end pieces take over.
    for (int k = 0; k < 10; ++k) add(107 + 30.0f * static_cast<float>(k), 70, 30, 6, {93, 6, 103, 12}, kPanelSlot);
    for (int k = 0; k < 10; ++k) add(107 + 30.0f * static_cast<float>(k), 106, 30, 6, {93, 0, 103, 6}, kPanelSlot);
    add(407, 70, 13, 6, {103, 6, 116, 12}, kPanelSlot);
    add(407, 106, 13, 6, {103, 0, 116, 6}, kPanelSlot);
    add(427, 82, 15, 18, {116, 0, 128, 18}, kPanelSlot);
    add(412, 76, 15, 30, {116, 18, 128, 48}, kPanelSlot);
    add(99, 70, 8, 6, {85, 6, 93, 12}, kPanelSlot);
    add(99, 106, 8, 6, {85, 0, 93, 6}, kPanelSlot);
    add(96, 76, 9, 30, {76, 18, 85, 48}, kPanelSlot);
    add(79, 71, 17, 40, {59, 8, 76, 48}, kPanelSlot);
    group.sprites[n++] = list.allocBlank(kPanelSlot, 1);
    // The fill spans x 105 to 412, exactly between the left side piece ending at 105 and the right
    // one starting at 412.
    add(105, 76, 307, 30, {50, 42, 58, 50}, kBarSlot);
}

void menuSoundTestPanelRecolour(uint32_t c) {
    SoundTestPanel& group = soundTestPanel();
    if (!group.built) return;
    for (SpriteNode* s : group.sprites) {
        // c carries the alpha in its top byte: 0x40000000 gives 0x407f7f7f. Colour bits in c could
        // carry over into the alpha.
        if (s) s->colour = c + 0x7f7f7f;
    }
}

void menuSoundTestPanelFree() {
    SoundTestPanel& group = soundTestPanel();
    group.built = false;
    for (SpriteNode*& s : group.sprites) menuFreeSprite(s);
}

}  // namespace zimbrel::game::ui
