/*
 * Keeps the status display as sprite nodes that live from build to releaseSprites and are changed
 * in place on each tick. tick builds them when the context flags allow the HUD and frees them when
 * they do not; in between, animate moves the shown values toward their targets, updateGlyphs
 * writes the numbers and reads the level, updateLevelUp compares that level with the last one, and
 * recolour sets the colours. The three dynamic textures outlive the nodes and come from
 * createTextures, which has to run before build can paint them.
 */
#include "game/hud/status_hud.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/items/character_access.h"
#include "game/items/item_menu.h"
#include "game/items/status_hud_tables.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {
constexpr uint32_t kGrey = 0x7F7F7F;
constexpr uint32_t kOpaque = 0x40u << 24;
constexpr uint32_t kFadeStep = 21;
constexpr uint32_t kFadeFull = 64;
constexpr int32_t kMoveStep = 3;
constexpr int32_t kLevelUpLastFrame = 19;
constexpr float kBarLeft = 100;
constexpr float kHpBarY = 41;
constexpr float kVtBarY = 63;
constexpr int kGaugeWidth = 64;
constexpr int kGaugeHeight = 4;

// How far each ring piece moves per tick of the level-up animation's first half.
constexpr float kRingStep[StatusHud::kRingPieces][2] = {
    {0, 0.1f}, {0.1f, 0}, {-0.1f, 0}, {0, -1.0f / 6}, {14.0f / 15, 0}, {0, 0.3f},
};

float textureSide(int texture, bool width) {
    const TextureBank& bank = TextureBank::instance();
    const int side = width ? bank.width(texture) : bank.height(texture);
    return side > 0 ? static_cast<float>(side) : 1.0f;
}

// Sets a node's texel rectangle from texels of its texture.
void setTexels(SpriteNode* node, float u0, float v0, float u1, float v1) {
    const float w = textureSide(node->texture, true);
    const float h = textureSide(node->texture, false);
    node->uL = u0 / w;
    node->vT = v0 / h;
    node->uR = u1 / w;
    node->vB = v1 / h;
}

SpriteNode* allocPiece(const HudPiece& p, int texture, float depth, int layer) {
    return SpriteList::instance().alloc(p.x, p.y, depth, p.w, p.h, p.u0, p.v0, p.u1, p.v1, texture, layer);
}

SpriteNode* allocCell(float x, float y, float w, float h) {
    return SpriteList::instance().alloc(x, y, -1, w, h, 0, 0, 0, 0, hudTextureGlyphs, 1);
}

void freeNode(SpriteNode*& node) {
    SpriteList::instance().free(node);
    node = nullptr;
}

template <size_t N>
void freeAll(std::array<SpriteNode*, N>& nodes) {
    for (SpriteNode*& node : nodes) freeNode(node);
}

void setColour(SpriteNode* node, uint32_t colour) {
    if (node) node->colour = colour;
}

// The min and max make the value land on its target: 10 goes to 12, not 13, and from 100 to 90 it
// passes 97, 94 and 91. Without them it would swing around the target.
int32_t stepToward(int32_t shown, int32_t target) {
    if (shown < target) return std::min(shown + kMoveStep, target);
    return std::max(shown - kMoveStep, target);
}

// The big level digits of texture 35: cells 10 wide in the row v 25..48.
void setLevelDigit(SpriteNode* cell, char c, float centreX) {
    if (!cell) return;
    float u0 = 0;
    float u1 = 0;
    const bool empty = !ui::menuBigDigitColumns(c, u0, u1);
    setTexels(cell, u0, empty ? 0 : 25, u1, empty ? 0 : 48);
    cell->cx = centreX;
    cell->cy = 47.5f;
    cell->hw = (u1 - u0) / 2;
    cell->hh = 11.5f;
}
}  // namespace

// A curve that gives low values more room: 100 gives about 52, 500 about 206 and 999 the full 275.
// Values should stay within 0 to 999, as past 999 the length falls again.
float statusHudBarLength(int32_t value) {
    const float x = static_cast<float>(value) / 999.0f;
    return 275.0f * (2 * x - x * x);
}

