// Saving and restoring a full bag (20 items, each with a box content and a "WM"
// part, four worn) and a full storage (50 items) through the save hooks, beside
// a plain copy of the same 29,064 bytes in the same run:
//   PackBagAndStorage     the bag and storage blocks written into a slot
//   RestoreBagAndStorage  both blocks read back: every item made again (with its draws)
//   CopyBlocks            memcpy of the same two blocks
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"
#include "game/world/item_hooks.h"

namespace {

using namespace zimbrel::game;

constexpr size_t kBagBlock = slot_at::kStatus - Inventory::kBagRecordsAt;

void startItems() {
    gameSessionReset();
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 30);
    itemsInstallGameHooks();
    GameFlags::instance().set(736);
}

void fillBagAndStorage() {
    ItemContext& ctx = itemsContext();
    GameAdapter& game = itemsGame();
    for (int i = 0; i < Inventory::kCapacity; ++i) {
        ItemInstance* box = game.createItem(itemMakeCode(kCatBX, i), false);
        box->linkA = game.createItem(itemMakeCode(kCatSD, i), false);
        box->linkB = game.createItem(itemMakeCode(kCatWM, i), false);
        itemsInventory().add(ctx, box);
    }
    for (int i = 0; i < ItemStorage::kSlots; ++i)
        itemsStorage().deposit(ctx, game.createItem(itemMakeCode(kCatTL, i % 28), false), true);
}

void PackBagAndStorage(benchmark::State& state) {
    startItems();
    fillBagAndStorage();
    std::vector<uint8_t> slot(kSaveSlotSize, 0);
    const SaveHooks& hooks = SaveHooks::instance();
    for (auto _ : state) {
        hooks.packStorage(slot.data() + slot_at::kStorage);
        hooks.packBag(slot.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PackBagAndStorage);

void RestoreBagAndStorage(benchmark::State& state) {
    startItems();
    fillBagAndStorage();
    std::vector<uint8_t> slot(kSaveSlotSize, 0);
    const SaveHooks& hooks = SaveHooks::instance();
    hooks.packStorage(slot.data() + slot_at::kStorage);
    hooks.packBag(slot.data());
    for (auto _ : state) {
        state.PauseTiming();
        startItems();  // restoring fills a cleared bag and storage
        state.ResumeTiming();
        hooks.unpackStorage(slot.data() + slot_at::kStorage);
        hooks.unpackBag(slot.data());
        if (itemsInventory().count != Inventory::kCapacity) state.SkipWithError("bag not restored");
    }
}
BENCHMARK(RestoreBagAndStorage);

void CopyBlocks(benchmark::State& state) {
    std::vector<uint8_t> from(kSaveSlotSize, 7);
    std::vector<uint8_t> to(kSaveSlotSize, 0);
    for (auto _ : state) {
        std::memcpy(to.data() + slot_at::kStorage, from.data() + slot_at::kStorage, ItemStorage::kBlockBytes);
        std::memcpy(to.data() + Inventory::kBagRecordsAt, from.data() + Inventory::kBagRecordsAt, kBagBlock);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyBlocks);

}  // namespace
