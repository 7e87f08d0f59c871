/*
 * Runs the state of the in-game item menu: which page is open, where its cursors stand, and what a
 * button press does to the bag or the storage. A request flag leads to openPage, which sets the
 * state and starts the fade-in; handleInput then ignores buttons until the menu has settled.
 * Presses move a cursor, open the action menu, enter target selection or start the close
 * countdown, and most paths end by rebuilding the list marks and the description. tick counts the
 * countdown down and undoes what opening changed. The bag's row -1 stands for the status row
 * throughout, so code that indexes the bag must deal with it first.
 */
#include "game/items/item_menu.h"

#include <algorithm>
#include <string>

#include "game/chr/chr.h"
#include "game/floor/floor_info.h"
#include "game/items/character_access.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/item_rule_support.h"
#include "game/items/items.h"
#include "game/player/player_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui_status.h"
#include "pad_state.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using item_rules::say;
using item_rules::sayText;

// Each direction has one bit in the low half-word and one in the high half-word. The tests look
// for a non-zero result, so either bit is enough.
constexpr uint32_t kPadL1 = 0x4;
constexpr uint32_t kPadR1 = 0x8;
constexpr uint32_t kPadSquare = 0x80;
constexpr uint32_t kPadUp = 0x1000 | 0x10000;
constexpr uint32_t kPadRight = 0x2000 | 0x80000;
constexpr uint32_t kPadDown = 0x4000 | 0x20000;
constexpr uint32_t kPadLeft = 0x8000 | 0x40000;

enum Sound : int32_t {
    kSeDone = 1,
    kSeTargetBack = 2,
    kSeRefused = 3,
    kSeActionOpen = 4,
    kSeActionClose = 5,
    kSeCursor = 6,
    kSePage = 8,
    kSeMenu = 10,
    kSeEquip = 87,
    kSeUnequip = 88,
    kSeUnequipRefused = 89,
};

constexpr int32_t kVoiceGreeting = 1275;
constexpr int32_t kVoiceBagFull = 1276;
constexpr int32_t kVoiceTaken = 1277;
// The greeting is due one tick after the sounds are stopped, so stopSounds cannot cut it off. Keep
// this value above kStopSoundsTick.
constexpr int32_t kGreetTick = 26;
constexpr int32_t kStopSoundsTick = 25;
// Bounds the search in moveTarget, which would otherwise never end when no row accepts the item.
constexpr int32_t kTargetSearchSteps = 64;
constexpr uint32_t kPrinterColour = 0x40BBBBBB;

// clang-format off
constexpr std::array<std::array<int32_t, 4>, 14> kActionTable = {{
    {0, 1, 2, 11},   // SD
    {0, 1, 2, 11},   // CT
    {0, 1, 2, 11},   // WG
    {3, 1, 2, 11},   // HT
    {3, 1, 2, 11},   // MT
    {4, 1, 2, 11},   // BX
    {5, 1, 2, 11},   // LQ
    {6, 1, 2, 11},   // ST
    {7, 1, 2, 11},   // TL
    {8, 9, 1, 11},   // TP
    {3, 1, 2, 11},   // BN
    {10, 1, 2, 11},  // WM
    {0, 1, 2, 11},   // GN
    {12, 1, 2, 11},  // IS
}};
// clang-format on

void playSe(ItemContext& ctx, int32_t id) { ctx.game->playSe(id); }

// Replaces a missing text with an empty string, because the result goes to the text boxes as a
// format or a string argument.
const char* textOr(const ItemContext& ctx, int32_t id) {
    const char* text = ctx.game->text(id);
    return text != nullptr ? text : "";
}

// Box 1 holds the description and box 2 the line about an item seen before. Both are cleared
// together so that neither outlives the entry it belongs to.
void clearDescriptionBoxes() {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.clear(1);
    boxes.clear(2);
}

// A missing name gives an empty string, since building a std::string from a null pointer is
// undefined.
std::string nameOf(const ItemContext& ctx, int32_t category, int32_t number) {
    const char* name = ctx.itemName(category, number);
    return name != nullptr ? name : "";
}

std::string infoOf(const ItemContext& ctx, int32_t category, int32_t number) {
    const char* info = ctx.itemInfoText(category, number);
    return info != nullptr ? info : "";
}

// The disguised "WM22" names the item hidden in it, joined with its linked item's name: in Japanese both lose
// their last two bytes (the name's closing mark) and are joined directly; in English the second loses its
// first two characters and the two are joined with "/".
std::string disguisedName(const ItemContext& ctx, const ItemInstance& item, bool japanese) {
    constexpr size_t kNameLimit = 63;
    auto withoutLastTwo = [](std::string text) {
        text.resize(text.size() >= 2 ? text.size() - 2 : 0);
        return text;
    };
    // For example, in English the names "Alpha" and "--Beta" become "Alpha/Beta". Without a linked
    // item the hidden name stands alone.
    std::string out = nameOf(ctx, kCatWM, itemNumberOf(item.hiddenCode));
    if (japanese) out = withoutLastTwo(out);
    if (item.linkB != nullptr) {
        const std::string second = nameOf(ctx, kCatWM, itemNumberOf(item.linkB->code));
        if (japanese)
            out += withoutLastTwo(second);
        else
            out += "/" + (second.size() >= 2 ? second.substr(2) : std::string());
    }
    // The limit applies to the joined name and counts bytes, not characters.
    if (out.size() > kNameLimit) out.resize(kNameLimit);
    return out;
}