// Returns 1 to 4 and leaves 0 free as the unpainted state that build sets. With a maximum of 100,
// 29 gives 1, 30 gives 2, 50 gives 3 and 80 gives 4; a shown value of 0 also counts as 4.
int32_t statusHudGaugeBand(int32_t shown, int32_t maximum) {
    // In tenths, so a value right at a threshold is not below it.
    const int64_t s = int64_t(shown) * 10;
    const int64_t m = maximum;
    if (shown == 0 || s >= 8 * m) return 4;
    if (s < 3 * m) return 1;
    if (s < 5 * m) return 2;
    return 3;
}

void StatusHud::init() { *this = StatusHud{}; }

void StatusHud::createTextures() {
    TextureBank& bank = TextureBank::instance();
    barTexture = bank.createDynamic(4, 4);
    hpGaugeTexture = bank.createDynamic(kGaugeWidth, kGaugeHeight);
    vtGaugeTexture = bank.createDynamic(kGaugeWidth, kGaugeHeight);
}

void StatusHud::releaseTextures() {
    TextureBank& bank = TextureBank::instance();
    for (int32_t* slot : {&barTexture, &hpGaugeTexture, &vtGaugeTexture}) {
        bank.unload(*slot);
        *slot = -1;
    }
}

// Repaints only when the band differs from state, and returns the band for the caller to keep as
// the next state. A texture without pixels or of another size still yields the band, so painting
// is not tried again until the band changes or build resets the state to 0.
int32_t StatusHud::fillGauge(int32_t texture, int32_t shown, int32_t maximum, int32_t state) {
    static constexpr uint32_t kBandColour[5] = {0, 0x3333FF, 0x3355FF, 0x55FFFF, 0x44FF44};
    const int32_t band = statusHudGaugeBand(shown, maximum);
    if (band == state) return state;
    TextureBank& bank = TextureBank::instance();
    uint32_t* pixels = bank.pixels(texture);
    if (!pixels || bank.width(texture) != kGaugeWidth || bank.height(texture) != kGaugeHeight) return band;
    const uint32_t colour = kBandColour[band];
    for (int x = 0; x < kGaugeWidth; ++x) {
        const uint32_t edge = colour | (0x10u << 24);
        // Alpha climbs from 64 at the left to 253 at the right. A 65th column would reach 256 and
        // spill out of the top byte, so the slope of 3 depends on the width of 64.
        const uint32_t inner = colour | (static_cast<uint32_t>(0x40 + 3 * x) << 24);
        pixels[x] = pixels[3 * kGaugeWidth + x] = edge;
        pixels[kGaugeWidth + x] = pixels[2 * kGaugeWidth + x] = inner;
    }
    bank.upload(texture);
    return band;
}

// Stretches each bar from the fixed left edge by setting centre and half-width together: 999 gives
// centre 237.5 and half-width 137.5, so the bar spans 100 to 375. The value bars share the height
// of the maximum bars and differ in depth. Without an owner the last maxima stay.
void StatusHud::layoutGauges(bool maxOnly) {
    if (owner) {
        maxHp = owner->maxHp();
        maxVt = owner->maxVt();
    }
    const auto place = [](SpriteNode* bar, int32_t value, float y, float depth) {
        if (!bar) return;
        const float length = statusHudBarLength(value);
        bar->cx = kBarLeft + length / 2;
        bar->hw = length / 2;
        bar->cy = y;
        bar->hh = 2;
        bar->depth = depth;
        bar->uL = bar->vT = 0;
        bar->uR = bar->vB = 1;
        bar->colour = kOpaque | kGrey;
    };
    place(maxHpBar, maxHp, kHpBarY, -0.9f);
    place(maxVtBar, maxVt, kVtBarY, -0.9f);
    if (maxOnly) return;
    place(hpBar, hpShown, kHpBarY, -0.8f);
    place(vtBar, vtShown, kVtBarY, -0.8f);
}

// Jumps to the targets without the steps of animate. A mask of 0 means all three values; otherwise
// bits 1, 2 and 4 pick hp, vt and depth, so 3 leaves depth alone.
void StatusHud::commit(uint32_t mask) {
    if (mask == 0 || (mask & 1u) != 0) hpShown = hpTarget;
    if (mask == 0 || (mask & 2u) != 0) vtShown = vtTarget;
    if (mask == 0 || (mask & 4u) != 0) depthShown = depthTarget;
    if (!active) return;
    // layoutGauges takes the maxima from the owner, so it goes before fillGauge, which judges the
    // bands by them.
    layoutGauges(false);
    hpGaugeState = fillGauge(hpGaugeTexture, hpShown, maxHp, hpGaugeState);
    vtGaugeState = fillGauge(vtGaugeTexture, vtShown, maxVt, vtGaugeState);
}

