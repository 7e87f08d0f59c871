/*
 * Ties scene changes and the Start button to the bag, the storage and the pause state. Entering a
 * scene calls restoreStripped before the flags are refreshed; leaving it strips the bag and then
 * clears bag, kept items and storage, unless the items are kept or the ending follows.
 */
#include "game/items/items_scene.h"

#include "game/items/inventory.h"
#include "pad_state.h"

namespace zimbrel::game {

namespace {
constexpr uint32_t kUiPaused = 0xFFu;
constexpr uint32_t kUiEventRuns = 0xFFu << 8;
}  // namespace

// Bits 0 to 7 of uiState mean paused and bits 8 to 15 a running event, which takes precedence:
// 0x0101 skips the event, 0x0001 resumes and 0 pauses.
void pauseOnStartButton(uint32_t pressed, uint32_t uiState, PauseHooks& hooks) {
    if ((pressed & kPadStart) == 0) return;
    if ((uiState & kUiEventRuns) != 0) {
        hooks.skipEvent();
        return;
    }
    const bool pause = (uiState & kUiPaused) == 0;
    hooks.setPaused(pause);
    hooks.pauseEffects(pause);
    hooks.pauseVoice(pause);
    hooks.setMusicLevel(pause ? 0.7f : 1.0f, 4);
}

void pauseSetForMenu(bool on, uint32_t, PauseHooks& hooks) {
    hooks.setPaused(on);
    hooks.pauseEffects(on);
}

void itemMenuOpenIfRequested() {}
void itemMenuInput(uint32_t, uint32_t) {}

void itemsHudReset() {}
void itemsSceneEnter() {
    itemRulesInit();
    ItemContext& ctx = itemsContext();
    itemsInventory().restoreStripped(ctx);
    itemsInventory().refreshFlags(ctx);
}

void itemsSceneExit(bool kept, bool toEnding) {
    itemRulesInit();
    ItemContext& ctx = itemsContext();
    Inventory& bag = itemsInventory();
    bag.strip(ctx);
    if (kept || toEnding) return;
    bag.clear(ctx);
    bag.clearKept(ctx);
    itemsStorage().clear(ctx);
}
void itemsDepthReset() {}

}  // namespace zimbrel::game