// What the detail pages of an entry hold: 1 the sword's skill, 2 the seal, 3 the linked item, 4 that item's own
// link. For the status row they are the player's worn seal, worn item and its link, and there is no skill page.
struct DetailContent {
    bool known = false;       // an identified item, or the status row
    // Comes from the item itself and not from the skill code, so it can be true while skill is 0.
    bool upperSword = false;  // page 1 exists; it has content only with a paired skill
    uint32_t skill = 0;
    uint32_t seal = 0;
    const ItemInstance* linked = nullptr;
    const ItemInstance* secondLinked = nullptr;

    // Tells whether a page has a place in the sequence, which is what the arrows go by. Page 1
    // exists for an upper sword even without a skill, so an existing page may still be one that
    // stepping skips.
    bool exists(int32_t page) const {
        switch (page) {
            case 0: return true;
            case 1: return upperSword;
            case 2: return seal != 0;
            case 3: return linked != nullptr;
            case 4: return secondLinked != nullptr;
            default: return false;
        }
    }
    // Tells whether stepping may stop on a page. Page 0 is excluded because showDescription draws
    // it, and an unidentified item has no content on any page, which keeps its seal and links
    // hidden.
    bool hasContent(int32_t page) const { return known && (page == 1 ? skill != 0 : page != 0 && exists(page)); }
    bool any() const { return known && (skill != 0 || seal != 0 || linked != nullptr); }
};

// Collects the page contents afresh on each call instead of caching them, because the linked
// pointers belong to items that may move or disappear between calls. A missing player or item
// gives the default record, in which page 0 alone exists and nothing has content.
DetailContent detailContentOf(const ItemContext& ctx, bool storage, int32_t entry) {
    DetailContent c;
    if (!storage && entry == -1) {
        const CharacterAccess* player = ctx.game->playerAccess();
        if (player == nullptr) return c;
        c.known = true;
        c.seal = player->wornSealCode();
        c.linked = player->wornItem();
    } else {
        // A storage row may be an empty slot, so a null item is an ordinary case here.
        const ItemInstance* item = storage ? ctx.storage->at(entry) : ctx.bag->at(entry);
        if (item == nullptr) return c;
        c.known = item->identified();
        c.upperSword = item->isUpperSword();
        // The skill code is derived for swords only; for other categories 0 means that page 1 has
        // nothing to show.
        c.skill = item->category == kCatSD ? swordSkillCode(item->code) : 0;
        c.seal = item->sealCode;
        c.linked = item->linkB;
    }
    // Follows the chain one step further for page 4. Links beyond that are not shown.
    c.secondLinked = c.linked != nullptr ? c.linked->linkB : nullptr;
    return c;
}

}  // namespace

// The range check also catches negative categories, so the array is never indexed out of bounds.
// The reference points into a constant table and stays valid.
const std::array<int32_t, 4>& itemMenuActions(int32_t category) {
    return kActionTable[size_t(category >= 0 && category < 14 ? category : 0)];
}

bool itemMenuIsOpen() { return itemsMenu().open != 0; }

// Takes a snapshot of the flags. The menu methods test this record instead of the live state, so
// one call sees the same answers throughout.
ItemMenuContext itemMenuContextNow(bool forTick) {
    ItemMenuContext mc;
    const FloorInfo& floor = floorInfo();
    auto set = [&mc](ItemMenuContext::Byte b, bool on) { mc.bytes[size_t(b)] = on ? 1 : 0; };
    set(ItemMenuContext::kGameScene, SceneManager::instance().currentId == sceneIdPack("Game...."));
    set(ItemMenuContext::kMenuPage, uiMenuPageOpen());
    set(ItemMenuContext::kEventRuns, floor.stateBytes[0] != 0);
    set(ItemMenuContext::kEventMode, floor.stateBytes[3] != 0);
    set(ItemMenuContext::kTalkA, floor.stateBytes[4] != 0);
    set(ItemMenuContext::kTalkB, floor.stateBytes[5] != 0);
    set(ItemMenuContext::kPaused, FrameState::instance().isPausedOrSkipping());
    set(ItemMenuContext::kFloorAllows, (floorCurrentFlags() & 1u) != 0);
    // The player control may be absent; the tick block then counts as off.
    const PlayerControl* control = playerControl();
    set(ItemMenuContext::kTickBlock, forTick && control != nullptr && (control->flags & PlayerControl::kLocked) != 0);
    set(ItemMenuContext::kCursorReset, GameConfig::instance().modeWord == 1);
    // A button mask of 0 would never match a press and the menu could not be opened, so Triangle
    // takes its place.
    const uint32_t mask = ButtonMap::instance().buttons[3];
    mc.menuMask = mask != 0 ? mask : kPadTriangle;
    return mc;
}

void ItemMenu::reset() {
    // Must come before the assignment below, which overwrites the sprite pointers and would leave
    // the nodes with no one to free them.
    releaseSprites();
    *this = ItemMenu{};
}

// The two pages count differently: the bag by the items it holds, the storage by its capacity.
// Empty storage slots are therefore rows the cursor can stand on, and code that reads a storage
// row must expect null. With no page open the bag's count is used.
int32_t ItemMenu::entryCount(const ItemContext& ctx) const {
    if (page == kItemMenuNoPage || page == kItemMenuBag) return ctx.bag->count;
    if (page == kItemMenuStorage) return ctx.storage->capacity(ctx);
    return -1;
}