void StatusHud::releaseSprites() {
    for (SpriteNode** node : {&hpBar, &maxHpBar, &vtBar, &maxVtBar, &hpLabel, &vtLabel, &depthUnit}) freeNode(*node);
    freeAll(hpGlyphs);
    freeAll(vtGlyphs);
    freeAll(depthGlyphs);
    freeAll(frame);
    releaseModeFrame();
    levelUpFrame = -1;
    active = 0;
}

void StatusHud::releaseModeFrame() { freeAll(modeFrame); }

void StatusHud::build() {
    // Shown values start at their targets and lastLevel at the current level, so neither the
    // gauges nor the level-up animation run for changes made while the HUD was away.
    if (owner) {
        level = lastLevel = owner->level();
        hpTarget = hpShown = owner->hp();
        vtTarget = vtShown = owner->vt();
        maxHp = owner->maxHpBase();
        maxVt = owner->maxVtBase();
    }
    releaseSprites();
    levelUpTicks = 0;
    hpGaugeState = vtGaugeState = 0;
    fade = 0;
    active = 1;

    TextureBank& bank = TextureBank::instance();
    if (uint32_t* back = bank.pixels(barTexture); back && bank.width(barTexture) == 4 && bank.height(barTexture) == 4) {
        for (int x = 0; x < 4; ++x) {
            back[x] = back[12 + x] = 0x7F222222;
            back[4 + x] = back[8 + x] = 0x7F444444;
        }
        bank.upload(barTexture);
    }
    SpriteList& sprites = SpriteList::instance();
    const auto bar = [&](int texture, int layer) {
        return sprites.alloc(0, 0, 0, 0, 0, 0, 0, textureSide(texture, true), textureSide(texture, false), texture,
                             layer);
    };
    maxHpBar = bar(barTexture, 1);
    maxVtBar = bar(barTexture, 1);
    hpBar = bar(hpGaugeTexture, 2);
    vtBar = bar(vtGaugeTexture, 2);
    hpGaugeState = fillGauge(hpGaugeTexture, hpShown, maxHp, hpGaugeState);
    vtGaugeState = fillGauge(vtGaugeTexture, vtShown, maxVt, vtGaugeState);
    layoutGauges(false);

    static constexpr std::array<float, 7> kValueX = {98, 106, 114, 123, 129, 137, 145};
    for (size_t i = 0; i < kValueX.size(); ++i) {
        const float w = i == 3 ? 5.0f : 7.0f;
        hpGlyphs[i] = allocCell(kValueX[i], 25, w, 12);
        vtGlyphs[i] = allocCell(kValueX[i], 48, w, 12);
    }
    depthGlyphs[0] = allocCell(46, 71, 6, 12);
    for (size_t i = 1; i < depthGlyphs.size(); ++i) depthGlyphs[i] = allocCell(44.0f + 8.0f * float(i), 71, 7, 12);
    depthUnit = sprites.alloc(109, 73, -1, 24, 10, 0, 48, 24, 58, hudTextureGlyphs, 1);
    hpLabel = sprites.alloc(76, 24, -1, 19, 13, 0, 11, 18, 24, hudTextureGlyphs, 1);
    vtLabel = sprites.alloc(76, 47, -1, 18, 13, 18, 11, 35, 24, hudTextureGlyphs, 1);

    float depth = -1;
    // The running slot fixes the order: frame pieces, ring pieces, edge pieces. updateLevelUp
    // looks for the ring from kFramePieces on, so the tables and the order of these loops have to
    // agree with the indices.
    size_t slot = 0;
    for (const HudPiece& piece : kStatusHudFrame) {
        frame[slot++] = allocPiece(piece, hudTextureFrame, depth, 1);
        depth += 0.01f;
    }
    for (const HudPiece& piece : kStatusHudRing) {
        frame[slot++] = allocPiece(piece, hudTextureFrame, depth, 1);
        depth += 0.01f;
    }
    {
        // The pieces framing the quick-item panel follow the right edge of a wide window.
        SpriteAnchorScope right(2);
        for (const HudPiece& piece : kStatusHudEdge) frame[slot++] = allocPiece(piece, hudTextureFrame, 1, 1);
    }
    frame[kLevelLabel] = sprites.alloc(21, 14, -1, 15, 13, 36, 12, 51, 25, hudTextureGlyphs, 0);
    frame[kLevelDigit0] = allocCell(10, 16, 11, 23);
    frame[kLevelDigit0 + 1] = allocCell(10, 16, 11, 23);
    levelDigitsAlpha = kFadeFull;
    mode = 0;
    buildModeFrame();
}

