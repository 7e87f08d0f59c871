/*
 * Shows a scrolling grid of items whose cells are looked up in one fixed table, built on first use
 * from the category list. The cursor is a column, a visible row and the top row, all kept in the
 * shared database statics; cursorEntry() turns them into a table index. Pad and pointer change
 * those three values and call moved(), which refreshes the help text, while update() redraws the
 * icons from them, so scrolling moves no sprites. Input is ignored until the fade is complete, and
 * enter() and leave() must be paired because they load and free the texture and sprites.
 */
#include "game/menus/item_list_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/sound_manager.h"
#include "game/items/items.h"
#include "game/menus/database_page.h"
#include "game/menus/option_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int32_t kItemListTitleText = 4;
constexpr int32_t kUnfoundText = 127;
constexpr int kGridSlot = 60;
constexpr int kIconSlot = 40;
constexpr int32_t kItemListMusic = 25;
constexpr uint32_t kItemListMusicFlag = 951;

// The categories in list order: prefix, first number, last number, first flag,
// and numbers left out.
struct Category {
    const char* prefix;
    int first;
    int last;
    // Flags run on without gaps over the numbers left out: SD30 has flag 330, SD31 is skipped, and
    // SD32 has 331. Adding a number to the skipped list shifts the flags of the later items in its
    // category.
    int32_t firstFlag;
    // Unused places hold -1, which never matches because the numbers start at 0.
    std::array<int, 5> skipped;
};
// clang-format off
constexpr std::array<Category, 14> kCategories = {{
    {"SD", 0, 63, 300, {31, 34, -1, -1, -1}}, {"GN", 0, 0, 365, {-1, -1, -1, -1, -1}},
    {"CT", 0, 18, 369, {-1, -1, -1, -1, -1}}, {"WG", 0, 12, 391, {-1, -1, -1, -1, -1}},
    {"HT", 0, 2, 407, {-1, -1, -1, -1, -1}},  {"MT", 0, 3, 413, {-1, -1, -1, -1, -1}},
    {"BX", 0, 26, 420, {-1, -1, -1, -1, -1}}, {"LQ", 0, 24, 450, {-1, -1, -1, -1, -1}},
    {"ST", 0, 21, 478, {-1, -1, -1, -1, -1}}, {"TL", 0, 27, 503, {-1, -1, -1, -1, -1}},
    {"TP", 0, 25, 534, {-1, -1, -1, -1, -1}}, {"BN", 0, 22, 563, {-1, -1, -1, -1, -1}},
    {"WM", 0, 22, 589, {-1, -1, -1, -1, -1}}, {"IS", 0, 37, 615, {7, 8, 9, 10, -1}},
}};
// Icon squares of texture 40 and the category numbers of the item tables, by prefix.
struct Icon {
    const char* prefix;
    // Texel position of the icon's top left corner; update() takes a square of 32 from there.
    float u, v;
    int32_t category;
};
constexpr std::array<Icon, 14> kIcons = {{
    {"SD", 64, 0, 0}, {"CT", 96, 0, 1}, {"WG", 0, 32, 2}, {"HT", 32, 32, 3}, {"MT", 64, 32, 4},
    {"BX", 96, 32, 5}, {"LQ", 0, 64, 6}, {"ST", 32, 64, 7}, {"TL", 64, 64, 8}, {"TP", 96, 64, 9},
    {"BN", 0, 96, 10}, {"WM", 32, 96, 11}, {"GN", 64, 96, 12}, {"IS", 96, 96, 13},
}};
// clang-format on

std::array<ItemListEntry, ItemListPage::kEntries> buildEntries() {
    std::array<ItemListEntry, ItemListPage::kEntries> entries{};
    size_t e = 0;
    for (const Category& c : kCategories) {
        int32_t flag = c.firstFlag;
        for (int n = c.first; n <= c.last; ++n) {
            if (std::find(c.skipped.begin(), c.skipped.end(), n) != c.skipped.end()) continue;
            // The code holds four characters and the terminator, so a prefix must have two letters
            // and a number at most two digits.
            std::snprintf(entries[e].code, sizeof entries[e].code, "%s%02d", c.prefix, n);
            entries[e].flag = flag++;
            e += 1;
        }
    }
    // The last grid row has two items and twelve blank cells. Their codes are already empty; the
    // flag must be set to -1 because found() would take 0 for a real flag.
    for (; e < entries.size(); ++e) entries[e].flag = -1;
    return entries;
}