// Switches between list pages 0 and 1. A cursor on row 12 with page 0 showing moves to page 1; a
// cursor on row 7, or a bag of ten items or fewer, brings page 0 back.
void ItemMenu::bagListPageFollowsCursor(const ItemContext& ctx) {
    if (listPage[0] == 1 && (cursor[0] < kRows || ctx.bag->count <= kRows))
        listPage[0] = 0;
    else if (listPage[0] == 0 && cursor[0] > kRows - 1)
        listPage[0] = 1;
}

void ItemMenu::openPage(ItemContext& ctx, int32_t newPage, const ItemMenuContext& mc) {
    // An open menu that is not closing is left alone, so a second request cannot restart the fade
    // or lose the cursor.
    if (open != 0) {
        if (closeCountdown == -1) return;
        releaseSprites();  // still closing: start again from the fade-in
    }
    // Set before anything below, because entryCount, the cursor helpers and the description all
    // choose bag or storage by it.
    page = newPage;
    logLine(page == kItemMenuStorage ? "item menu: open storage" : "item menu: open bag");
    ticksOpen = 0;
    GameAccess& game = *ctx.game;
    game.messageClear();
    // Remembered so that finishClose shows the map again only if it was visible before.
    miniMapWasShown = game.miniMapIsShown() ? 1 : 0;
    if (miniMapWasShown != 0) game.miniMapHide();
    game.setSoundMuteExempt(true);
    mode = kItemMenuList;
    targetCursor = -1;
    open = 1;
    detailArrows = 1;
    closeCountdown = -1;
    fade = 0;
    // One entry or none leaves nothing to sort, so the Square button is ignored.
    sortable = entryCount(ctx) > 1 ? 1 : 0;
    const bool resetCursor = mc.is(ItemMenuContext::kCursorReset);
    if (page == kItemMenuBag) {
        // The cursor survives from the previous opening, but the bag may have shrunk since. A row
        // beyond the end falls back to the status row.
        if (cursor[0] >= ctx.bag->count || resetCursor) {
            cursor[0] = -1;
            listPage[0] = 0;
        } else {
            // The stored list page can disagree with the cursor. Closing from target selection,
            // for instance, may leave page 1 showing while the cursor is on row 3; this puts page
            // 0 back.
            bagListPageFollowsCursor(ctx);
        }
    } else if (page == kItemMenuStorage) {
        // The storage has no status row, so the initial cursor of -1 is turned into the first
        // slot.
        if (cursor[1] >= ctx.storage->capacity(ctx) || cursor[1] == -1 || resetCursor) {
            cursor[1] = 0;
            listPage[1] = 0;
        }
    }
    buildSprites();
    showDescription(ctx);
    buildListFrame(ctx);
}

// A request that meets a forbidding state is dropped for good, whereas a merely suppressed one
// stays set and is tried again on a later call. When the page is opened, messageWindowActive is
// set to 1 for the caller.
void ItemMenu::openStorageIfRequested(ItemContext& ctx, const ItemMenuContext& mc, bool blocked, bool suppressed,
                                      int32_t& messageWindowActive) {
    if (blocked || !mc.is(ItemMenuContext::kFloorAllows) || mc.is(ItemMenuContext::kEventMode)) {
        storageOpenRequest = 0;
    }
    if (storageOpenRequest == 0 || suppressed) return;
    storageOpenRequest = 0;
    messageWindowActive = 1;
    openPage(ctx, kItemMenuStorage, mc);
}

// Works in three stages: serve a pending bag request, reject input while the menu fades or the
// player cannot act, then handle one button. The buttons form an else-if chain, so when several
// are down the first match wins, starting with the menu button.
void ItemMenu::handleInput(ItemContext& ctx, uint32_t pressed, uint32_t repeat, const ItemMenuContext& mc) {
    using B = ItemMenuContext;
    // While either talk flag is set the request is neither served nor dropped here.
    if (openRequest != 0 && !mc.is(B::kTalkA) && !mc.is(B::kTalkB)) {
        if (mc.is(B::kMenuPage) || isSettled() || mc.is(B::kPaused) || mc.is(B::kEventRuns) || mc.is(B::kEventMode) ||
            !mc.is(B::kFloorAllows)) {
            openRequest = 0;
        } else {
            // Both requests are cleared so that a waiting storage request does not fire after the
            // bag has opened.
            openRequest = storageOpenRequest = 0;
            openPage(ctx, kItemMenuBag, mc);
            playSe(ctx, kSeMenu);
        }
    }
    // Blocks input during the fade-in and the closing countdown. It also ends the call that has
    // just opened the bag, because fade is still 0 then.
    if (open != 0 && !isSettled()) return;
    const CharacterAccess* player = ctx.game->playerAccess();
    // The life check applies to kinds 0 and 2. With no player at all, input goes on.
    if (player != nullptr && (player->kind() == 0 || player->kind() == 2) && !player->isAlive()) return;
    if (!mc.is(B::kGameScene)) return;

    if ((pressed & mc.menuMask) != 0) {
        if (open == 0) {
            // The menu is not opened here. The request passes through the checks in tick and is
            // served by a later handleInput call.
            openRequest = 1;
        } else if (actionMenuOpen == 0 && isSettled()) {
            // The mode is not tested, so this button also closes the menu straight from target
            // selection. openPage resets the mode for the next opening.
            closeCountdown = kCloseTicks;
            clearDescriptionBoxes();
            playSe(ctx, kSeMenu);
        }
    } else if ((pressed & kPadCircle) != 0) {
        // Also false when the menu is not open, so Circle does nothing then.
        if (!isSettled()) return;
        if (mode == kItemMenuList) {
            if (actionMenuOpen != 0) {
                closeActionMenu(ctx);
            } else {
                beginClose(ctx);
                playSe(ctx, kSeMenu);
            }
        } else {
            // Cancels target selection without using the item. The mode must change before
            // showDescription, which otherwise would still describe the target. The list page
            // returns to the one saved when selection began.
            mode = kItemMenuList;
            listPage[0] = savedBagListPage;
            targetCursor = -1;
            clampBagCursor(ctx);
            buildListMarks(ctx);
            showDescription(ctx);
            playSe(ctx, kSeTargetBack);
        }
    } else if ((pressed & kPadLeft) != 0) {
        changeListPage(ctx, -1);
    } else if ((pressed & kPadRight) != 0) {
        changeListPage(ctx, 1);
    } else if ((repeat & kPadUp) != 0) {
        // Up and down use the repeat mask and so keep moving while held; the other buttons act on
        // the press alone.
        moveCursor(ctx, -1);
    } else if ((repeat & kPadDown) != 0) {
        moveCursor(ctx, 1);
    } else if ((pressed & kPadCross) != 0) {
        confirm(ctx);
    } else if ((pressed & kPadSquare) != 0) {
        // Sorting is barred during target selection and in the action menu, because both depend on
        // cursor[0] still pointing at the chosen item.
        if (open != 0 && mode != kItemMenuTarget && actionMenuOpen == 0 && sortable == 1) sortPage(ctx);
    } else if ((pressed & kPadL1) != 0) {
        // Arrow states 0 and 2 are the ones that allow a next page; for R1 below, 0 and 3 allow a
        // previous one.
        if (open != 0 && actionMenuOpen == 0 && (detailArrows == 0 || detailArrows == 2)) stepDetailPage(ctx, 1);
    } else if ((pressed & kPadR1) != 0) {
        if (open != 0 && actionMenuOpen == 0 && (detailArrows == 0 || detailArrows == 3)) stepDetailPage(ctx, -1);
    }
}

