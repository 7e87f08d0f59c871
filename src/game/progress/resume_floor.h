// The next-floor rule: the floor reached by going on from a floor, which is
// also the floor a loaded game starts on. Below floor 100 and after the last
// floor of a side dungeon or of the deep dungeon the way leads back to the hub
// (91); within a side or the deep dungeon to the next floor; in the main
// dungeon to the next floor of the 1xx series, unless story flags send the
// player to an alternative floor (2xx) or back up (99).
#pragma once

#include <cstdint>

namespace zimbrel::game {

int32_t saveResumeFloor(int32_t floor);

}  // namespace zimbrel::game
