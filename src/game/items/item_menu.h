// The in-game item menu: the bag (with the status row below it) and the
// storage as lists of 10 rows a page, the action menu of a bag item, target
// selection for items applied to another entry, taking items out of the
// storage, and the opening and closing fade. It reads and changes the game
// only through the ItemContext (its GameAccess, bag and storage) and the
// item rules. The facade drives it three times a tick: the storage-open
// check, the input step and the per-tick update.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "game/items/item_world.h"  // PendingItemAction

namespace zimbrel::game {

class ItemContext;
struct ItemInstance;
struct SpriteNode;

enum ItemMenuPage : int32_t { kItemMenuNoPage = -1, kItemMenuBag = 0, kItemMenuStorage = 1 };
enum ItemMenuMode : int32_t { kItemMenuList = 1, kItemMenuTarget = 3 };

enum ItemAction : int32_t {
    kActionEquip = 0,
    kActionThrow = 1,
    kActionPutDown = 2,
    kActionUseFood = 3,
    kActionUseBox = 4,
    kActionUseLiquid = 5,
    kActionApplySeal = 6,
    kActionUseTool = 7,
    kActionSetTrap = 8,
    kActionSetTrapSecond = 9,
    kActionApplyWm = 10,
    kActionHandOver = 11,
    kActionApplySkill = 12,
};

// The four actions of a bag item by its category (a category above 13 uses row 0).
const std::array<int32_t, 4>& itemMenuActions(int32_t category);

// What the facade tells the menu each call: the flag bytes, then the pad mask of the menu button.
struct ItemMenuContext {
    enum Byte : int {
        kGameScene = 0,
        kMenuPage = 1,
        kEventRuns = 2,
        kEventMode = 3,
        kTalkA = 4,
        kTalkB = 5,
        kPaused = 6,
        kFloorAllows = 7,  // bit 0 of the floor's effective flags
        kTickBlock = 8,
        kCursorReset = 9,
    };
    std::array<uint8_t, 10> bytes{};
    uint32_t menuMask = 0x10;  // Triangle
    bool is(Byte b) const { return bytes[size_t(b)] != 0; }
};

struct ItemMenu {
    static constexpr int32_t kRows = 10;
    static constexpr int32_t kLastDetailPage = 4;
    static constexpr uint32_t kSettledFade = 64;
    static constexpr int32_t kCloseTicks = 8;

    int32_t page = kItemMenuNoPage;
    int32_t mode = kItemMenuList;
    int32_t open = 0;
    int32_t actionMenuOpen = 0;
    int32_t closeCountdown = -1;
    std::array<int32_t, 2> listPage{0, 0};  // bag, storage
    int32_t savedBagListPage = 0;
    std::array<int32_t, 2> cursor{-1, -1};  // a bag row of -1 is the status row
    int32_t actionCursor = 0;
    int32_t targetCursor = -1;
    int32_t detailPage = 0;
    int32_t pageTabCount = 0;
    uint32_t fade = 0;         // 0..64
    int32_t detailArrows = 1;  // 0 both directions, 1 none, 2 next only, 3 previous only
    int32_t sortable = 0;
    int32_t miniMapWasShown = 0;
    int32_t openRequest = 0;
    int32_t storageOpenRequest = 0;
    uint32_t handOverTag = 0;  // the talk system reads it and sets it back to -1
    ItemInstance* handOverItem = nullptr;
    int32_t ticksOpen = 0;
    int32_t lastAction = 0;
    PendingItemAction pendingAction{PendingItemAction::None, 1};
    // The menu's sprites; a null slot is not shown (its texture was not loaded, the
    // group is not built, or the piece is empty in the current layout).
    struct Sprites {
        SpriteNode* overlay = nullptr;  // the full-screen dimming under the menu
        std::array<SpriteNode*, 32> descriptionFrame{};
        std::array<SpriteNode*, 8> detailTabs{};
        std::array<SpriteNode*, 4> descriptionFooter{};
        std::array<SpriteNode*, 2> detailPageArrows{};  // L1 (next page), R1 (previous page)
        std::array<SpriteNode*, 56> listFrame{};
        std::array<SpriteNode*, 18> listHeader{};
        std::array<SpriteNode*, 2> panels{};  // the list panel and the status-row panel
        SpriteNode* title = nullptr;
        std::array<SpriteNode*, 2> sortHint{};
        std::array<SpriteNode*, 5> pageTabs{};
        std::array<SpriteNode*, 2> pageArrows{};  // left, right
        // Per visible row: the equipped mark (filled in order, bag page only), the protected mark, the sword or
        // coat icon and three value digits; the group after the icons is one the game leaves empty.
        std::array<SpriteNode*, 4> equippedMarks{};
        std::array<SpriteNode*, 10> protectedMarks{};
        std::array<SpriteNode*, 10> kindIcons{};
        std::array<SpriteNode*, 10> unusedMarks{};
        std::array<SpriteNode*, 30> valueDigits{};
        std::array<SpriteNode*, 24> actionFrame{};
        SpriteNode* actionWindow = nullptr;
        SpriteNode* experienceLabel = nullptr;
        std::array<SpriteNode*, 13> experienceGlyphs{};
        std::array<SpriteNode*, 2> labels{};  // attack, defence
        std::array<SpriteNode*, 10> attackGlyphs{};
        std::array<SpriteNode*, 10> defenceGlyphs{};
    } sprites;