void ItemMenu::clampBagCursor(const ItemContext& ctx) {
    if (page != kItemMenuNoPage && page != kItemMenuBag) return;
    // Needed after items leave the bag. With five items left a cursor on row 5 moves to row 4; an
    // empty bag gives -1, which is the status row.
    if (cursor[0] >= ctx.bag->count) cursor[0] = ctx.bag->count - 1;
}

void ItemMenu::refresh(ItemContext& ctx, int32_t sound) {
    // The clamp comes first because the description reads the entry under the cursor.
    clampBagCursor(ctx);
    buildListMarks(ctx);
    showDescription(ctx);
    playSe(ctx, sound);
}

void ItemMenu::sortPage(ItemContext& ctx) {
    if (page == kItemMenuBag) {
        // The cursor keeps its row number, not its item, so a different item may lie under it
        // afterwards. The refresh below updates the description to match.
        ctx.bag->sort(ctx);
        bagListPageFollowsCursor(ctx);
    } else {
        ctx.storage->sort(ctx);
    }
    refresh(ctx, kSeDone);
}

void ItemMenu::changeListPage(ItemContext& ctx, int32_t step) {
    const int32_t count = entryCount(ctx);
    // Ten entries or fewer fit on one page, so there is nothing to turn to.
    if (open == 0 || actionMenuOpen != 0 || count < 11) return;
    // With 11 to 20 entries the division below gives 1, so pages 0 and 1 can be reached.
    const int32_t next = pageListPage() + step;
    // Integer division by 11: for the counts that occur this is the last list page.
    if (next < 0 || next > count / 11) return;
    pageListPage() = next;
    buildListMarks(ctx);
    if (mode == kItemMenuList || page == kItemMenuStorage) {
        // The cursor goes to the first row of the new page, for example row 10 for page 1.
        pageCursor() = next * kRows;
    } else {
        // The first row of the page may not accept the item, or may be the item itself; the search
        // then continues forward from there.
        targetCursor = next * kRows;
        if (!validTarget(ctx, targetCursor)) moveTarget(ctx, 1);
    }
    showDescription(ctx);
    playSe(ctx, kSePage);
}

void ItemMenu::moveCursor(ItemContext& ctx, int32_t step) {
    if (open == 0) return;
    if (actionMenuOpen != 0) {
        // Adding 4 keeps the remainder non-negative: from action 0, one step up gives (0 - 1 + 4)
        // % 4 = 3.
        actionCursor = (actionCursor + step + 4) % 4;
        playSe(ctx, kSeCursor);
        return;
    }
    const int32_t count = entryCount(ctx);
    if (count <= 0) return;
    // In target selection the cursor skips rows that cannot take the item, so it has its own
    // movement.
    if (mode == kItemMenuTarget && page != kItemMenuStorage) {
        moveTarget(ctx, step);
        targetFollowsListPage(ctx);
        playSe(ctx, kSeCursor);
        showDescription(ctx);
        return;
    }
    const bool bag = page != kItemMenuStorage;
    // The bag passes through the status row at both ends, while the storage wraps directly from
    // one end to the other.
    const int32_t wrap = bag ? -1 : (step > 0 ? 0 : count - 1);
    int32_t& c = pageCursor();
    if (step > 0) {
        // With five bag items, going down from row 4 gives -1 and then row 0. With a storage of 20
        // slots, row 19 is followed by row 0.
        c = c == -1 ? 0 : (c + 1 < count ? c + 1 : wrap);
    } else {
        c = c == -1 ? count - 1 : (c > 0 ? c - 1 : wrap);
    }
    // The status row belongs to no list page, so reaching it leaves the current page showing.
    if (c >= 0 && c / kRows != pageListPage()) {
        pageListPage() = c / kRows;
        buildListMarks(ctx);
        playSe(ctx, kSePage);
    }
    playSe(ctx, kSeCursor);
    showDescription(ctx);
}