void StatusHud::buildModeFrame() {
    releaseModeFrame();
    SpriteList& sprites = SpriteList::instance();
    float depth = -1;
    for (size_t i = 0; i < kModePieces; ++i) {
        HudPiece piece{};  // mode 0: the pieces exist with no size
        if (mode == 2) piece = kTalkPromptBox[i];
        modeFrame[i] = allocPiece(piece, hudTexturePrompt, depth, 1);
        depth += 0.01f;
    }
    if (mode != 2) return;
    modeFrame[kModeIcon] = ui::menuButtonIcon(34, 115, -1, 16, 17, buttonMasks[3], true);
    modeFrame[kModeLabel] = sprites.alloc(53, 117, -1, 57, 13, 0, 0, 57, 13, hudTextureLabels, 1);
}

void StatusHud::animate() {
    bool gaugeMoved = false;
    bool depthMoved = false;
    if (hpShown != hpTarget) {
        hpShown = stepToward(hpShown, hpTarget);
        hpGaugeState = fillGauge(hpGaugeTexture, hpShown, maxHp, hpGaugeState);
        gaugeMoved = true;
    }
    if (vtShown != vtTarget) {
        vtShown = stepToward(vtShown, vtTarget);
        vtGaugeState = fillGauge(vtGaugeTexture, vtShown, maxVt, vtGaugeState);
        gaugeMoved = true;
    }
    if (depthShown != depthTarget) {
        // No clamp: the facade commits every depth it sets, so it cannot overshoot for long.
        depthShown += depthTarget >= depthShown ? kMoveStep : -kMoveStep;
        depthMoved = true;
    }
    // The value bars follow the shown values through the full layout.
    if (gaugeMoved || depthMoved) layoutGauges(false);
}

void StatusHud::updateGlyphs() {
    char text[16];
    if (hpGlyphs[0]) {
        // Three characters on either side of the slash match the seven cells laid out in build: 45
        // of 120 prints as a space and then 45/120.
        std::snprintf(text, sizeof text, "%3d/%3d", hpShown, maxHp);
        for (size_t i = 0; i < hpGlyphs.size(); ++i) glyphSetChar(hpGlyphs[i], text[i]);
        std::snprintf(text, sizeof text, "%3d/%3d", vtShown, maxVt);
        for (size_t i = 0; i < vtGlyphs.size(); ++i) glyphSetChar(vtGlyphs[i], text[i]);
    }
    if (depthGlyphs[0]) {
        std::snprintf(text, sizeof text, "%8d", -depthShown);
        for (size_t i = 0; i < depthGlyphs.size(); ++i) glyphSetChar(depthGlyphs[i], text[i]);
    }
    if (frame[kLevelDigit0] && owner) {
        level = owner->level();
        setLevelDigits();
    }
}

void StatusHud::setLevelDigits() {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", level);
    // Both layouts centre on 42.5: level 12 puts its digits at 36.5 and 48.5, while level 7 has a
    // space at 30.5 and the 7 at 42.5.
    const float base = level > 9 ? 31.0f : 25.0f;
    setLevelDigit(frame[kLevelDigit0], text[0], base + 5.5f);
    setLevelDigit(frame[kLevelDigit0 + 1], text[1], base + 17.5f);
}

// Frame -1 means no sprite. Frames 0 to 15 come from a 4 x 4 grid of 32 x 32 cells, 16 to 19 from
// a 2 x 2 grid in a second texture: 6 starts at texel 64, 32 and 19 at 32, 32.
void StatusHud::showLevelUpFrame(int32_t f) {
    SpriteNode*& sprite = frame[kLevelUpSprite];
    if (f == levelUpFrame && (sprite || f == -1)) return;
    freeNode(sprite);
    levelUpFrame = f;
    if (f < 0) return;
    float u = 0;
    float v = 0;
    int texture = hudTextureLevelUp;
    if (f < 16) {
        u = 32.0f * float(f % 4);
        v = 32.0f * float(f / 4);
    } else {
        texture = hudTextureLevelUpEnd;
        u = 32.0f * float(f % 2);
        v = 32.0f * float((f - 16) / 2);
    }
    sprite = SpriteList::instance().alloc(28, 31, 0, 32, 32, u, v, u + 32, v + 32, texture, 0);
}

