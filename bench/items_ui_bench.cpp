// The in-game interface's tick (gameUiTick) on a full bag (20 items) and a full
// storage (50), with the status HUD and the quick-item panel shown, beside the
// same tick with both hidden (the floor's HUD flag off) in the same run, and
// with the item menu open (the storage's capacity raised to 50):
//   UiTickHudAndPanel  registry sync, HUD gauges, glyphs and level, the panel's 47 records drawn
//   UiTickHidden       the same tick with nothing of the HUD or the panel on screen
//   UiTickItemMenuOpen the same tick with the item menu open and settled on the bag page: its sprites,
//                      list, status row and help line, and its click regions with the pointer's hit test
// Target: at most 0.3 ms a tick.
#include <benchmark/benchmark.h>

#include "fixtures/item_tables.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/item_menu_pointer.h"
#include "game/hud/items_scene.h"
#include "game/items/inventory.h"
#include "game/items/item_bag.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"

namespace {

using namespace zimbrel::game;

class FullBagFloor {
public:
    explicit FullBagFloor(bool hudShown) {
        test::loadHudArt(bank_);
        itemRulesInit();
        zimbrel::test::itemTablesInstallPlain(itemTables(), 30);
        setItemTablesLoaded(true);
        ButtonMap::instance().reset();
        SceneManager::instance().currentId = sceneIdPack("Game....");
        floorInfo().forcedOn = hudShown ? 1u : 0u;
        itemsHudReset();
        for (int i = 0; i < Inventory::kCapacity; ++i) itemsGive(itemMakeCode(kCatGN, 0), true);
        ItemContext& ctx = itemsContext();
        for (int i = 0; i < ItemStorage::kSlots; ++i)
            itemsStorage().deposit(ctx, itemsGame().createItem(itemMakeCode(kCatTL, i % 28), false), true);
        for (int i = 0; i < 10; ++i) gameUiTick();  // the panel slides fully in
    }

private:
    test::MemoryBank bank_;
};

void runTicks(benchmark::State& state, bool hudShown) {
    FullBagFloor floor(hudShown);
    int tick = 0;
    for (auto _ : state) {
        // The HP gauge keeps moving, so the bars and glyphs change every tick.
        statusHudSetHp(++tick % 2 == 0 ? 30 : 90);
        gameUiTick();
    }
}

void UiTickHudAndPanel(benchmark::State& state) { runTicks(state, true); }
BENCHMARK(UiTickHudAndPanel);

void UiTickHidden(benchmark::State& state) { runTicks(state, false); }
BENCHMARK(UiTickHidden);

void UiTickItemMenuOpen(benchmark::State& state) {
    constexpr uint32_t kStorageOf50 = 736;  // the capacity flag of a storage of 50
    FullBagFloor floor(true);
    GameFlags::instance().set(kStorageOf50);
    ItemMenu& menu = itemsMenu();
    menu.cursor[0] = 12;  // on the second list page
    menu.openRequest = 1;
    itemMenuInput(0, 0);
    for (int i = 0; i < 10; ++i) gameUiTick();  // faded in
    if (!menu.isSettled() || itemsBagCount() != Inventory::kCapacity || itemsStorage().capacity(itemsContext()) != 50) {
        state.SkipWithError("the item menu did not open on a full bag and storage");
        return;
    }
    int tick = 0;
    for (auto _ : state) {
        statusHudSetHp(++tick % 2 == 0 ? 30 : 90);
        zimbrel::game::ui::menuPointerNextEvent();  // the pointer's hit test over the menu's regions
        gameUiTick();
    }
}
BENCHMARK(UiTickItemMenuOpen);

}  // namespace