bool ItemMenu::validTarget(ItemContext& ctx, int32_t row) {
    // An item cannot be its own target, and the range is tested before canUseItem is asked. Row -1
    // passes the range test and stands for the status row.
    return row != cursor[0] && row < ctx.bag->count && ctx.canUseItem(cursor[0], row);
}

// Steps the target cursor to the next valid target (the status row -1 included), at most 64 steps.
void ItemMenu::moveTarget(ItemContext& ctx, int32_t step) {
    const int32_t count = ctx.bag->count;
    for (int32_t i = 0; i < kTargetSearchSteps; ++i) {
        // The step comes before the test, so the starting row is tried last. With five items,
        // stepping down from row 4 gives 5, which becomes -1. If the steps run out, targetCursor
        // stays on an invalid row, which is why confirm tests it again.
        targetCursor += step;
        if (targetCursor >= count) targetCursor = -1;
        if (targetCursor < -1) targetCursor = count - 1;
        if (validTarget(ctx, targetCursor)) return;
    }
}

// The bag list page follows the target; true when it changed.
bool ItemMenu::targetFollowsListPage(ItemContext& ctx) {
    // The status row, -1, counts as below the first ten rows and so brings page 0 back.
    int32_t next = listPage[0];
    if (listPage[0] == 0 && targetCursor > kRows - 1) next = 1;
    if (listPage[0] == 1 && targetCursor < kRows) next = 0;
    if (next == listPage[0]) return false;
    listPage[0] = next;
    buildListMarks(ctx);
    showDescription(ctx);
    playSe(ctx, kSePage);
    return true;
}

// What Cross does depends on the state: carry out the chosen action, withdraw from the storage,
// open the action menu, or use the item on the target. The action menu is tested first because it
// lies over the list.
void ItemMenu::confirm(ItemContext& ctx) {
    if (open == 0) return;
    if (actionMenuOpen != 0) {
        if (ctx.bag->at(cursor[0]) != nullptr) performAction(ctx);
        return;
    }
    if (page == kItemMenuStorage) {
        withdrawFromStorage(ctx);
        return;
    }
    if (mode == kItemMenuList) {
        // The status row has no actions, so it is refused in the same way as an empty bag.
        if (cursor[0] < 0 || ctx.bag->count == 0 || ctx.bag->at(cursor[0]) == nullptr) {
            playSe(ctx, kSeRefused);
            return;
        }
        actionMenuOpen = 1;
        openActionMenuSprites();
        playSe(ctx, kSeActionOpen);
        actionCursor = 0;
        // Sets the count back so that the stop at tick 25 comes about ten ticks later. Otherwise a
        // menu opened at tick 24 would have its sound stopped on the next tick.
        if (ticksOpen >= 16 && ticksOpen <= 24) ticksOpen = 15;
        return;
    }
    // The target is tested again here, because the search may have ended on a row that does not
    // accept the item.
    if (!ctx.canUseItem(cursor[0], targetCursor) || targetCursor == cursor[0]) {
        playSe(ctx, kSeRefused);
        return;
    }
    ctx.useItem(cursor[0], targetCursor);
    // Must precede the refresh, so that the description is taken from the bag cursor and not from
    // the old target.
    mode = kItemMenuList;
    // Using the item may have shortened the bag. The saved page is restored only while there are
    // at least eleven entries, since page 1 would otherwise be blank.
    listPage[0] = ctx.bag->count >= 11 ? savedBagListPage : 0;
    refresh(ctx, kSeDone);
}

void ItemMenu::closeActionMenu(ItemContext& ctx) {
    actionMenuOpen = 0;
    releaseActionMenuSprites();
    playSe(ctx, kSeActionClose);
}

// An action that ends with the menu closing: closing begins (no sound) unless it already has.
void ItemMenu::closeFromAction(ItemContext& ctx) {
    // A countdown that is already running must not be restarted, or closing would take longer.
    if (closeCountdown != -1) return;
    closeCountdown = kCloseTicks;
    clearDescriptionBoxes();
    (void)ctx;
}

