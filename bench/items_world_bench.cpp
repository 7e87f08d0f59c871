// The world-item tick on a flat floor: 500 registered items of which 50 lie in
// the world (each tick: the purge, every entity's world step, the entity
// reconciliation) beside the same floor with no item in the world, and the
// reconciliation (syncItemEntities) alone beside an empty registry.
#include <benchmark/benchmark.h>

#include "game/world/items/item_floor_harness.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

namespace {

// `registered` items, of which `inWorld` rest on the floor in a grid. A new item
// enters the world with its entity, so the ones held elsewhere (a bag, the
// storage) leave it before the next is made and nothing is evicted.
void populateItems(ItemFloor& floor, int registered, int inWorld) {
    for (int i = inWorld; i < registered; ++i) floor.adapter().removeItemFromWorld(floor.make("SD01"));
    for (int i = 0; i < inWorld; ++i) {
        ItemInstance* item = floor.make("SD01");
        item->position = {-1500.0f + 300.0f * static_cast<float>(i % 10), 10.0f,
                          -1500.0f + 300.0f * static_cast<float>(i / 10)};
        itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    }
    floor.ticks(30);  // everything lands and rests; the entities of the others are purged
}

void BM_WorldItemTick(benchmark::State& state) {
    ItemFloor floor;
    populateItems(floor, 500, static_cast<int>(state.range(0)));
    for (auto _ : state) floor.tick();
    state.counters["items_in_world"] = static_cast<double>(floor.adapter().worldItemCount);
    state.counters["registered"] = static_cast<double>(floor.adapter().itemCount());
}
BENCHMARK(BM_WorldItemTick)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_SyncItemEntities(benchmark::State& state) {
    ItemFloor floor;
    populateItems(floor, static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) / 10);
    for (auto _ : state) floor.adapter().syncItemEntities();
}
BENCHMARK(BM_SyncItemEntities)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