void StatusHud::updateLevelUp() {
    ++levelUpTicks;
    // Each frame lasts three ticks, so the twenty frames take sixty.
    if (levelUpFrame != -1 && levelUpTicks > 2) {
        levelUpTicks = 0;
        showLevelUpFrame(levelUpFrame < kLevelUpLastFrame ? levelUpFrame + 1 : -1);
    }
    if (levelUpFrame == -1 && level != lastLevel) {
        levelUpTicks = 0;
        showLevelUpFrame(0);
    }
    // Updated even while an animation runs, so a level gained meanwhile does not start a second
    // one.
    lastLevel = level;
    if (levelUpFrame == -1) {
        levelDigitsAlpha = kFadeFull;
        return;
    }
    // Fades out by 4 a tick and reaches 0 after 16 ticks; the test keeps the unsigned value from
    // wrapping. The last three frames bring back 36, and the end of the animation sets the full
    // 64.
    if (levelUpFrame <= 9) levelDigitsAlpha = levelDigitsAlpha >= 4 ? levelDigitsAlpha - 4 : 0;
    if (levelUpFrame >= 17) levelDigitsAlpha = std::min(levelDigitsAlpha + 4, kFadeFull);
    // Frames 0 to 9 and 10 to 19 both last 30 ticks, so each ring piece returns to its place; the
    // fifth moves 28 to the right and back. Unequal halves would leave the ring displaced.
    const float direction = levelUpFrame <= 9 ? 1.0f : -1.0f;
    for (int i = 0; i < kRingPieces; ++i) {
        SpriteNode* piece = frame[static_cast<size_t>(kFramePieces + i)];
        if (!piece) continue;
        piece->cx += direction * kRingStep[i][0];
        piece->cy += direction * kRingStep[i][1];
    }
}

// Sets the colours anew, so one given to these nodes elsewhere lasts only until the next tick.
// Mode pieces keep their own lower 24 bits and take just the alpha from fade.
void StatusHud::recolour() {
    const uint32_t colour = kOpaque | kGrey;
    for (SpriteNode* node : {hpBar, maxHpBar, vtBar, maxVtBar, hpLabel, vtLabel, depthUnit}) setColour(node, colour);
    for (SpriteNode* node : hpGlyphs) setColour(node, colour);
    for (SpriteNode* node : vtGlyphs) setColour(node, colour);
    for (SpriteNode* node : depthGlyphs) setColour(node, colour);
    for (size_t i = 0; i < frame.size(); ++i) {
        const bool digit = i == size_t(kLevelDigit0) || i == size_t(kLevelDigit0 + 1);
        setColour(frame[i], digit ? (levelDigitsAlpha << 24) | kGrey : colour);
    }
    for (SpriteNode* node : modeFrame) {
        if (node) node->colour = (fade << 24) | (node->colour & 0xFFFFFFu);
    }
}

// recolour comes last so that nodes made by buildModeFrame or showLevelUpFrame in the same tick
// already carry the right colour. build puts fade back to 0 but a change of mode does not, so a
// talk prompt that appears once fade is full shows at full strength at once.
void StatusHud::tick(const HudContext& context) {
    using B = HudContext::Byte;
    const bool show = context[B::gameScene] && context[B::floorHud] && !context[B::menuPage] &&
                      !context[B::eventRuns] && !context[B::fade] && !context[B::talkState];
    if (!show) {
        if (active) releaseSprites();
        return;
    }
    if (!active) build();
    fade = std::min(fade + kFadeStep, kFadeFull);
    animate();
    updateGlyphs();
    if (context[B::talkPrompt] && mode != 2) {
        mode = 2;
        buildModeFrame();
    } else if (!context[B::talkPrompt] && mode == 2) {
        mode = 0;
        buildModeFrame();
    }
    updateLevelUp();
    recolour();
}

}  // namespace zimbrel::game