    // Frees the sprites and puts the record back to its constructed state.
    void reset();
    void openStorageIfRequested(ItemContext& ctx, const ItemMenuContext& mc, bool blocked, bool suppressed,
                                int32_t& messageWindowActive);
    void handleInput(ItemContext& ctx, uint32_t pressed, uint32_t repeat, const ItemMenuContext& mc);
    void tick(ItemContext& ctx, const ItemMenuContext& mc, bool hasPlayer, bool inputBlocked);
    // Open, not closing and fully faded in.
    bool isSettled() const { return open != 0 && closeCountdown == -1 && fade >= kSettledFade; }
    void beginClose(ItemContext& ctx);
    int32_t entryCount(const ItemContext& ctx) const;
    // Opens a page (the field `open` takes the plain name).
    void openPage(ItemContext& ctx, int32_t newPage, const ItemMenuContext& mc);
    void releaseSprites();
    // The pointer layer (item_menu_pointer.cpp) may act: settled, a living player, the game scene, no menu page.
    bool pointerAllowed(const ItemContext& ctx, const ItemMenuContext& mc) const;
    bool validTarget(ItemContext& ctx, int32_t row);
    void showDescription(ItemContext& ctx);

private:
    int32_t& pageCursor() { return cursor[size_t(page == kItemMenuStorage ? 1 : 0)]; }
    int32_t& pageListPage() { return listPage[size_t(page == kItemMenuStorage ? 1 : 0)]; }
    void bagListPageFollowsCursor(const ItemContext& ctx);
    void changeListPage(ItemContext& ctx, int32_t step);
    void moveCursor(ItemContext& ctx, int32_t step);
    void moveTarget(ItemContext& ctx, int32_t step);
    bool targetFollowsListPage(ItemContext& ctx);
    void confirm(ItemContext& ctx);
    void sortPage(ItemContext& ctx);
    void refresh(ItemContext& ctx, int32_t sound);
    void clampBagCursor(const ItemContext& ctx);
    void closeActionMenu(ItemContext& ctx);
    void closeFromAction(ItemContext& ctx);
    void performAction(ItemContext& ctx);
    void applyToEntry(ItemContext& ctx, int32_t index, int32_t action);
    void withdrawFromStorage(ItemContext& ctx);
    void greetStorage(ItemContext& ctx);
    void finishClose(ItemContext& ctx);
    void showStatusDescription(ItemContext& ctx);
    void showItemDescription(ItemContext& ctx, const ItemInstance& item);
    // The entry the description is about: the page cursor, or the target in target selection.
    int32_t describedEntry() const;
    // Detail pages of the description: +1 the next page (L1), -1 the previous one (R1).
    void stepDetailPage(ItemContext& ctx, int32_t direction);
    bool hasDetailPage(ItemContext& ctx, int32_t direction);
    void refreshDetailArrows(ItemContext& ctx);
    // Drawing (item_menu_draw.cpp).
    void buildSprites();
    void buildDescriptionFrame();
    void buildListFrame(const ItemContext& ctx);
    void buildPageTabs(const ItemContext& ctx);
    void buildListMarks(const ItemContext& ctx);
    void releaseDescriptionFrame();
    void releaseListFrame();
    void releaseListMarks();
    void openActionMenuSprites();
    void releaseActionMenuSprites();
    void updateSprites(ItemContext& ctx, const ItemMenuContext& mc);
    void drawTexts(ItemContext& ctx);
    void drawHelpLine(ItemContext& ctx);
    uint32_t fadeColour(uint32_t rgb) const { return (fade << 24) + rgb; }
};

ItemMenu& itemsMenu();
bool itemMenuIsOpen();
// The digit font of texture 35: sets the glyph sprite's texel rectangle and half size for the character.
void glyphSetChar(SpriteNode* glyph, char c);
// "%3d/%3d%c%2d" of current, maximum, D or U by the rating's sign and its magnitude up to 99, one glyph each.
void itemMenuSetStatGlyphs(std::span<SpriteNode* const> glyphs, int32_t current, int32_t maximum, int32_t rating);

// The context the facade passes now: the scene, menu page, floor state, pause and option bytes and the
// menu button's pad bits; `forTick` fills byte 8 for the per-tick update.
ItemMenuContext itemMenuContextNow(bool forTick);

}  // namespace zimbrel::game
