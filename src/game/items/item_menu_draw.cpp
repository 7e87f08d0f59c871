// What the item menu puts on the 512 x 448 screen: the dimming overlay, the
// description frame with its detail tabs and arrows, the list frame, header,
// panels, title, page tabs and arrows, the list marks, the experience, attack
// and defence glyph rows, the action window and its frame, and the texts
// printed each tick.
#include <algorithm>
#include <cstdio>
#include <string>

#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_menu.h"
#include "game/items/item_menu_tables.h"
#include "game/items/items.h"
#include "game/ui2d/button_label.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"

namespace zimbrel::game {

namespace {

constexpr int kTexDigits = 35;
constexpr int kTexFrame = 37;
constexpr int kTexList = 38;
constexpr int kTexMarks = 39;
constexpr int kTexButtons = 40;
constexpr uint32_t kSpriteColour = 0x7F7F7F;
// Every sprite from make() starts with this colour. It is kSpriteColour with 0x40 in the top byte,
// and it stays until updateSprites recolours the slot, which it does not do for the action window
// and its frame.
constexpr uint32_t kCreatedColour = 0x407F7F7F;
constexpr uint32_t kTextNormal = 0xBBBBBB;
constexpr uint32_t kTextSelected = 0x22227F;
constexpr uint32_t kTextSelectedDim = 0x11114F;
constexpr uint32_t kTextDark = 0x3F3F3F;
// Divisor that turns texel positions into the 0..1 coordinates setTex writes straight into a node.
// Rectangles handed to alloc stay in texels.
constexpr float kTexSize = 128.0f;
constexpr float kDepthStep = 0.01f;
constexpr float kDescriptionDepth = -0.8f;  // the description frame and its parts, rising a step a slot
constexpr float kListFrameDepth = -0.79f;   // the list frame, continued by the header, arrows, title, sort hint
constexpr float kActionDepth = 2.0f;

struct TexRect {
    float l, t, r, b;
};
// Page tab and arrows of texture 38, normal and lit; used inset by one texel.
constexpr TexRect kTab[2] = {{97, 55, 106, 64}, {97, 46, 106, 55}};
constexpr TexRect kLeftArrow[2] = {{72, 80, 84, 92}, {60, 80, 72, 92}};
constexpr TexRect kRightArrow[2] = {{72, 92, 84, 104}, {60, 92, 72, 104}};
// The description footer (texture 38) and the detail arrows (texture 39): L1 to the next page, R1 back.
constexpr MenuPiece kFooter[4] = {{380, 364, 15, 15, 0, 0, 15, 15},
                                  {395, 367, 15, 9, 15, 0, 30, 9},
                                  {349, 374, 31, 5, 30, 5, 61, 10},
                                  {349, 364, 31, 5, 30, 0, 61, 5}};
constexpr MenuPiece kDetailArrow[2] = {{83, 347, 18, 15, 94, 26, 112, 41}, {271, 347, 18, 15, 94, 11, 112, 26}};
// List marks of texture 39: equipped, protected, and the sword and coat icons.
constexpr TexRect kEquippedMark = {62, 13, 78, 31};
constexpr TexRect kProtectedMark = {62, 31, 78, 49};
// Indexed directly by item category in buildListMarks, so it may only be read for kCatSD and
// kCatCT, and the order of the two icons has to follow those codes.
constexpr TexRect kKindIcon[2] = {{78, 13, 94, 31}, {78, 31, 94, 49}};
constexpr TexRect kNoTexels = {0, 0, 0, 0};  // glyph cells: the glyph routine sets them
// The x of each glyph cell of the attack and defence rows and its width.
constexpr float kStatCellX[10] = {95, 103, 111, 120, 126, 134, 142, 151, 163, 171};
constexpr float kStatCellW[10] = {7, 7, 7, 5, 7, 7, 7, 11, 7, 7};

// Returns null when the sprite list has no node to give. Callers store that null in their slot,
// and the helpers below skip it.
SpriteNode* make(float x, float y, float depth, float w, float h, TexRect t, int texture, int layer = 1) {
    SpriteNode* s = SpriteList::instance().alloc(x, y, depth, w, h, t.l, t.t, t.r, t.b, texture, layer);
    if (s != nullptr) s->colour = kCreatedColour;
    return s;
}

// A frame piece; none for a piece left empty in the current layout.
SpriteNode* makePiece(const MenuPiece& p, float depth, int texture) {
    // The caller has already taken a depth for the piece, so an empty piece leaves a gap in the
    // run and its neighbours keep their depths in each layout.
    if (p.w <= 0 || p.h <= 0) return nullptr;
    return make(p.x, p.y, depth, p.w, p.h, {p.u0, p.v0, p.u1, p.v1}, texture);
}

// Sprite depths that rise one step a slot from a base.
class DepthRun {
public:
    explicit DepthRun(float base) : base_(base) {}
    // The slot counter moves on after the value is formed, so the first call returns the base
    // itself: from -0.8 the run gives -0.8, -0.79, -0.78. The order of the calls therefore fixes
    // the stacking.
    float next() { return base_ + kDepthStep * float(slot_++); }

private:
    float base_;
    int slot_ = 0;
};

// Re-points an existing sprite at another texel rectangle, pulled in by one texel a side because
// neighbouring cells share edges in the texture. kTab[0], 97..106 across, becomes 98/128 to
// 105/128.
void setTex(SpriteNode* s, TexRect t) {
    if (s == nullptr) return;
    s->uL = (t.l + 1) / kTexSize;
    s->vT = (t.t + 1) / kTexSize;
    s->uR = (t.r - 1) / kTexSize;
    s->vB = (t.b - 1) / kTexSize;
}

template <size_t N>
void freeAll(std::array<SpriteNode*, N>& slots) {
    // Iterates by reference so that the slot itself is cleared. Without the null, a later release
    // or recolour would reach a node already handed back to the list. Empty slots go to free as
    // null too, so free has to accept that.
    for (SpriteNode*& s : slots) {
        SpriteList::instance().free(s);
        s = nullptr;
    }
}
void freeOne(SpriteNode*& s) {
    SpriteList::instance().free(s);
    s = nullptr;
}

void recolour(SpriteNode* s, uint32_t colour) {
    // Null slots are normal here: pieces left empty in a layout, rows without a mark, and arrows
    // that the current state lacks.
    if (s != nullptr) s->colour = colour;
}
template <size_t N>
void recolourAll(const std::array<SpriteNode*, N>& slots, uint32_t colour) {
    for (SpriteNode* s : slots) recolour(s, colour);
}

// The three characters of a row's value: the attack of a sword, the defence of a coat, the counter of the gun
// and of identified stackables; empty for any other item.
std::string rowValue(const ItemInstance& item) {
    // Values are padded on the left so that digits line up between rows: 7 gives two spaces and a
    // 7 for a sword, and "K 7" for a counter.
    char text[16] = {};
    if (item.category == kCatSD) {
        std::snprintf(text, sizeof text, "%3d", static_cast<int>(item.attackBase + item.attackMod));
    } else if (item.category == kCatCT) {
        std::snprintf(text, sizeof text, "%3d", static_cast<int>(item.defenseBase + item.defenseMod));
    } else if (item.category == kCatGN || (item.category == kCatBN && item.identified())) {
        std::snprintf(text, sizeof text, "K%2d", static_cast<int>(item.counter));
    }
    // A list row owns exactly three digit slots. The cut keeps a longer number from running into
    // the slots of the next row in buildListMarks. An item without a value yields an empty string
    // and so gets no digit sprites.
    return std::string(text).substr(0, 3);
}

// In drawTexts this only picks the colour of an action entry. The switch asks the rule that
// belongs to each action, and an action with no rule here counts as available.
bool actionAvailable(ItemContext& ctx, int32_t index, int32_t action) {
    switch (action) {
        // Equip for an item not worn, take off for a worn one.
        case kActionEquip: return ctx.bag->canSetEquipped(ctx, index, ctx.bag->equipSlotOf(index) == -1);
        case kActionThrow:
        case kActionPutDown:
        case kActionSetTrap:
        case kActionSetTrapSecond: return itemCanLeaveBag(ctx, index);
        case kActionUseFood:
        case kActionUseBox:
        case kActionUseLiquid:
        case kActionUseTool: return ctx.canUseItem(index, 0);
        case kActionHandOver: return itemCanHandOver(ctx, index);
        default: return true;
    }
}

// The name a list row shows; empty when the language has no such row.
std::string rowText(const ItemContext& ctx, const ItemInstance* item) {
    // An empty slot still gets a visible row, one two-byte character repeated five times. An empty
    // string would make drawTexts skip the row.
    if (item == nullptr) return "\x81\x45\x81\x45\x81\x45\x81\x45\x81\x45";
    // Returning here keeps the marked suffix and the combined name from being shown for an item
    // that is not yet identified.
    if (!item->identified()) return itemDisplayName(ctx, *item);
    const char* name = ctx.itemName(item->category, item->number);
    std::string text = name != nullptr ? name : "";
    // The mark is tested before the combined name, so a marked item shows its table name with the
    // suffix even if it also has a combined name.
    if (item->hasState(item_state::kMarked)) {
        const int32_t language = ctx.game->language();
        if (language == 0) return text + "\x81\x45rotten";
        if (language == 1) return text + "\x81\x45\x95\x85";
        return {};
    }
    if (item->category == kCatWM && item->hasCombinedName()) return item->combinedName(ctx);
    return text;
}

}  // namespace

// The menus draw the same small number font; one routine serves both.
void glyphSetChar(SpriteNode* glyph, char c) { ui::menuGlyphSet(glyph, c); }

void itemMenuSetStatGlyphs(std::span<SpriteNode* const> glyphs, int32_t current, int32_t maximum, int32_t rating) {
    char text[11] = {};  // ten characters and the terminator
    // The rating has two cells, so its size is limited to 99 and the sign moves into the letter:
    // -7 becomes D and 7, 120 becomes U and 99, and 0 counts as U. Testing against -99 before
    // negating also keeps the lowest int32_t value from overflowing.
    const int32_t magnitude = rating < 0 ? (rating < -99 ? 99 : -rating) : (rating > 99 ? 99 : rating);
    // Values of up to three characters fill the ten cells exactly: 45, 120 and -7 give " 45/120D
    // 7". Longer ones are cut off at the end by the buffer size, which loses rating characters
    // first.
    std::snprintf(text, sizeof text, "%3d/%3d%c%2d", static_cast<int>(current), static_cast<int>(maximum),
                  rating < 0 ? 'D' : 'U', static_cast<int>(magnitude));
    for (size_t i = 0; i < glyphs.size() && i < 10; ++i) glyphSetChar(glyphs[i], text[i]);
}

void ItemMenu::releaseActionMenuSprites() {
    freeOne(sprites.actionWindow);
    freeAll(sprites.actionFrame);
}

void ItemMenu::releaseDescriptionFrame() {
    freeAll(sprites.descriptionFrame);
    freeAll(sprites.detailTabs);
    freeAll(sprites.descriptionFooter);
    freeAll(sprites.detailPageArrows);
}

void ItemMenu::releaseListMarks() {
    freeAll(sprites.equippedMarks);
    freeAll(sprites.protectedMarks);
    freeAll(sprites.kindIcons);
    freeAll(sprites.unusedMarks);
    freeAll(sprites.valueDigits);
}

void ItemMenu::releaseListFrame() {
    freeAll(sprites.listFrame);
    freeAll(sprites.listHeader);
    freeAll(sprites.panels);
    freeOne(sprites.title);
    freeAll(sprites.sortHint);
    freeAll(sprites.pageTabs);
    freeAll(sprites.pageArrows);
    // The marks lie on the rows of this frame, so they go with it; buildListFrame creates both
    // again.
    releaseListMarks();
}

void ItemMenu::releaseSprites() {
    freeOne(sprites.overlay);
    releaseDescriptionFrame();
    releaseListFrame();
    freeOne(sprites.experienceLabel);
    freeAll(sprites.experienceGlyphs);
    freeAll(sprites.labels);
    freeAll(sprites.attackGlyphs);
    freeAll(sprites.defenceGlyphs);
    releaseActionMenuSprites();
}

// At opening: the overlay, the stat labels and glyph rows and the description frame; the list frame follows
// once the description is shown.
void ItemMenu::buildSprites() {
    // Hands back whatever an earlier build left in the slots. Overwriting the pointers instead
    // would leave those nodes in the sprite list with no owner.
    releaseSprites();
    SpriteList& list = SpriteList::instance();
    // Reaches five units past the screen on each side, from -5 to 517 across and -5 to 453 down.
    // Its depth of -1 is lower than that of any frame part, and it starts with colour 0 until
    // updateSprites sets the top byte from the fade.
    sprites.overlay = list.alloc(-5, -5, -1, 522, 458, 0, 0, 0, 0, SpriteList::kUntextured, 0);
    if (sprites.overlay != nullptr) sprites.overlay->colour = 0;
    sprites.experienceLabel = make(59, 141, 0, 25, 12, {51, 12, 76, 24}, kTexDigits);
    for (size_t k = 0; k < sprites.experienceGlyphs.size(); ++k) {
        const float width = k == 6 ? 8 : 7;
        sprites.experienceGlyphs[k] = make(95.0f + 8.0f * float(k), 141, 0, width, 12, kNoTexels, kTexDigits);
    }
    sprites.labels[0] = make(58, 159, 0, 27, 12, {76, 12, 103, 24}, kTexDigits);
    sprites.labels[1] = make(59, 177, 0, 25, 12, {103, 12, 128, 24}, kTexDigits);
    // Both rows use the same columns and differ only in y, so one text layout in
    // itemMenuSetStatGlyphs serves attack and defence.
    for (size_t k = 0; k < 10; ++k) {
        sprites.attackGlyphs[k] = make(kStatCellX[k], 159, 0, kStatCellW[k], 12, kNoTexels, kTexDigits);
        sprites.defenceGlyphs[k] = make(kStatCellX[k], 177, 0, kStatCellW[k], 12, kNoTexels, kTexDigits);
    }
    buildDescriptionFrame();
}

void ItemMenu::buildDescriptionFrame() {
    // Releasing first allows the frame to be built again whenever detailArrows has changed, as
    // tabs and arrows are chosen from it only here.
    releaseDescriptionFrame();
    DepthRun depth(kDescriptionDepth);
    for (size_t i = 0; i < sprites.descriptionFrame.size(); ++i)
        sprites.descriptionFrame[i] = makePiece(kItemMenuDescriptionFrame[i], depth.next(), kTexFrame);
    // The clamp keeps an unexpected detailArrows inside the four layouts of the table. The arrow
    // tests below use the unclamped value, and one outside 0..3 gives no arrows.
    const auto& tabs = kItemMenuDetailTabs[size_t(std::clamp(detailArrows, 0, 3))];
    for (size_t i = 0; i < sprites.detailTabs.size(); ++i)
        sprites.detailTabs[i] = makePiece(tabs[i], depth.next(), kTexFrame);
    for (size_t i = 0; i < sprites.descriptionFooter.size(); ++i)
        sprites.descriptionFooter[i] = makePiece(kFooter[i], depth.next(), kTexList);
    const bool next = detailArrows == 0 || detailArrows == 2;
    const bool previous = detailArrows == 0 || detailArrows == 3;
    // Both depths are taken even if an arrow is not made, so the previous arrow has the same depth
    // in each state.
    const float nextDepth = depth.next();
    const float previousDepth = depth.next();
    if (next) sprites.detailPageArrows[0] = makePiece(kDetailArrow[0], nextDepth, kTexMarks);
    if (previous) sprites.detailPageArrows[1] = makePiece(kDetailArrow[1], previousDepth, kTexMarks);
}

void ItemMenu::buildListFrame(const ItemContext& ctx) {
    releaseListFrame();
    DepthRun depth(kListFrameDepth);
    for (size_t i = 0; i < sprites.listFrame.size(); ++i)
        sprites.listFrame[i] = makePiece(kItemMenuListFrame[i], depth.next(), kTexList);
    // The same test on sortable guards the hint sprites below and their recolouring in
    // updateSprites; the three have to agree, as the header without the hint has no plate for it.
    const auto& header = kItemMenuListHeader[sortable == 1 ? 1 : 0];
    for (size_t i = 0; i < sprites.listHeader.size(); ++i)
        sprites.listHeader[i] = makePiece(header[i], depth.next(), kTexList);
    // The two panels stretch one 8 x 8 texel patch behind the rows and behind the status line.
    // They take a fixed depth just under the frame's first slot at -0.79 and use up no slot of the
    // run.
    sprites.panels[0] = make(258, 96, -0.8f, 226, 207, {50, 42, 58, 50}, kTexFrame, 0);
    sprites.panels[1] = make(258, 313, -0.8f, 226, 20, {50, 42, 58, 50}, kTexFrame, 0);
    sprites.pageArrows[0] = make(311, 76, depth.next(), 12, 12, kLeftArrow[0], kTexList);
    sprites.pageArrows[1] = make(390, 76, depth.next(), 12, 12, kRightArrow[0], kTexList);
    sprites.title = make(336, 74, depth.next(), 38, 11, {63, 0, 101, 11}, kTexMarks, 0);
    if (sortable == 1) {
        sprites.sortHint[0] = make(410, 50, depth.next(), 63, 13, {0, 0, 63, 13}, kTexMarks, 0);
        sprites.sortHint[1] = make(391, 48, depth.next(), 16, 17, {32, 0, 48, 17}, kTexButtons, 0);
    }
    buildPageTabs(ctx);
    buildListMarks(ctx);
}

void ItemMenu::buildPageTabs(const ItemContext& ctx) {
    freeAll(sprites.pageTabs);
    // Two tabs for the bag; one per ten storage slots (at most five).
    pageTabCount = 2;
    if (page == kItemMenuStorage) {
        const int32_t capacity = ctx.storage->capacity(ctx);
        // Rounds up to whole pages of kRows: with ten rows, a capacity of 25 gives (25 + 9) / 10 =
        // 3 tabs and 0 gives none. The upper limit is the number of tab slots, which the loop
        // below indexes without a check.
        pageTabCount = std::clamp<int32_t>((capacity + kRows - 1) / kRows, 0, int32_t(sprites.pageTabs.size()));
    }
    for (int32_t i = 0; i < pageTabCount; ++i) {
        // Tabs 9 wide at a step of 11 leave a gap of 2: 432, 443, 454 and so on. All start unlit;
        // updateSprites lights the one for the shown page on each tick.
        const ItemMenuTabRow& tabs = kItemMenuPageTabs;
        sprites.pageTabs[size_t(i)] =
            make(tabs.x + tabs.step * float(i), tabs.y, -0.7f, tabs.size, tabs.size, kTab[0], kTexList);
    }
}

void ItemMenu::buildListMarks(const ItemContext& ctx) {
    releaseListMarks();
    const bool storage = page == kItemMenuStorage;
    const int32_t first = pageListPage() * kRows;
    const int32_t count = entryCount(ctx);
    // Equipped marks are packed in the order they are found, not placed by row, because that array
    // has its own size. equippedMarks[0] may therefore belong to the fourth row, while the other
    // marks are indexed by row.
    size_t equipped = 0;
    for (int32_t r = 0; r < kRows && first + r < count; ++r) {
        const int32_t row = first + r;
        const ItemInstance* item = storage ? ctx.storage->at(row) : ctx.bag->at(row);
        // The release at the top has already nulled this row's slots, so an empty row simply shows
        // no marks.
        if (item == nullptr) continue;
        const size_t slot = size_t(r);
        const float y = float(102 + 20 * r);
        if (!storage && equipped < sprites.equippedMarks.size() && ctx.bag->equipSlotOf(row) != -1)
            sprites.equippedMarks[equipped++] = make(270, y, 0, 16, 18, kEquippedMark, kTexMarks);
        if (item->hasState(item_state::kProtected))
            sprites.protectedMarks[slot] = make(270, y, 0, 16, 18, kProtectedMark, kTexMarks);
        if (item->category == kCatSD || item->category == kCatCT)
            sprites.kindIcons[slot] = make(435, y, 0, 16, 18, kKindIcon[item->category], kTexMarks);
        const std::string value = rowValue(*item);
        for (size_t k = 0; k < value.size(); ++k) {
            // Three consecutive slots a row: the second character of the third row goes to 2 * 3 +
            // 1 = 7. A reference is taken so that the new sprite lands in the array and is freed
            // with it.
            SpriteNode*& digit = sprites.valueDigits[slot * 3 + k];
            digit = make(451.0f + 8.0f * float(k), y + 6, 0, 7, 12, kNoTexels, kTexDigits, 0);
            glyphSetChar(digit, value[k]);
        }
    }
}

void ItemMenu::openActionMenuSprites() {
    releaseActionMenuSprites();
    sprites.actionWindow = make(275, 134, kActionDepth, 115, 78, {50, 42, 58, 50}, kTexMarks);
    // The frame starts one step after the window's own depth, at 2.01, and stays below the 3.1 at
    // which drawTexts prints the action names.
    DepthRun depth(kActionDepth + kDepthStep);
    for (size_t i = 0; i < sprites.actionFrame.size(); ++i)
        sprites.actionFrame[i] = makePiece(kItemMenuActionFrame[i], depth.next(), kTexMarks);
}

void ItemMenu::updateSprites(ItemContext& ctx, const ItemMenuContext& mc) {
    constexpr uint32_t kFadeStep = 8;
    // Uses the fade as the last tick left it, before the step below, while the other sprites use
    // the stepped value. A fade of 100 puts 90 in the top byte, so the overlay stays a tenth
    // weaker than the fade.
    if (sprites.overlay != nullptr) sprites.overlay->colour = uint32_t(float(fade) * 0.9f) << 24;
    if (closeCountdown >= 0 || mc.is(ItemMenuContext::kMenuPage)) {
        // Comparing before subtracting stops the fade at 0: 12 becomes 4, then 0, and it never
        // drops below.
        fade = fade > kFadeStep ? fade - kFadeStep : 0;
    } else {
        // Lands exactly on kSettledFade even when the distance left is no multiple of the step.
        fade = fade + kFadeStep < kSettledFade ? fade + kFadeStep : kSettledFade;
    }
    // Everything but the overlay and the action menu follows the fade.
    const uint32_t colour = fadeColour(kSpriteColour);
    recolourAll(sprites.descriptionFrame, colour);
    recolourAll(sprites.detailTabs, colour);
    recolourAll(sprites.descriptionFooter, colour);
    // State 1 is the one in which buildDescriptionFrame makes no arrows.
    if (detailArrows != 1) recolourAll(sprites.detailPageArrows, colour);
    recolourAll(sprites.listFrame, colour);
    recolourAll(sprites.listHeader, colour);
    recolourAll(sprites.panels, colour);
    recolour(sprites.title, colour);
    if (sortable == 1) recolourAll(sprites.sortHint, colour);
    recolourAll(sprites.pageTabs, colour);
    recolourAll(sprites.pageArrows, colour);
    recolourAll(sprites.equippedMarks, colour);
    recolourAll(sprites.protectedMarks, colour);
    recolourAll(sprites.kindIcons, colour);
    recolourAll(sprites.valueDigits, colour);
    recolour(sprites.experienceLabel, colour);
    recolourAll(sprites.experienceGlyphs, colour);
    recolourAll(sprites.labels, colour);
    recolourAll(sprites.attackGlyphs, colour);
    recolourAll(sprites.defenceGlyphs, colour);

    const int32_t count = entryCount(ctx);
    const int32_t shown = pageListPage();
    // Sets each tab on each tick, so a page change needs no rebuild to move the lit tab.
    for (int32_t i = 0; i < pageTabCount; ++i) setTex(sprites.pageTabs[size_t(i)], kTab[i == shown ? 1 : 0]);
    setTex(sprites.pageArrows[0], kLeftArrow[shown > 0 ? 1 : 0]);
    setTex(sprites.pageArrows[1], kRightArrow[shown < count / 11 ? 1 : 0]);

    // Without a player the glyph rows keep what they last showed; texts are still drawn.
    if (const CharacterAccess* player = ctx.game->playerAccess()) {
        if (sprites.experienceGlyphs[0] != nullptr) {
            char text[14] = {};  // thirteen cells and the terminator; cells past the text are cleared
            // Left-aligned, unlike the stat rows: "1200/5000" fills nine cells, and the rest
            // receive the zero characters of the cleared buffer, which wipes digits of a longer
            // earlier text.
            std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(player->experience()),
                          static_cast<int>(player->nextLevelExperience()));
            for (size_t k = 0; k < sprites.experienceGlyphs.size(); ++k)
                glyphSetChar(sprites.experienceGlyphs[k], text[k]);
        }
        itemMenuSetStatGlyphs(sprites.attackGlyphs, player->attack(), player->attackMax(), ctx.bag->attackRating(ctx));
        itemMenuSetStatGlyphs(sprites.defenceGlyphs, player->defense(), player->defenseMax(),
                              ctx.bag->defenseRating(ctx));
    }
    TextPrinter::instance().colour = fadeColour(kTextNormal);
    drawTexts(ctx);
}