// Looks up the action by category and menu line, then records the outcome in two flags that the
// common ending acts on. Refused actions leave both false, so the action menu stays open for
// another choice.
void ItemMenu::performAction(ItemContext& ctx) {
    Inventory& bag = *ctx.bag;
    const int32_t index = cursor[0];
    ItemInstance* item = bag.at(index);
    if (item == nullptr) return;
    const int32_t action = itemMenuActions(item->category)[size_t(actionCursor & 3)];
    lastAction = action;
    bool done = false;    // carried out: the action menu closes
    bool closes = false;  // the menu closes
    switch (action) {
        case kActionEquip: {
            // One action serves both directions: an item without an equip slot is put on, an
            // equipped one is taken off.
            const bool equip = bag.equipSlotOf(index) == -1;
            if (bag.canSetEquipped(ctx, index, equip)) {
                bag.setEquipped(ctx, index, equip);
                ctx.game->statusHudCommit(0);
                playSe(ctx, equip ? kSeEquip : kSeUnequip);
                done = true;
            } else if (equip) {
                // A refused equip just sounds, while a refused removal names its reason. The seal
                // is tested before the locked state, so its message wins when both apply.
                playSe(ctx, kSeRefused);
            } else if (item->sealCode == itemCode("ST10")) {
                say(ctx, 737);
                playSe(ctx, kSeUnequipRefused);
            } else if (item->hasState(item_state::kLocked)) {
                say(ctx, 693);
                playSe(ctx, kSeUnequipRefused);
            }
            break;
        }
        case kActionThrow:
        case kActionPutDown:
        case kActionSetTrap:
        case kActionSetTrapSecond:
        case kActionHandOver: {
            // Handing over has its own condition; the other actions in this group share the test
            // for leaving the bag.
            const bool allowed = action == kActionHandOver ? itemCanHandOver(ctx, index) : itemCanLeaveBag(ctx, index);
            if (!allowed) {
                if (action != kActionSetTrap) playSe(ctx, kSeRefused);
                break;
            }
            if (action == kActionThrow) {
                itemThrowStart(ctx, pendingAction, index);
            } else if (action == kActionHandOver) {
                const CharacterAccess* target = itemHandOverTarget(ctx);
                // A tag of 0 records that there was no target.
                handOverTag = target != nullptr ? target->tag() : 0;
                handOverItem = item;
                itemHandOver(ctx, pendingAction, index);
            } else {
                // The last argument is false for kActionSetTrapSecond alone; putting down and the
                // first trap action pass true.
                itemPutDown(ctx, pendingAction, index, action != kActionSetTrapSecond);
            }
            done = closes = true;
            break;
        }
        case kActionUseFood:
        case kActionUseBox:
        case kActionUseLiquid:
        case kActionUseTool:
            // Target -1 means the item is used on the player and not on another bag entry.
            if (!ctx.canUseItem(index, -1)) {
                if (item->code == itemCode("BX03")) say(ctx, 691);
                playSe(ctx, kSeRefused);
                break;
            }
            {
                // Read before the item is used, because using it may remove it and leave the
                // pointer unfit to read.
                const bool tool = item->category == kCatTL;
                ctx.useItem(index, -1);
                // When the bag drops to ten entries, page 1 has no rows left to show.
                if (listPage[0] == 1 && bag.count < 11) listPage[0] = 0;
                ctx.game->statusHudLayout(true);
                done = true;
                closes = tool;
            }
            break;
        default:  // applied to an entry
            applyToEntry(ctx, index, action);
            // Set even when no target was found, so the action menu closes in both cases.
            done = true;
            break;
    }
    // If target selection has just begun, the description drawn here is that of the target, not of
    // the item being applied.
    if (done) {
        closeActionMenu(ctx);
        clampBagCursor(ctx);
        buildListMarks(ctx);
        showDescription(ctx);
    }
    if (closes) {
        closeFromAction(ctx);
        return;
    }
    // Runs after the action because it may have taken the second-last item. The flag is only
    // cleared here; openPage sets it again.
    if (sortable != 0 && entryCount(ctx) <= 1) {
        sortable = 0;
        buildListFrame(ctx);  // without the sort hint
    }
}

void ItemMenu::applyToEntry(ItemContext& ctx, int32_t index, int32_t action) {
    ItemInstance* item = ctx.bag->at(index);
    bool any = false;
    // Looks for at least one valid target before selection starts, the status row included, and
    // stops at the first hit. This spares the player a selection that could not be completed.
    for (int32_t row = -1; row < ctx.bag->count && !any; ++row) any = row != index && ctx.canUseItem(index, row);
    const std::string name = itemDisplayName(ctx, *item);
    if (!any) {
        if (action == kActionApplyWm) ctx.showItemLine(name);
        say(ctx, action == kActionApplySeal ? 722 : action == kActionApplyWm ? 731 : 755);
        playSe(ctx, kSeRefused);
        playSe(ctx, kSeRefused);
        return;
    }
    // Saved before the search below, which may turn the list page to follow the target. Cancelling
    // or confirming goes back to this value.
    savedBagListPage = listPage[0];
    mode = kItemMenuTarget;
    ctx.showItemLine(name);
    say(ctx, action == kActionApplySeal ? 688 : action == kActionApplyWm ? 766 : 689);
    playSe(ctx, kSeDone);
    // Starting at -1 makes the search try row 0 first and the status row last. With four items and
    // the cursor on row 0, the order is 1, 2, 3, then -1.
    targetCursor = -1;
    moveTarget(ctx, 1);
    targetFollowsListPage(ctx);
    playSe(ctx, kSeCursor);
}

void ItemMenu::withdrawFromStorage(ItemContext& ctx) {
    ItemInstance* item = ctx.storage->at(cursor[1]);
    // The cursor moves over the whole capacity, so it can stand on an empty slot.
    if (item == nullptr) {
        playSe(ctx, kSeRefused);
        return;
    }
    // Tested before the item is taken out; otherwise it would have left the storage with no room
    // in the bag to receive it.
    if (ctx.bag->count >= Inventory::kCapacity) {
        say(ctx, 655);
        say(ctx, 668);
        ctx.game->playVoice(kVoiceBagFull);
        playSe(ctx, kSeRefused);
        return;
    }
    // The item is removed from the storage before the bag receives it, so it is never held by
    // both. The pointer is still used afterwards for the name in the message.
    ctx.storage->takeAt(ctx, cursor[1]);
    ctx.bag->add(ctx, item);
    buildListMarks(ctx);
    showDescription(ctx);
    const std::string name = itemDisplayName(ctx, *item);
    say(ctx, 664);
    sayText(ctx, 584, name);
    say(ctx, 672);
    ctx.game->playVoice(kVoiceTaken);
    playSe(ctx, kSeDone);
}

