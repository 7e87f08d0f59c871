/*
 * Mixes the floor's own flags with the forced masks and copies a few facts of the current dungeon
 * into the shared FloorInfo.
 */
#include "game/floor/floor_info.h"

#include "game/floor/dungeon.h"

namespace zimbrel::game {

uint32_t floorEffectiveFlags(uint32_t dungeonFlags) {
    const FloorInfo& info = floorInfo();
    // A bit set in both masks ends up on, as forcedOn is applied last.
    return (dungeonFlags & ~info.forcedOff) | info.forcedOn;
}

uint32_t floorCurrentFlags() {
    const Dungeon* dungeon = currentDungeon();
    return floorEffectiveFlags(dungeon != nullptr ? dungeon->flags : 0u);
}

void floorInfoRefresh() {
    const Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr) return;
    FloorInfo& info = floorInfo();
    info.floor = dungeon->floor;
    info.floorKind = dungeon->fdt.mapNumber;
    info.floorWord = dungeon->exitRoom;
}

}  // namespace zimbrel::game