void ItemMenu::drawTexts(ItemContext& ctx) {
    TextPrinter& printer = TextPrinter::instance();
    // The printer is one shared instance and keeps its settings between calls, so scale, layer and
    // depth are set here rather than assumed.
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.layer = 1;
    printer.depth = 0;
    const bool storage = page == kItemMenuStorage;
    const int32_t count = entryCount(ctx);
    const int32_t first = pageListPage() * kRows;
    // In target mode the highlight follows targetCursor, while cursor[0] still holds the item
    // being used. A value of -1 matches no list row and stands for the status line below.
    const int32_t selected = mode == kItemMenuTarget ? targetCursor : pageCursor();
    for (int32_t row = first; row < first + kRows && row < count; ++row) {
        uint32_t rgb = kTextNormal;
        // The selected row is tested first and so never goes dark, only dimmer while the action
        // menu is open. The other rows all darken behind that menu; in target mode only the item
        // being used and invalid targets do.
        if (row == selected) {
            rgb = actionMenuOpen != 0 ? kTextSelectedDim : kTextSelected;
        } else if (actionMenuOpen != 0 || (mode == kItemMenuTarget && (row == cursor[0] || !validTarget(ctx, row)))) {
            rgb = kTextDark;
        }
        const ItemInstance* item = storage ? ctx.storage->at(row) : ctx.bag->at(row);
        const std::string text = rowText(ctx, item);
        if (text.empty()) continue;
        printer.penX = 288;
        // Same 102 + 20 a row as the marks, counted from the top of the page: row 13 on a page
        // starting at 10 prints at 162. Both places have to change together.
        printer.penY = float(102 + 20 * (row - first));
        printer.colour = fadeColour(rgb);
        printer.print("%s\n", text.c_str());
    }
    uint32_t statusRgb = kTextNormal;
    // The status line acts as row -1: it is lit when the list cursor or the target cursor stands
    // on it, and dark when it is no valid target for the item in use.
    if (!storage && cursor[0] == -1 && mode == kItemMenuList)
        statusRgb = kTextSelected;
    else if (mode == kItemMenuTarget && targetCursor == -1)
        statusRgb = kTextSelected;
    else if (mode == kItemMenuTarget && !validTarget(ctx, -1))
        statusRgb = kTextDark;
    printer.penX = 288;
    printer.penY = 314;
    printer.colour = fadeColour(statusRgb);
    const char* status = ctx.game->text(storage ? 456 : 455);
    // An absent string prints as empty text, since a null pointer must not reach "%s".
    printer.print("%s", status != nullptr ? status : "");

    const ItemInstance* item = ctx.bag->at(cursor[0]);
    // Leaving early here is fine for the printer, whose depth is still the 0 set at the top.
    if (actionMenuOpen == 0 || item == nullptr) return;
    const std::array<int32_t, 4>& actions = itemMenuActions(item->category);
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t action = actions[size_t(i)];
        uint32_t rgb = kTextNormal;
        // The cursor colour wins over availability, so an unavailable action under the cursor
        // looks selected and turns dark only when the cursor moves off it.
        if (i == actionCursor)
            rgb = kTextSelected;
        else if (!actionAvailable(ctx, cursor[0], action))
            rgb = kTextDark;
        printer.penX = 280;
        printer.penY = float(134 + 20 * i);
        // Greater than the depth of the action window and of its frame, so the names are not
        // hidden behind them.
        printer.depth = 3.1f;
        printer.colour = fadeColour(rgb);
        // The equip action has two labels: a worn item takes string 430, any other the regular 417
        // + action.
        const bool unequip = action == kActionEquip && ctx.bag->equipSlotOf(cursor[0]) != -1;
        const char* name = ctx.game->text(unequip ? 430 : 417 + action);
        printer.print(unequip ? "%s" : "%s\n", name != nullptr ? name : "");
    }
    // Puts the shared printer back to depth 0, so later texts do not inherit the action menu's
    // depth.
    printer.depth = 0;
}

void ItemMenu::drawHelpLine(ItemContext& ctx) {
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = 240;
    printer.penY = 24;
    printer.depth = 0;
    printer.colour = fadeColour(kTextNormal);
    const char* help = ctx.game->text(46);
    // Has to come before the std::string below, which cannot be built from a null pointer.
    if (help == nullptr) return;
    const std::string line = help;
    // Splits the line at the first occurrence of this two-byte mark. What stands before it is
    // replaced by the button label, plus " key" unless the language is 1, and the mark itself is
    // kept with the rest.
    const size_t colon = line.find("\x81\x46");
    const char* label = uiButtonLabel(0x100);
    if (label != nullptr && colon != std::string::npos) {
        const char* key = ctx.game->language() == 1 ? "" : " key";
        printer.print("%s%s%s", label, key, line.c_str() + colon);
        return;
    }
    // Reached when there is no label or no mark; the line is then printed whole, as it stands in
    // the string table.
    printer.print("%s", help);
}

}  // namespace zimbrel::game
