// Developer actions: characters spawned, actions started and the bag's
// equipment put on at given ticks of a floor, and a periodic log of the weapon
// trails, the non-player characters and the head turns, so that scripted runs
// can check character behaviour from the log alone. The host hands over the
// orders it read from the command line; the game scene ticks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::game {

struct DevSpawnOrder {
    std::string tag;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t tick = 0;
};

struct DevActOrder {
    std::string tag;
    std::string action;
    int32_t tick = 0;
};

struct DevActionOrders {
    std::vector<DevSpawnOrder> spawns;
    std::vector<DevActOrder> acts;
    int32_t equipTick = -1;
    int32_t trailLogPeriod = 0;

    bool empty() const { return equipTick < 0 && trailLogPeriod < 1 && spawns.empty() && acts.empty(); }
};

struct DevActionState {
    DevActionOrders orders;
    int32_t tick = 0;              // ticks counted on the current floor; the first is 1
    uint32_t floorGeneration = 0;  // the floor load they are counted on
    int32_t floor = -1;
};

void devActionsSet(DevActionOrders orders);
// Once per game tick, after the weapon trails' tick.
void devActionTick();

DevActionState& devActionState();

}  // namespace zimbrel::game