const Icon* iconOf(const char* code) {
    // Compares the two prefix letters only, so a full code such as "CT05" matches. The empty code
    // of a blank cell matches none and gives null.
    for (const Icon& icon : kIcons) {
        if (std::strncmp(code, icon.prefix, 2) == 0) return &icon;
    }
    return nullptr;
}

int8_t& itemListColumn() { return databaseStatics().itemListColumn; }
int8_t& itemListRow() { return databaseStatics().itemListRow; }
int32_t& itemListTop() { return databaseStatics().itemListTop; }
// The largest result is (16 + 6) * 14 + 13 = 321, the last index of the table, as long as the
// three values stay within their limits.
int32_t cursorEntry() { return (itemListTop() + itemListRow()) * ItemListPage::kColumns + itemListColumn(); }

bool found(const ItemListEntry& entry) { return entry.flag >= 0 && menuFlag(entry.flag); }

}  // namespace

const std::array<ItemListEntry, ItemListPage::kEntries>& itemListEntries() {
    // Built once on the first call and shared from then on, so the returned reference stays valid.
    static const std::array<ItemListEntry, ItemListPage::kEntries> entries = buildEntries();
    return entries;
}

int32_t itemListCategory(const char* code) {
    const Icon* icon = iconOf(code);
    return icon ? icon->category : -1;
}

std::string itemListHelp(int32_t entry) {
    const ItemListEntry& e = itemListEntries()[static_cast<size_t>(entry)];
    if (!found(e)) return stringsGet(kUnfoundText);
    const int32_t category = itemListCategory(e.code);
    itemRulesInit();
    // The item tables are loaded on demand, when the first found item is described; a filled table
    // 0 means that this has been done.
    if (itemsContext().rowCount(0) == 0) itemTablesLoad();
    // Reads the two digits back from the code: "BX17" gives 1 * 10 + 7 = 17.
    const int32_t number = (e.code[2] - '0') * 10 + (e.code[3] - '0');
    return itemsContext().itemInfoText(category, number);
}

void itemListShowHelp(int32_t entry) {
    TextBoxes& boxes = TextBoxes::instance();
    const ItemListEntry& e = itemListEntries()[static_cast<size_t>(entry)];
    // Blank cells have to be caught before itemListHelp(), which would give them the text of an
    // unfound item.
    if (e.flag == -1) {
        boxes.clear(0);
        return;
    }
    if (found(e) && itemListCategory(e.code) < 0) {
        boxes.boxes[0].revealStep = 4;
        return;
    }
    // The help goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    boxes.set(32, 369, 448, 120, 0, "%s\n", itemListHelp(entry).c_str());
    boxes.boxes[0].revealStep = 4;
}