void ItemMenu::greetStorage(ItemContext& ctx) {
    ctx.game->resumeVoice();
    // A full bag is announced at once with the same two lines that a refused withdrawal gives.
    const bool full = ctx.bag->count >= Inventory::kCapacity;
    ctx.game->playVoice(full ? kVoiceBagFull : kVoiceGreeting);
    say(ctx, full ? 655 : 658);
    say(ctx, full ? 668 : 694);
}

void ItemMenu::beginClose(ItemContext& ctx) {
    if (closeCountdown != -1) return;
    // The countdown is advanced by tick, so the sprites live on for the fade-out and are released
    // when it reaches 0.
    closeCountdown = kCloseTicks;
    if (actionMenuOpen != 0) closeActionMenu(ctx);
    clearDescriptionBoxes();
}

// Reverses the outside effects of openPage: the hidden mini map and the mute exemption. It does
// not touch the open flag or the page, which tick resets afterwards.
void ItemMenu::finishClose(ItemContext& ctx) {
    releaseSprites();
    if (miniMapWasShown != 0) ctx.game->miniMapShow();
    ctx.game->setSoundMuteExempt(false);
    ctx.game->talkMemoryB();
}

void ItemMenu::tick(ItemContext& ctx, const ItemMenuContext& mc, bool hasPlayer, bool inputBlocked) {
    using B = ItemMenuContext;
    // The first test keeps the idle value -1 from being decremented. A countdown of 8 reaches 0 on
    // the eighth call, and the menu is then closed.
    if (closeCountdown >= 0 && --closeCountdown == 0) {
        // Must be read before page is reset below. Closing the bag leaves any voice and messages
        // alone.
        if (page == kItemMenuStorage) {
            ctx.game->stopVoice();
            ctx.game->messageClear();
        }
        finishClose(ctx);
        open = 0;
        closeCountdown = -1;
        clearDescriptionBoxes();
        page = kItemMenuNoPage;
        TextPrinter::instance().colour = kPrinterColour;
    }
    if (open != 0) {
        updateSprites(ctx, mc);
        if (actionMenuOpen == 0) drawHelpLine(ctx);
        TextPrinter::instance().layer = 1;
        TextPrinter::instance().colour = kPrinterColour;
        // The equality tests below each fire once per opening, since the count is set back only
        // from values below 25.
        ++ticksOpen;
        if (page == kItemMenuStorage && ticksOpen == kGreetTick) greetStorage(ctx);
        if (ticksOpen == kStopSoundsTick) ctx.game->stopSounds();
    }
    // Checks a request again after the input step and drops it if the state no longer permits
    // opening, so that it cannot fire unexpectedly later.
    if (hasPlayer && openRequest != 0) {
        const bool allowed = !mc.is(B::kPaused) && !mc.is(B::kEventRuns) && mc.is(B::kGameScene) &&
                             !mc.is(B::kEventMode) && !inputBlocked && mc.is(B::kFloorAllows) && !mc.is(B::kMenuPage) &&
                             !mc.is(B::kTickBlock);
        if (!allowed) openRequest = 0;
    }
}

int32_t ItemMenu::describedEntry() const {
    if (mode == kItemMenuTarget) return targetCursor;
    return cursor[size_t(page == kItemMenuStorage ? 1 : 0)];
}

void ItemMenu::showDescription(ItemContext& ctx) {
    clearDescriptionBoxes();
    // Back to the normal page before the arrows are worked out, because their search starts from
    // detailPage.
    detailPage = 0;
    refreshDetailArrows(ctx);
    const bool storage = page == kItemMenuStorage;
    const int32_t entry = describedEntry();
    if (!storage && entry == -1) {
        showStatusDescription(ctx);
        return;
    }
    const ItemInstance* item = storage ? ctx.storage->at(entry) : ctx.bag->at(entry);
    // An empty storage slot leaves both boxes cleared.
    if (item != nullptr) showItemDescription(ctx, *item);
}

void ItemMenu::showItemDescription(ItemContext& ctx, const ItemInstance& item) {
    constexpr size_t kGunInfoLimit = 271;
    TextBoxes& boxes = TextBoxes::instance();
    const std::string info = infoOf(ctx, item.category, item.number);
    const int32_t language = ctx.game->language();
    // Tested before the special codes, so an unidentified item shows its display name and a
    // general text and never its real description.
    if (!item.identified()) {
        boxes.set(24, 369, 480, 40, 1, "%s\n%s\n", itemDisplayName(ctx, item), textOr(ctx, 438));
    } else if (item.code == itemCode("GN00")) {
        // The gun's text has a "5" where its charge goes.
        std::string text = info.substr(0, kGunInfoLimit);
        const size_t five = text.find('5');
        // The first '5' is replaced by the first digit of the counter, so a counter of 3 puts '3'
        // there. A text without a '5' is shown unchanged.
        if (five != std::string::npos) text[five] = std::to_string(item.counter)[0];
        boxes.set(24, 369, 480, 40, 1, "%s\n", text);
    } else if (item.code == itemCode("WM22")) {
        if (language == 0 || language == 1) {
            const bool japanese = language == 1;
            boxes.set(24, 369, 480, 40, 1, japanese ? "%s\n%s%s" : "%s\n%s %s", info,
                      disguisedName(ctx, item, japanese), textOr(ctx, 439));
        }
    } else {
        boxes.set(24, 369, 480, 40, 1, "%s\n", info);
    }
    boxes.boxes[1].revealStep = 4;
    if (page == kItemMenuStorage || !item.identified() || detailPage != 0 || !ctx.game->isItemSeenFor(&item)) return;
    // The line that says the item was seen before: the name in Japanese, the info text's first part in English.
    std::string seen;
    if (language == 1) {
        seen = nameOf(ctx, item.category, item.number);
    } else {
        seen = info;
        const size_t cut = seen.find("\x8FI");
        // Without the marker the whole info text is used.
        if (cut != std::string::npos) seen.resize(cut);
    }
    // The text itself serves as the format, with the item's name or description as its argument.
    boxes.set(24, 369, 480, 40, 2, textOr(ctx, 584), seen);
    boxes.boxes[2].colour = 0x22227F;
    boxes.boxes[2].revealStep = 4;
}

