// The shared look of the menu pages: the dropping title, the title bar and
// strip, the frame ornament, the picture background and the help window.
#include <cstring>

#include "game/hud/game_ui.h"
#include "game/menus/menu_page.h"
#include "game/menus/menu_panel_table.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"

namespace zimbrel::game::ui {

namespace {

constexpr int kLettersSlot = 44;
constexpr int kFrameSlot = 49;
constexpr int kPanelSlot = 46;
constexpr int kPanelBodySlot = 37;
constexpr int kPictureSlot = 61;
constexpr int kPictureLowerSlot = 62;
constexpr uint32_t kChromeColour = 0x407f7f7f;
constexpr uint32_t kTitleBarColour = 0x703f3f3f;
constexpr int kLayered = 1;
constexpr float kTitleLeft = 26;
constexpr float kTitleGap = 16;
constexpr float kTitleBarStop = 256;
constexpr float kTitleBarStep = 32;
constexpr float kTitleStripStep = 16;
constexpr float kScreenWidth = 512;
constexpr float kPanelDepth = 1.1f;
constexpr float kPanelBodyDepth = 1.0f;
constexpr float kWindowLeft = 26;
constexpr float kWindowRight = 486;

// Texture slot and texel rectangle of one title letter; its width is also how far the pen
// advances.
struct Glyph {
    int slot;
    float u0, v0, u1, v1;
};

// clang-format off
constexpr std::array<Glyph, 26> kTitleGlyphs = {{
    {44, 0, 0, 28, 32},    {44, 28, 0, 53, 32},   {44, 53, 0, 79, 32},   {44, 79, 0, 106, 32},
    {44, 0, 32, 24, 64},   {44, 24, 32, 46, 64},  {44, 46, 32, 73, 64},  {44, 73, 32, 99, 64},
    {44, 106, 0, 115, 32}, {44, 99, 32, 117, 64}, {44, 0, 64, 25, 96},   {44, 25, 64, 45, 96},
    {44, 45, 64, 77, 96},  {44, 77, 64, 103, 96}, {44, 0, 96, 29, 128},  {44, 103, 64, 128, 96},
    {45, 24, 32, 53, 69},  {44, 29, 96, 56, 128}, {44, 56, 96, 80, 128}, {44, 80, 96, 102, 128},
    {44, 102, 96, 126, 128}, {45, 0, 0, 28, 32},  {45, 28, 0, 58, 32},   {45, 58, 0, 87, 32},
    {45, 87, 0, 113, 32},  {45, 0, 32, 24, 64},
}};

struct FramePiece {
    float x, y, w, h, u0, v0, u1, v1;
};

constexpr std::array<FramePiece, MenuPage::kFramePieces> kFrameLayout = {{
    {9, 351, 9, 18, 9, 0, 18, 18},    {9, 369, 9, 18, 9, 0, 18, 18},    {9, 387, 9, 18, 9, 0, 18, 18},
    {9, 405, 9, 18, 9, 0, 18, 18},    {9, 423, 9, 18, 9, 0, 18, 18},    {0, 351, 7, 18, 9, 18, 16, 36},
    {0, 369, 7, 18, 9, 18, 16, 36},   {0, 387, 7, 18, 9, 18, 16, 36},   {0, 405, 7, 18, 9, 18, 16, 36},
    {0, 423, 7, 18, 9, 18, 16, 36},   {0, 301, 9, 50, 0, 0, 9, 50},     {9, 329, 4, 22, 18, 0, 22, 22},
    {9, 307, 2, 22, 22, 0, 24, 22},   {9, 285, 2, 22, 24, 0, 26, 22},   {11, 314, 6, 3, 9, 36, 15, 39},
    {0, 441, 23, 7, 70, 2, 93, 9},    {23, 436, 10, 12, 16, 22, 26, 34}, {33, 439, 44, 9, 26, 0, 70, 9},
    {77, 439, 41, 2, 70, 0, 111, 2},  {77, 441, 29, 7, 93, 2, 122, 9},  {114, 441, 6, 7, 9, 39, 15, 46},
    {84, 432, 3, 7, 15, 38, 18, 45},
}};
// clang-format on

SpriteNode* makeSprite(float x, float y, float depth, float w, float h, float u0, float v0, float u1, float v1,
                       int slot, int layer) {
    SpriteNode* s = SpriteList::instance().alloc(x, y, depth, w, h, u0, v0, u1, v1, slot, layer);
    if (s) s->colour = kChromeColour;
    return s;
}

// Indices into menuPanelPieces(), so these ranges have to follow the order of that table.
bool isLeftEndPiece(int i) { return (i >= 0 && i <= 3) || i == 58; }
bool isRightEndPiece(int i) { return (i >= 4 && i <= 11) || i == 59 || i == 60; }

}  // namespace

// Lays out capital letters from the left, and any other character, the zero padding included, only
// moves the pen by 16. For "KEY ASSIGN" the K, E and Y are 25, 24 and 26 wide, so they start at x
// 26, 51 and 75, and the A after the space starts at 117. freeFrame releases these sprites only if
// buildFrame has run.
void MenuPage::buildTitle(const char* text) {
    std::array<char, kTitleBytes> letters{};
    // strnlen bounds the copy, so a longer text is cut to kTitleBytes. A full buffer has no
    // terminator, which is fine because the loop below counts bytes.
    if (text) std::memcpy(letters.data(), text, strnlen(text, letters.size()));
    titleBar = makeSprite(kScreenWidth, 40, 0.5f, 512, 4, 0, 0, 1, 1, SpriteList::kUntextured, 0);
    if (titleBar) {
        titleBar->colour = kTitleBarColour;
        titleBar->flags = spriteFlagStretchWide;
    }
    const int gradient = WindowGradient::instance().textureId();
    if (gradient >= 0) {
        titleStrip = makeSprite(kScreenWidth, 41, 0.5f, 220, 2, 0, 0, 32, 1, gradient, kLayered);
        if (titleStrip) titleStrip->flags = spriteFlagSlideWide;
    }
    float pen = 0;
    for (int i = 0; i < kTitleBytes; ++i) {
        const char c = letters[static_cast<size_t>(i)];
        if (c < 'A' || c > 'Z') {
            pen += kTitleGap;
            continue;
        }
        const Glyph& g = kTitleGlyphs[static_cast<size_t>(c - 'A')];
        const float w = g.u1 - g.u0;
        SpriteNode* s =
            makeSprite(kTitleLeft + pen, titleSlide, 0.9f, w, g.v1 - g.v0, g.u0, g.v0, g.u1, g.v1, g.slot, kLayered);
        if (s) {
            // The texture coordinates are set as fractions of the sheet, taking slot 44 as 128
            // high and the other letter sheet as 64.
            const float texHeight = g.slot == kLettersSlot ? 128.0f : 64.0f;
            s->cy = kTitleStart;
            s->uL = g.u0 / 128.0f;
            s->vT = g.v0 / texHeight;
            s->uR = g.u1 / 128.0f;
            s->vB = g.v1 / texHeight;
        }
        titleLetters[static_cast<size_t>(i)] = s;
        pen += w;
    }
}

void MenuPage::animateTitle() {
    // Relies on a title that begins with A to Z. With no first letter nothing moves and
    // titleSettled is not set here, so a page that waits for it stays waiting.
    if (!titleLetters[0]) return;
    for (SpriteNode* s : titleLetters) {
        if (s) s->cy = s->hh + titleSlide;
    }
    const bool fading = menuFadeRuns();
    // Slides the bar in from the right: a 512 wide bar whose left edge starts at 512 has its
    // centre at 768 and needs 16 steps of 32 to reach 256.
    if (titleBar && titleBar->cx > kTitleBarStop && !fading) titleBar->cx -= kTitleBarStep;
    if (titleStrip && !fading) {
        titleStrip->cx -= kTitleStripStep;
        // Once far off the left side, the strip restarts with its left edge at 512, so it passes
        // over and over. Like the bar, it holds still during a fade.
        if (titleStrip->cx < -kScreenWidth) titleStrip->cx = titleStrip->hw + kScreenWidth;
    }
    // The letters were placed above with the value from before this step, so the call that sets
    // titleSettled still shows them short of the rest position. Pages have to keep calling
    // afterwards.
    if (titleSlide < kTitleRest) titleSlide += 4;
    if (titleSlide >= kTitleRest) {
        titleSlide = kTitleRest;
        titleSettled = 1;
    }
}

void MenuPage::buildFrame() {
    // frameBuilt guards the whole set: a repeated call neither leaks sprites nor restarts the
    // title, and freeFrame does nothing without it.
    if (frameBuilt) return;
    frameBuilt = 1;
    titleSlide = kTitleStart;
    titleSettled = 0;
    for (size_t i = 0; i < kFrameLayout.size(); ++i) {
        const FramePiece& p = kFrameLayout[i];
        frame[i] = makeSprite(p.x, p.y, 0.5f, p.w, p.h, p.u0, p.v0, p.u1, p.v1, kFrameSlot, kLayered);
        // Every ornament piece lies between x 0 and 118, so all take the same anchor as the
        // panel's left end pieces.
        if (frame[i] && edgeAnchoring) frame[i]->anchor = 1;
    }
    StatusHud& hud = itemsStatusHud();
    if (menuSceneIs("Game....") && hud.active) hud.releaseSprites();
}

void MenuPage::buildBackground() {
    TextureBank& bank = TextureBank::instance();
    // Both picture textures must be in the bank before sprites use them; freeFrame unloads them
    // again.
    for (int slot : {kPictureSlot, kPictureLowerSlot}) {
        if (!bank.isLoaded(slot)) bank.load(slot);
    }
    // clang-format off
    const std::array<FramePiece, 4> parts = {{
        {135, -1, 256, 256, 0, 0, 256, 256},
        {135, 255, 256, 192, 0, 0, 256, 192},
        {-1, -1, 136, 448, 0, 0, 1, 1},
        {391, -1, 512, 448, 0, 0, 1, 1},
    }};
    // clang-format on
    const std::array<int, 4> slots = {kPictureSlot, kPictureLowerSlot, kPictureSlot, kPictureSlot};
    // The two pictures stack to 256 by 448 from x 135, and the side parts stretch a single texel
    // of the first picture over the rest, the right one starting at 391, which is 135 + 256. Parts
    // that already exist are kept, so a repeated call is harmless.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (background[i]) continue;
        const FramePiece& p = parts[i];
        background[i] = makeSprite(p.x, p.y, -5, p.w, p.h, p.u0, p.v0, p.u1, p.v1, slots[i], 0);
    }
}