void ItemListPage::enter() {
    buildFrame();
    buildTitle(stringsGet(kItemListTitleText));
    open = 1;
    fadeAlpha = 0;
    TextureBank::instance().load(kGridSlot);
    // Column, row and top row are reset together, since together they name one entry. Without a
    // reset the page opens where it was last left.
    if (menuCursorResets()) itemListColumn() = 0, itemListRow() = 0, itemListTop() = 0;
    SpriteList& list = SpriteList::instance();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            // Column 2, row 3 is index 2 * 7 + 3 = 17. update() must use the same formula. The
            // texture square given here is a placeholder until update() picks the item's icon.
            icons[static_cast<size_t>(c * kVisibleRows + r)] =
                list.alloc(44 + 32 * static_cast<float>(c), 72 + 40 * static_cast<float>(r), 2, 32, 32, 0, 0, 32, 32,
                           kIconSlot, 1);
        }
    }
    const int fill = WindowGradient::instance().textureId();
    // Without a gradient texture there is no cursor sprite, and the pointer stays null, which
    // update() checks for.
    if (fill >= 0) cursorSprite = list.alloc(43, 68, 1, 34, 39, 0, 1, 32, 32, fill, 0);
    size_t d = 0;
    for (int r = 0; r < kVisibleRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // One running index fills the array: 98 cells, 28 pieces above and below the columns
            // and 14 beside the rows, exactly the 140 of kDecorationPieces. A larger grid needs a
            // larger array.
            decoration[d++] = list.alloc(44 + 32 * static_cast<float>(c), 68 + 40 * static_cast<float>(r), 0, 32, 40, 0,
                                         0, 32, 40, kGridSlot, 1);
        }
    }
    for (int c = 0; c < kColumns; ++c) {
        const float x = 56 + 32 * static_cast<float>(c);
        decoration[d++] = list.alloc(x, 63, 0, 8, 5, 10, 40, 18, 45, kGridSlot, 1);
        decoration[d++] = list.alloc(x, 348, 0, 8, 5, 18, 40, 26, 45, kGridSlot, 1);
    }
    for (int r = 0; r < kVisibleRows; ++r) {
        const float y = 84 + 40 * static_cast<float>(r);
        decoration[d++] = list.alloc(39, y, 0, 5, 8, 0, 40, 5, 48, kGridSlot, 1);
        decoration[d++] = list.alloc(492, y, 0, 5, 8, 5, 40, 10, 48, kGridSlot, 1);
    }
    upArrow = list.alloc(23, 60, 1, 12, 13, 13, 17, 25, 30, kIconSlot, 1);
    downArrow = list.alloc(23, 321, 1, 13, 13, 0, 17, 13, 30, kIconSlot, 1);
    entryCount = kEntries;
    buildPanel(static_cast<int>(PanelLayout::ThreeLines));
}

void ItemListPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    menuFreeSprite(cursorSprite);
    for (SpriteNode*& s : decoration) menuFreeSprite(s);
    menuFreeSprite(upArrow);
    menuFreeSprite(downArrow);
    for (SpriteNode*& s : icons) menuFreeSprite(s);
    TextureBank::instance().unload(kGridSlot);
}

std::unique_ptr<MenuPage> ItemListPage::makeNext() { return std::make_unique<OptionPage>(); }

void ItemListPage::update() {
    if (!open) return;
    animateTitle();
    if (!titleSettled) return;
    menuBlinkStep(blinkAngle);
    const int32_t before = fadeAlpha;
    menuFadeIn(fadeAlpha);
    // True in the one frame in which the fade reaches its full value, so the music starts once per
    // visit and not on each update. Help, music and flag all depend on the text box being free at
    // that moment.
    if (before < kMenuFadeFull && fadeAlpha == kMenuFadeFull && !TextBoxes::instance().isActive(0)) {
        itemListShowHelp(cursorEntry());
        soundManager().playBgm(kItemListMusic, 4, 1);
        GameFlags::instance().set(kItemListMusicFlag);
    }
    const uint32_t white = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    if (cursorSprite) {
        // Positions are centres here: column 0 is at 43 + 34 / 2 = 60 and row 0 at 68 + 39 / 2 =
        // 87.5, matching the rectangle allocated in enter().
        cursorSprite->cx = 32 * static_cast<float>(itemListColumn()) + 60;
        cursorSprite->cy = 40 * static_cast<float>(itemListRow()) + 87.5f;
        cursorSprite->colour = white;
    }
    for (SpriteNode* s : decoration) menuSetColour(s, white);
    const TextureBank& bank = TextureBank::instance();
    // Falls back to 128 while the texture has no size, which also avoids a division by zero. In a
    // width of 128 the CT icon at 96 spans 0.75 to 1.
    const float texW = bank.width(kIconSlot) > 0 ? static_cast<float>(bank.width(kIconSlot)) : 128;
    const float texH = bank.height(kIconSlot) > 0 ? static_cast<float>(bank.height(kIconSlot)) : 128;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            SpriteNode* s = icons[static_cast<size_t>(c * kVisibleRows + r)];
            if (!s) continue;
            const ItemListEntry& e = itemListEntries()[static_cast<size_t>((itemListTop() + r) * kColumns + c)];
            const Icon* icon = iconOf(e.code);
            s->uL = icon ? icon->u / texW : 0;
            s->vT = icon ? icon->v / texH : 0;
            s->uR = icon ? (icon->u + 32) / texW : 0;
            s->vB = icon ? (icon->v + 32) / texH : 0;
            if (e.code[0] == '\0' || e.flag == -1) {
                // Colour 0 hides the sprite; it stays allocated because scrolling may bring an
                // item into this cell.
                s->colour = 0;
            } else {
                s->colour = menuWithAlpha(menuFlag(e.flag) ? kMenuSpriteWhite : 0x2f2f2f, fadeAlpha);
            }
        }
    }
    menuSetColour(upArrow, itemListTop() > 0 ? white : 0);
    menuSetColour(downArrow, itemListTop() < kLastTop ? white : 0);
    TextPrinter::instance().colour = kMenuTextRest;
}

