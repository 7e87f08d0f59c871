/*
 * Carries scene changes, pad presses and pause requests to the item menu, the bag, the HUD and the
 * message window. Both pause entry points end in setPause and read the packed UI state word
 * without changing it. Scene exit and entry form a pair around the bag: strip puts equipment aside
 * and restoreStripped returns it.
 */
#include "game/hud/items_scene.h"

#include "game/events/event_skip.h"
#include "game/floor/floor_info.h"
#include "game/hud/item_menu_pointer.h"
#include "game/items/inventory.h"
#include "game/items/item_menu.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/ui_sprite.h"
#include "pad_state.h"

namespace zimbrel::game {

namespace {
// Each mask spans a whole byte, so any nonzero value in that byte counts as set.
constexpr uint32_t kUiPaused = 0xFFu;
constexpr uint32_t kUiEventRuns = 0xFFu << 8;
constexpr uint32_t kUiMenuPage = 0xFFu << 16;
constexpr uint32_t kUiItemMenu = 0xFFu << 24;
constexpr int32_t kPausedSoundGroup = 4;

void setPause(bool pause, uint32_t uiState, PauseHooks& hooks) {
    hooks.setPaused(pause);
    hooks.pauseEffects(pause);
    // The item menu keeps its own sounds playing.
    if (pause && (uiState & kUiItemMenu) == 0) hooks.stopSoundEffects();
    hooks.pauseVoice(pause);
    hooks.setMusicLevel(pause ? 0.7f : 1.0f, kPausedSoundGroup);
}
}  // namespace

// An event claims Start first, then an open menu page swallows it; otherwise the paused byte is
// inverted: 0x000000FF asks for a resume, 0 for a pause.
void pauseOnStartButton(uint32_t pressed, uint32_t uiState, PauseHooks& hooks) {
    // The hold-to-skip prompt counts only the ticks in which this pad step runs.
    if ((uiState & kUiEventRuns) != 0) eventSkipNoteStart();
    if ((pressed & kPadStart) == 0) return;
    if ((uiState & kUiEventRuns) != 0) {
        hooks.skipEvent();
        return;
    }
    if ((uiState & kUiMenuPage) != 0) return;
    setPause((uiState & kUiPaused) == 0, uiState, hooks);
}

// Sets the given state outright, without the event and menu page checks that Start goes through.
void pauseSetForMenu(bool on, uint32_t uiState, PauseHooks& hooks) { setPause(on, uiState, hooks); }

void itemMenuOpenIfRequested() {
    itemRulesInit();
    itemsMenu().openStorageIfRequested(itemsContext(), itemMenuContextNow(false), false, false,
                                       gameMessageWindow().enabled);
}

void itemMenuInput(uint32_t pressed, uint32_t repeated) {
    itemRulesInit();
    const ItemMenuContext menuContext = itemMenuContextNow(false);
    // Hover runs before the input step so that a click arriving with the pointer's move acts on
    // the entry now under it.
    itemMenuPointerHover(itemsMenu(), itemsContext(), menuContext);
    itemsMenu().handleInput(itemsContext(), pressed, repeated, menuContext);
}

void itemsHudReset() {
    itemRulesInit();
    if (!itemTablesLoaded()) itemTablesLoad();
    itemsMenu().reset();
    quickItemPanelDefaults(itemsQuickPanel());
    StatusHud& hud = itemsStatusHud();
    // A scene entry after a scene exit that kept them (the ending) reuses nothing.
    hud.releaseTextures();
    hud.createTextures();
}
void itemsSceneEnter() {
    itemRulesInit();
    floorInfoRefresh();
    ItemContext& ctx = itemsContext();
    itemsInventory().restoreStripped(ctx);
    itemsInventory().refreshFlags(ctx);
}

void itemsSceneExit(bool kept, bool toEnding) {
    itemRulesInit();
    ItemContext& ctx = itemsContext();
    Inventory& bag = itemsInventory();
    bag.strip(ctx);
    // A kept exit ignores toEnding; otherwise the HUD is released either way and toEnding decides
    // only whether the items survive.
    if (!kept) {
        itemsStatusHud().releaseSprites();
        itemsStatusHud().releaseTextures();
        if (!toEnding) {
            bag.clear(ctx);
            bag.clearKept(ctx);
            itemsStorage().clear(ctx);
        }
    }
    // Nothing the floor printed may show on the next scene.
    TextBoxes::instance().clear(-1);
    MessageWindow& window = gameMessageWindow();
    window.reset();
    window.clearCaption();
    UiSprite2D::instance().clear();
}
void itemsDepthReset() {
    // Must come first: the depth below is worked out from the floor number it refreshes.
    floorInfoRefresh();
    StatusHud& hud = itemsStatusHud();
    hud.depthTarget = statusHudDepthFor(floorInfo().floor, 0.0f);
    hud.commit(0);
}

}  // namespace zimbrel::game
