/*
 * Turns the item menu's current layout into click regions and pointer movement into cursor
 * changes. Both passes first ask ItemMenu::pointerAllowed, then branch on actionMenuOpen between
 * the action window and the list. The region index ties them together: the number a region is
 * published under is what the hover pass decodes into an action row, an entry or the status row.
 */
#include "game/hud/item_menu_pointer.h"

#include <algorithm>

#include "game/hud/game_ui.h"
#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_menu.h"
#include "game/items/item_menu_tables.h"
#include "game/items/items.h"
#include "game/ui2d/menu_pointer.h"
#include "pad_state.h"

namespace zimbrel::game {

namespace {

// Equal to the 20.0f row step written out in addActionRows and addListRows, so neighbouring rows
// touch without gap or overlap; change all three together.
constexpr float kRowHeight = 20;
constexpr int32_t kLayer = 0;
constexpr int32_t kSeCursor = 6;
// The list rows and the status row span the list panel; the action rows the action window.
constexpr float kListLeft = 262;
constexpr float kListRight = 482;
constexpr float kListTop = 102;
constexpr float kStatusRowY = 314;
constexpr float kActionLeft = 276;
constexpr float kActionRight = 389;
constexpr float kActionTop = 134;
// The page arrows' click squares, and the page tabs grown to be easier to hit.
constexpr float kArrowY = 73;
constexpr float kArrowSize = 18;
constexpr float kLeftArrowX = 308;
constexpr float kRightArrowX = 387;
constexpr float kTabX = kItemMenuPageTabs.x - 1;
constexpr float kTabStep = kItemMenuPageTabs.step;
constexpr float kTabY = kItemMenuPageTabs.y - 2;
constexpr float kTabWidth = kItemMenuPageTabs.size + 2;
constexpr float kTabHeight = kItemMenuPageTabs.size + 4;

void addRow(const ItemMenu& menu, int32_t index, float left, float right, float rowY) {
    ui::menuPointerAddRowRegion(&menu, index, left, right, rowY, kRowHeight, kPadCross, kLayer);
}

// Rows follow the category of the item under the bag cursor, cursor[0]. A -1 action gets no region
// but keeps its place: row 2 sits at 134 + 40 = 174 whether or not row 1 has an action.
void addActionRows(const ItemMenu& menu, const ItemContext& ctx) {
    const ItemInstance* item = ctx.bag->at(menu.cursor[0]);
    if (item == nullptr) return;
    const std::array<int32_t, 4>& actions = itemMenuActions(item->category);
    for (int32_t row = 0; row < 4; ++row) {
        if (actions[size_t(row)] == -1) continue;
        addRow(menu, kItemMenuActionRegion + row, kActionLeft, kActionRight, kActionTop + 20.0f * float(row));
    }
}

// The region index is the entry's number in the whole list, while the height counts from the top
// of the shown page: entry first + 2 lies at 102 + 40 = 142. In target mode an entry that
// validTarget refuses leaves a hole; later rows do not move up.
void addListRows(ItemMenu& menu, ItemContext& ctx) {
    const bool storage = menu.page == kItemMenuStorage;
    const bool targets = menu.mode == kItemMenuTarget && !storage;
    const int32_t count = menu.entryCount(ctx);
    const int32_t first = menu.listPage[storage ? 1 : 0] * ItemMenu::kRows;
    const int32_t end = std::min(first + ItemMenu::kRows, count);
    for (int32_t row = first; row < end; ++row) {
        if (targets && !menu.validTarget(ctx, row)) continue;
        addRow(menu, row, kListLeft, kListRight, kListTop + 20.0f * float(row - first));
    }
    // The status row stands for entry -1, hence the validTarget call with -1; the storage page has
    // no such row.
    if (!storage && (!targets || menu.validTarget(ctx, -1)))
        addRow(menu, kItemMenuStatusRegion, kListLeft, kListRight, kStatusRowY);
}

// The arrows and the tabs of the other list pages step one page towards themselves.
void addPageControls(const ItemMenu& menu, const ItemContext& ctx) {
    const int32_t count = menu.entryCount(ctx);
    if (count < 11) return;
    const int32_t shown = menu.listPage[menu.page == kItemMenuStorage ? 1 : 0];
    if (shown > 0)
        ui::menuPointerAddRegion(&menu, kItemMenuLeftArrowRegion, kLeftArrowX, kArrowY, kArrowSize, kArrowSize,
                                 kPadLeft, kLayer);
    // Integer division gives the last page's number: a full bag of 20 has 20 / 11 = 1, so the
    // right arrow is offered on page 0 but not on page 1.
    if (shown < count / 11)
        ui::menuPointerAddRegion(&menu, kItemMenuRightArrowRegion, kRightArrowX, kArrowY, kArrowSize, kArrowSize,
                                 kPadRight, kLayer);
    for (int32_t tab = 0; tab < menu.pageTabCount; ++tab) {
        if (tab == shown) continue;
        ui::menuPointerAddRegion(&menu, kItemMenuTabRegion + tab, kTabX + kTabStep * float(tab), kTabY, kTabWidth,
                                 kTabHeight, tab < shown ? kPadLeft : kPadRight, kLayer);
    }
}

}  // namespace

// A null player does not block the pointer; a player of kind 0 or 2 who is not alive does.
bool ItemMenu::pointerAllowed(const ItemContext& ctx, const ItemMenuContext& mc) const {
    if (!isSettled()) return false;
    const CharacterAccess* player = ctx.game->playerAccess();
    if (player != nullptr && (player->kind() == 0 || player->kind() == 2) && !player->isAlive()) return false;
    return mc.is(ItemMenuContext::kGameScene) && !mc.is(ItemMenuContext::kMenuPage);
}

void itemMenuPointerRegions(ItemMenu& menu, ItemContext& ctx, const ItemMenuContext& mc) {
    if (!menu.pointerAllowed(ctx, mc)) return;
    if (menu.actionMenuOpen != 0) {
        addActionRows(menu, ctx);
    } else {
        addListRows(menu, ctx);
    }
    addPageControls(menu, ctx);
}

void itemMenuPointerHover(ItemMenu& menu, ItemContext& ctx, const ItemMenuContext& mc) {
    if (!menu.pointerAllowed(ctx, mc)) return;
    const int32_t index = ui::menuPointerHoverIndex(&menu);
    if (index < 0) return;
    if (menu.actionMenuOpen != 0) {
        // An index belonging to a list row falls outside the action rows: entry 5 gives 5 - 256 =
        // -251 and is dropped.
        const int32_t row = index - kItemMenuActionRegion;
        if (row < 0 || row > 3 || row == menu.actionCursor) return;
        menu.actionCursor = row;
        ctx.game->playSe(kSeCursor);
        return;
    }
    const bool storage = menu.page == kItemMenuStorage;
    const int32_t count = menu.entryCount(ctx);
    if (count <= 0) return;
    if (index >= kItemMenuActionRegion && index != kItemMenuStatusRegion) return;  // arrows and tabs only click
    const int32_t entry = index == kItemMenuStatusRegion ? -1 : index;
    // A region of a page that has since changed names no entry here.
    if (entry >= count || (entry == -1 && storage)) return;
    // A reference, so the assignment below writes the menu's own field. The equality test in
    // between keeps the sound and the description to real changes.
    int32_t& cursor = menu.mode == kItemMenuList || storage ? menu.cursor[storage ? 1 : 0] : menu.targetCursor;
    if (entry == cursor) return;
    cursor = entry;
    ctx.game->playSe(kSeCursor);
    menu.showDescription(ctx);
}

}  // namespace zimbrel::game
