// What the game's interface, the item rules and the world objects know of the
// current floor, and its floor flags with the forced masks applied.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

// The effective floor flags are (the Dungeon's flags AND NOT forcedOff) OR
// forcedOn; the game scene clears both masks at every floor load and scene leave.
struct FloorInfo {
    static constexpr uint32_t kWallSound = 0x1000000;  // touching a wall makes a sound

    int32_t floor = 0;
    uint32_t forcedOn = 0;   // floor flags forced on (bit 20: the map is revealed)
    uint32_t forcedOff = 0;  // floor flags forced off
    int32_t floorKind = 0;   // the floor's kind byte (the item rules' attribute byte)
    int32_t floorWord = 0;   // the floor's marked room, -1 none
    // Written by the event and talk code: 0 an event runs, 3 event mode, 2, 4 and 5 talk states.
    std::array<uint8_t, 6> stateBytes{};
};
FloorInfo& floorInfo();
// The floor's flags with the forced masks applied.
uint32_t floorEffectiveFlags(uint32_t dungeonFlags);
// The same for the current floor's Dungeon (only the forced flags without one).
uint32_t floorCurrentFlags();
// Copies the current Dungeon's floor number, kind (its map number) and marked
// room (-1 none) into FloorInfo (nothing without one).
void floorInfoRefresh();

}  // namespace zimbrel::game