// Overwrites the stored sprite pointers, so an earlier panel has to go through freePanel first. A
// layout out of range builds nothing.
void MenuPage::buildPanel(int layout) {
    if (layout < 0 || layout >= kPanelLayouts) return;
    const size_t l = static_cast<size_t>(layout);
    const auto& pieces = menuPanelPieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PanelPiece& p = pieces[i];
        const PanelRect& r = p.at[l];
        SpriteNode* s = makeSprite(r.x, r.y, kPanelDepth, r.w, r.h, p.u0, p.v0, p.u1, p.v1, kPanelSlot, kLayered);
        panel[i] = s;
        // Pieces hidden in this layout still get a sprite, so panel keeps the numbering of the
        // piece table, but they need no edge treatment.
        if (!s || !r.visible()) continue;
        const int n = static_cast<int>(i);
        if (isLeftEndPiece(n)) {
            if (edgeAnchoring && r.x + r.w <= kWindowLeft) s->anchor = 1;
        } else if (isRightEndPiece(n)) {
            if (r.x >= kWindowRight) s->anchor = 2;
        } else if (edgeAnchoring) {
            if (r.x == kWindowLeft) s->flags = spriteFlagTileLeft;
            if (r.x + r.w == kWindowRight) s->flags = spriteFlagTileRight;
        }
    }
    const PanelRect& body = menuPanelBodies()[l];
    panelFill = makeSprite(body.x, body.y, kPanelBodyDepth, body.w, body.h, 50, 42, 58, 50, kPanelBodySlot, kLayered);
    if (panelFill && body.visible() && edgeAnchoring) {
        // The comparison is exact, so a body must lie precisely on 26 or 486 to be flagged. One
        // spanning 26 to 486 gets both flags, hence the |=.
        if (body.x == kWindowLeft) panelFill->flags |= spriteFlagSplitLeft;
        if (body.x + body.w == kWindowRight) panelFill->flags |= spriteFlagSplitRight;
    }
}

void MenuPage::freePanel() {
    for (SpriteNode*& s : panel) menuFreeSprite(s);
    menuFreeSprite(panelFill);
}

void MenuPage::freeFrame() {
    if (!frameBuilt) return;
    frameBuilt = 0;
    // Noted while the sprites are being released, because the pictures are unloaded only if this
    // page really built a background.
    bool hadBackground = false;
    for (SpriteNode*& s : background) {
        hadBackground = hadBackground || s != nullptr;
        menuFreeSprite(s);
    }
    if (hadBackground) {
        TextureBank::instance().unload(kPictureSlot);
        TextureBank::instance().unload(kPictureLowerSlot);
    }
    menuFreeSprite(titleBar);
    menuFreeSprite(titleStrip);
    for (SpriteNode*& s : titleLetters) menuFreeSprite(s);
    for (SpriteNode*& s : frame) menuFreeSprite(s);
}

}  // namespace zimbrel::game::ui