void ItemListPage::moved() {
    itemListShowHelp(cursorEntry());
    menuPlaySe(kSeCursor);
}

void ItemListPage::handleInput() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const PadState& pad = padState();
    if (pad.pressed & kPadCross) {
        const ItemListEntry& e = itemListEntries()[static_cast<size_t>(cursorEntry())];
        // Found items are silent because their description is already on show, and blank cells are
        // silent because their flag is -1.
        if (e.flag > 0 && !menuFlag(e.flag)) menuPlaySe(kSeRefused);
        return;
    }
    if (pad.pressed & kPadCircle) {
        goOn = 1;
        menuPlaySe(kSePage);
        return;
    }
    // Left and right stop at the edges without wrapping. They are tested apart from up and down,
    // so a diagonal press moves both ways in one call.
    if ((pad.repeat & kMenuLeft) && itemListColumn() > 0) {
        itemListColumn() -= 1;
        moved();
    } else if ((pad.repeat & kMenuRight) && itemListColumn() < kColumns - 1) {
        itemListColumn() += 1;
        moved();
    }
    if (pad.repeat & kMenuUp) {
        if (itemListRow() > 0) {
            itemListRow() -= 1;
            moved();
        } else if (itemListTop() > 0) {
            itemListTop() -= 1;
            moved();
        }
    } else if (pad.repeat & kMenuDown) {
        if (itemListRow() < kVisibleRows - 1) {
            itemListRow() += 1;
            moved();
        } else if (itemListTop() <= kLastTop - 1) {
            // The cursor first travels to the edge of the visible rows, and only then does the
            // list scroll under it. The top row ends at 16, which shows rows 16 to 22.
            itemListTop() += 1;
            moved();
        }
    }
}

void ItemListPage::pointerHover() {
    if (!open || fadeAlpha != kMenuFadeFull) return;
    const int32_t index = menuPointerHoverIndex(this);
    // The limit of 98 keeps out the scroll arrows, whose regions are numbered 256 and 257. Index
    // 17 means row 1, column 3: regions count along the rows, unlike the icons array.
    if (index >= 0 && index < kIcons && index != kColumns * itemListRow() + itemListColumn()) {
        itemListRow() = static_cast<int8_t>(index / kColumns);
        itemListColumn() = static_cast<int8_t>(index % kColumns);
        moved();
    }
}

void ItemListPage::pointerRegions() {
    if (!open || !titleSettled) return;
    for (int r = 0; r < kVisibleRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            menuPointerAddRegion(this, kColumns * r + c, 43 + 32 * static_cast<float>(c),
                                 68 + 40 * static_cast<float>(r), 32, 40, kPadCross, 0);
        }
    }
    // An arrow has a region only while there is something to scroll to, the same condition under
    // which update() shows it. It carries the up or down button, so the cursor moves to the edge
    // before the list scrolls.
    if (itemListTop() > 0) menuPointerAddRegion(this, 256, 19, 56, 20, 21, kPadUp, 0);
    if (itemListTop() < kLastTop) menuPointerAddRegion(this, 257, 19, 317, 21, 21, kPadDown, 0);
}

}  // namespace zimbrel::game::ui