bool ItemMenu::hasDetailPage(ItemContext& ctx, int32_t direction) {
    const DetailContent content = detailContentOf(ctx, page == kItemMenuStorage, describedEntry());
    // Goes by exists and not by hasContent, so it may report a page that stepping will pass over.
    for (int32_t p = detailPage + direction; p >= 0 && p <= kLastDetailPage; p += direction)
        if (content.exists(p)) return true;
    return false;
}

void ItemMenu::refreshDetailArrows(ItemContext& ctx) {
    const DetailContent content = detailContentOf(ctx, page == kItemMenuStorage, describedEntry());
    int32_t state = detailArrows;
    if (!content.any()) {
        state = 1;
    } else {
        // An item with just a seal gives state 2 on page 0 and state 3 on page 2. With a linked
        // item as well, page 2 has neighbours on both sides and gives 0.
        const bool forward = hasDetailPage(ctx, 1);
        const bool back = hasDetailPage(ctx, -1);
        if (forward && back)
            state = 0;
        else if (forward)
            state = 2;
        else if (back)
            state = 3;
    }
    // The frame is rebuilt only on a change, because this runs for every description shown.
    if (state == detailArrows) return;
    detailArrows = state;
    if (open != 0) buildDescriptionFrame();
}

void ItemMenu::stepDetailPage(ItemContext& ctx, int32_t direction) {
    if ((direction > 0 && detailPage >= kLastDetailPage) || (direction < 0 && detailPage <= 0) ||
        !hasDetailPage(ctx, direction))
        return;
    clearDescriptionBoxes();
    const DetailContent content = detailContentOf(ctx, page == kItemMenuStorage, describedEntry());
    // Moves at least one page and then past pages without content. For an upper sword with no
    // skill but a seal, L1 goes from page 0 to page 2, and R1 from page 2 passes page 1 and
    // returns to page 0.
    detailPage += direction;
    while (detailPage >= 1 && detailPage <= kLastDetailPage && !content.hasContent(detailPage)) detailPage += direction;
    TextBoxes& boxes = TextBoxes::instance();
    // Running off either end means that no further page had content; showDescription then sets
    // detailPage back to 0 and updates the arrows itself.
    if (detailPage < 1 || detailPage > kLastDetailPage) {
        showDescription(ctx);  // back to the normal page
    } else {
        if (detailPage == 1) {
            boxes.set(24, 369, 480, 40, 1, "\x81\x7B%s\n", infoOf(ctx, kCatIS, itemNumberOf(content.skill)));
        } else if (detailPage == 2) {
            boxes.set(24, 369, 480, 40, 1, "\x81\x7B%s\n", infoOf(ctx, kCatST, itemNumberOf(content.seal)));
        } else {
            // Not null here, because the loop above stops only on pages whose content exists.
            const ItemInstance* linked = detailPage == 3 ? content.linked : content.secondLinked;
            boxes.set(24, 369, 480, 40, 1, "%s\n", infoOf(ctx, linked->category, linked->number));
        }
        refreshDetailArrows(ctx);
    }
    boxes.boxes[1].revealStep = 4;
    playSe(ctx, kSePage);
}

void ItemMenu::showStatusDescription(ItemContext& ctx) {
    const CharacterAccess* player = ctx.game->playerAccess();
    const int32_t counter = ctx.game->counter(1);
    // A counter of 0 is shown as 1, and values above 99 as 99.
    const int32_t value = counter == 0 ? 1 : std::min(counter, 99);
    std::string format = "%s";
    for (int i = 0; i < 12; ++i) format += "\x81\x40";  // full-width spaces
    format += value == 1 ? "\x81\x7C" : "\x81\x7B";     // full-width minus or plus
    format += "%d\n%s";
    std::string effects;
    const uint32_t bits = player != nullptr ? player->statusBits() : 0;
    int shown = 0;
    // Bit n selects text 431 + n, so bits 0 and 2 list texts 431 and 433 in that order.
    for (int bit = 0; bit < 7; ++bit) {
        if ((bits & (1u << bit)) == 0) continue;
        effects += textOr(ctx, 431 + bit);
        // Counts the effects shown and not the bit numbers, so each line holds up to four
        // whichever bits are set.
        if (++shown % 4 == 0) effects += "\n";
    }
    if (effects.size() > 127) effects.resize(127);  // the list's buffer holds 128 bytes
    TextBoxes& boxes = TextBoxes::instance();
    boxes.set(24, 369, 480, 40, 1, format, textOr(ctx, 455), value, effects);
    boxes.boxes[1].revealStep = 4;
}

}  // namespace zimbrel::game
